// The platform layer's file services through its header, so that one test
// runs on Linux, under qemu and under Wine.
#include "platform/platform.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class PlatformFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        directory_ = fs::temp_directory_path() / ("tonemill-platform-" + std::string(info->name()));
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string path(const std::string& name) const { return (directory_ / name).string(); }

    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void make(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(directory_)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path directory_;
};

// The system's words, as a message shows them after a path and a colon.
void expect_a_reason(const std::string& text) {
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(std::string::npos, text.find_first_of("\r\n")) << text;
    EXPECT_NE('.', text.back()) << text;
    EXPECT_NE(0u, text.rfind("system error", 0)) << text;
}

TEST_F(PlatformFiles, ANewFileReplacesTheOldOneInOneStep) {
    make("out.png", "old");
    const platform::Handle file = platform::create_new_file(path("new.tmp"));
    ASSERT_NE(platform::no_handle, file);
    ASSERT_TRUE(platform::write_all(file, "new\0bytes", 9));
    EXPECT_TRUE(platform::flush_file(file));
    ASSERT_TRUE(platform::close_file(file));
    EXPECT_EQ("old", read("out.png"));
    ASSERT_TRUE(platform::replace_file(path("out.png"), path("new.tmp")));
    EXPECT_EQ(std::string("new\0bytes", 9), read("out.png"));
    EXPECT_EQ(std::vector<std::string>{"out.png"}, names());
    EXPECT_TRUE(platform::flush_directory(directory_.string()));
    EXPECT_TRUE(platform::remove_file(path("out.png")));
    EXPECT_TRUE(names().empty());
}

TEST_F(PlatformFiles, ANewFileNeverTakesAnExistingName) {
    make("taken", "someone's");
    EXPECT_EQ(platform::no_handle, platform::create_new_file(path("taken")));
    EXPECT_EQ("someone's", read("taken"));
    // Nor a name in a directory that is missing; the system says why.
    EXPECT_EQ(platform::no_handle, platform::create_new_file(path("no/out.png")));
    expect_a_reason(platform::error_text(platform::last_error()));
    EXPECT_EQ(std::vector<std::string>{"taken"}, names());
}

TEST_F(PlatformFiles, MakesDirectoriesWithTheirParentsOrSaysWhyNot) {
    EXPECT_TRUE(platform::make_directories(path("a/b/c")));
    EXPECT_TRUE(platform::make_directories(path("a/b/c")));
    EXPECT_EQ(platform::PathKind::directory, platform::path_kind(path("a/b/c")));
    make("file", "x");
    EXPECT_FALSE(platform::make_directories(path("file/d")));
    expect_a_reason(platform::error_text(platform::last_error()));
    EXPECT_FALSE(platform::make_directories(path("file")));
    expect_a_reason(platform::error_text(platform::last_error()));
    EXPECT_EQ(platform::PathKind::file, platform::path_kind(path("file")));
    EXPECT_EQ(platform::PathKind::missing, platform::path_kind(path("none")));
    EXPECT_EQ(platform::PathKind::missing, platform::path_kind(path("none/deeper")));
}

// The page's module works in a directory of its own for each call and
// removes it afterwards.
TEST_F(PlatformFiles, RelativeNamesFollowTheCurrentDirectory) {
    const fs::path before = fs::current_path();
    ASSERT_TRUE(platform::make_directories(path("work")));
    ASSERT_TRUE(platform::change_directory(path("work")));
    const platform::Handle file = platform::create_for_writing("dusk.pal");
    ASSERT_NE(platform::no_handle, file);
    ASSERT_TRUE(platform::write_all(file, "JASC", 4));
    ASSERT_TRUE(platform::close_file(file));
    ASSERT_TRUE(platform::change_directory(before.string()));
    EXPECT_EQ(before, fs::current_path());
    EXPECT_EQ("JASC", read("work/dusk.pal"));

    // A directory that still holds a file stays, and the system says why.
    EXPECT_FALSE(platform::remove_directory(path("work")));
    expect_a_reason(platform::error_text(platform::last_error()));
    EXPECT_TRUE(platform::remove_file(path("work/dusk.pal")));
    EXPECT_TRUE(platform::remove_directory(path("work")));
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(platform::change_directory(path("work")));
    expect_a_reason(platform::error_text(platform::last_error()));
    EXPECT_EQ(before, fs::current_path());
}

TEST_F(PlatformFiles, ANameTooLongIsNotMissingAndTheReasonSaysSo) {
    // Every file system in use takes at most 255 bytes (or UTF-16 units) a name.
    const std::string name(300, 'n');
    EXPECT_EQ(platform::PathKind::unknown, platform::path_kind(path(name)));
    expect_a_reason(platform::error_text(platform::last_error()));
    std::uint64_t length = 0;
    EXPECT_EQ(platform::no_handle, platform::open_for_reading(path(name), length));
    expect_a_reason(platform::error_text(platform::last_error()));
}

