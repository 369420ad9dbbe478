#include "preview/preview_run.hpp"

#include <gtest/gtest.h>

#include "platform/platform.hpp"

namespace {

// Grey x packs to luma x with both chroma fields 8: entry x * 256 + 0x88.
std::string greys_palette() {
    std::string text = "JASC-PAL\r\n0100\r\n16\r\n";
    for (int x = 0; x < 16; ++x) text += std::to_string(x) + " " + std::to_string(x) + " " + std::to_string(x) + "\r\n";
    return text;
}

// What is told apart and what is read are the same bytes: the palette reader,
// which takes a path, never opens the file again, so a file replaced or
// removed since the bytes were read changes nothing.
TEST(PreviewRun, APaletteIsReadFromTheBytesAlreadyRead) {
    const std::string name = "no-such-directory/greys.pal";
    const InputPreview preview = preview_bytes(name, greys_palette(), PreviewSettings());
    ASSERT_EQ("", preview.error);
    EXPECT_EQ(InputKind::palette, preview.kind);
    ASSERT_EQ(16u, preview.rows.size());
    for (int x = 0; x < 16; ++x) EXPECT_EQ(x * 256 + 0x88, preview.rows[static_cast<std::size_t>(x)].entry) << x;
    ASSERT_EQ(2u, preview.outputs.size());
    EXPECT_EQ("no-such-directory/greys.encoded.pal", preview.outputs[0].path);
    // The bytes are no longer served under the name afterwards.
    std::uint64_t length = 0;
    EXPECT_EQ(platform::no_handle, platform::open_for_reading(name, length));
}

}  // namespace
