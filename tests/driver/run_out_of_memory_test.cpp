// The run when memory runs out while it works out its paths. This program
// replaces the global allocator so that a chosen allocation fails; it is a
// test program of its own so that no other test runs under that allocator.
#include <cstdlib>
#include <filesystem>
#include <new>

#include "driver/run.hpp"
#include "test_files.hpp"

namespace {

// Counts down over allocations while armed; the one that finds it at zero fails.
long allocations_before_failure = -1;
long allocations_seen = 0;

void* allocate(std::size_t size) {
    ++allocations_seen;
    if (allocations_before_failure == 0) {
        allocations_before_failure = -1;
        throw std::bad_alloc();
    }
    if (allocations_before_failure > 0) --allocations_before_failure;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

// Long enough that every string of the derivation lives on the heap.
const String tail = "  \"palettes for the night sky/a palette of dusk colours.pal\"  ";

long allocations_of_derive_paths() {
    allocations_seen = 0;
    derive_paths(tail);
    return allocations_seen;
}

TEST(DerivePathsOutOfMemory, PathsAreWholeOrNotDerivedAtAll) {
    const RunPaths whole = derive_paths(tail);
    ASSERT_TRUE(whole.complete);
    ASSERT_EQ("palettes for the night sky/a palette of dusk colours.yuv", whole.array_path);
    const long allocations = allocations_of_derive_paths();
    ASSERT_GT(allocations, 0);
    for (long failing = 0; failing < allocations; ++failing) {
        SCOPED_TRACE(failing);
        allocations_before_failure = failing;
        const RunPaths paths = derive_paths(tail);
        allocations_before_failure = -1;
        EXPECT_FALSE(paths.complete);
        EXPECT_EQ("", paths.palette_path);
        EXPECT_EQ("", paths.array_path);
    }
}

using ConvertPaletteOutOfMemory = ScratchDirectory;

TEST_F(ConvertPaletteOutOfMemory, NoArrayExtensionMeansNoFileTouched) {
    std::filesystem::create_directory(path("palettes for the night sky"));
    const std::string palette = "palettes for the night sky/a palette of dusk colours.pal";
    make_file(palette, "JASC-PAL\r\n0100\r\n16\r\n");
    // The last allocation of the derivation is the one that adds ".yuv".
    allocations_before_failure = allocations_of_derive_paths() - 1;
    const String message = convert_palette(tail);
    allocations_before_failure = -1;
    EXPECT_EQ(header_rejected_message, message);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) files += entry.is_regular_file();
    EXPECT_EQ(1u, files) << "only the palette may be there";
    EXPECT_EQ(1, file_free_number());
}

}  // namespace