TEST_F(PlatformFiles, OneFileHasOneIdentityHoweverItIsSpelt) {
    make("a.pal", "a");
    make("b.pal", "b");
    fs::create_directories(directory_ / "sub");
    fs::create_hard_link(directory_ / "a.pal", directory_ / "sub" / "link.pal");
    platform::FileIdentity a, b, dotted, up, linked, folder;
    ASSERT_TRUE(platform::file_identity(path("a.pal"), a));
    ASSERT_TRUE(platform::file_identity(path("b.pal"), b));
    ASSERT_TRUE(platform::file_identity(path("./a.pal"), dotted));
    ASSERT_TRUE(platform::file_identity(path("sub/../a.pal"), up));
    ASSERT_TRUE(platform::file_identity(path("sub/link.pal"), linked));
    ASSERT_TRUE(platform::file_identity(path("sub"), folder));
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a, dotted);
    EXPECT_EQ(a, up);
    EXPECT_EQ(a, linked);
    EXPECT_FALSE(a == folder);
    EXPECT_FALSE(platform::file_identity(path("none.pal"), a));
}

// A file with no length to read up to: the reason says what it is, where the
// system would say "Illegal seek" or "Invalid argument". (FIFOs and pipes are
// in the end-to-end cases.)
TEST(Platform, AFileWithoutALengthIsNotARegularFile) {
    std::uint64_t length = 0;
    const std::string special = platform::is_separator('\\') ? "NUL" : "/proc/self/status";
    if (!platform::is_separator('\\') && platform::path_kind(special) != platform::PathKind::file) {
        GTEST_SKIP() << "no /proc here";
    }
    EXPECT_EQ(platform::no_handle, platform::open_for_reading(special, length));
    EXPECT_EQ(platform::not_a_regular_file, platform::last_error());
    EXPECT_EQ("not a regular file", platform::error_text(platform::last_error()));
}

// A program that has read a file whole hands the bytes to a reader that
// takes a path; only that exact path is served, and only until it ends.
TEST_F(PlatformFiles, AServedFileIsReadFromMemoryAndOnlyWhileServed) {
    make("dusk.pal", "on disk");
    const std::string name = path("dusk.pal");
    const std::string bytes("in\0memory", 9);
    platform::serve_file(&name, &bytes);
    std::string got;
    for (int open = 0; open < 2; ++open) {  // each open reads from the start
        std::uint64_t length = 0;
        const platform::Handle file = platform::open_for_reading(name, length);
        ASSERT_NE(platform::no_handle, file);
        EXPECT_EQ(9u, length);
        char buffer[4];
        got.clear();
        while (const std::size_t part = platform::read_some(file, buffer, sizeof buffer)) got.append(buffer, part);
        EXPECT_FALSE(platform::is_same_file(file, name));
        EXPECT_TRUE(platform::close_file(file));
        EXPECT_EQ(bytes, got);
    }
    std::uint64_t length = 0;
    EXPECT_EQ(platform::no_handle, platform::open_for_reading(path("other.pal"), length));
    platform::serve_file(nullptr, nullptr);
    const platform::Handle file = platform::open_for_reading(name, length);
    ASSERT_NE(platform::no_handle, file);
    EXPECT_EQ(7u, length);
    EXPECT_TRUE(platform::close_file(file));
}

// An old output keeps a second name while a new file replaces it, so that
// it can still be put back; a name that is taken is never replaced.
TEST_F(PlatformFiles, AnOldFileKeepsASecondNameThroughItsReplacement) {
    make("out.png", "old");
    make("taken", "someone's");
    ASSERT_TRUE(platform::keep_old_file(path("out.png"), path("out.png.old")));
    EXPECT_FALSE(platform::keep_old_file(path("out.png"), path("taken")));
    expect_a_reason(platform::error_text(platform::last_error()));
    EXPECT_EQ("someone's", read("taken"));
    make("new.tmp", "new");
    ASSERT_TRUE(platform::replace_file(path("out.png"), path("new.tmp")));
    EXPECT_EQ("old", read("out.png.old"));
    ASSERT_TRUE(platform::replace_file(path("out.png"), path("out.png.old")));
    EXPECT_EQ("old", read("out.png"));
    EXPECT_EQ((std::vector<std::string>{"out.png", "taken"}), names());
    EXPECT_FALSE(platform::keep_old_file(path("gone.png"), path("gone.png.old")));
    expect_a_reason(platform::error_text(platform::last_error()));
}

TEST(Platform, NamesCompareAsTheFileSystemComparesThem) {
    const bool windows = platform::is_separator('\\');
    EXPECT_EQ(windows, platform::compared_name("Hero.preview.png") == platform::compared_name("hero.PREVIEW.png"));
    EXPECT_NE(platform::compared_name("hero.png"), platform::compared_name("hero.pal"));
    EXPECT_EQ("", platform::compared_name(""));
}

TEST(Platform, ReasonsInTheSystemsOwnWords) {
    std::uint64_t length = 0;
    EXPECT_EQ(platform::no_handle, platform::open_for_reading("no-such-palette.pal", length));
    const std::string missing = platform::error_text(platform::last_error());
    expect_a_reason(missing);
    // Two different failures give two different texts.
    EXPECT_EQ(platform::no_handle, platform::open_for_reading(std::string(300, 'n'), length));
    EXPECT_NE(missing, platform::error_text(platform::last_error()));
    EXPECT_NE(0u, platform::process_id());
}

}  // namespace
