/*
 * Drives the preview_fs helpers in a fresh directory under the system temporary directory, one per
 * test and named after it. write_beside puts bytes in a new file next to a target and returns its
 * path, or an empty string when it cannot; replace_with then moves that file onto the target, and
 * discard removes it instead. The tests check both file contents and the directory listing, so no
 * side file may remain afterwards.
 */
#include "preview/file_system.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class FileSystem : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        directory_ = fs::temp_directory_path() / ("tonemill-preview-" + std::string(info->name()));
        // Removing first clears anything left by an earlier run that stopped before TearDown, so
        // names() sees only this test's files.
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string path(const std::string& name) const { return (directory_ / name).string(); }

    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(directory_)) found.push_back(entry.path().filename().string());
        // directory_iterator gives no set order; sorting lets a listing be compared with a literal
        // vector.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path directory_;
};

TEST_F(FileSystem, AWrittenFileReplacesTheOldOneInOneStep) {
    std::ofstream(path("out.png"), std::ios::binary) << "old";
    // The explicit length of 9 keeps the embedded NUL, so the test shows the bytes are written
    // whole and not cut at the first zero.
    const std::string written = preview_fs::write_beside(path("out.png"), std::string("new\0bytes", 9));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ("old", read("out.png"));  // untouched until the rename
    ASSERT_TRUE(preview_fs::replace_with(path("out.png"), written));
    EXPECT_EQ(std::string("new\0bytes", 9), read("out.png"));
    // Only the target remains: no side file is left beside it.
    EXPECT_EQ(std::vector<std::string>{"out.png"}, names());
}

TEST_F(FileSystem, ADiscardedFileLeavesNothing) {
    const std::string written = preview_fs::write_beside(path("out.png"), "bytes");
    ASSERT_FALSE(written.empty());
    preview_fs::discard(written);
    EXPECT_TRUE(names().empty());
}

TEST_F(FileSystem, NoFileWhereTheDirectoryIsMissing) {
    EXPECT_EQ("", preview_fs::write_beside(path("no/out.png"), "bytes"));
    EXPECT_TRUE(names().empty());
}

TEST_F(FileSystem, MakesDirectoriesWithTheirParents) {
    EXPECT_TRUE(preview_fs::make_directories(path("a/b/c")));
    EXPECT_TRUE(preview_fs::make_directories(path("a/b/c")));
    EXPECT_EQ(preview_fs::PathKind::directory, preview_fs::path_kind(path("a/b/c")));
    std::ofstream(path("file"), std::ios::binary) << "x";
    // A regular file as a parent makes the call fail.
    EXPECT_FALSE(preview_fs::make_directories(path("file/d")));
    EXPECT_EQ(preview_fs::PathKind::other, preview_fs::path_kind(path("file")));
    EXPECT_EQ(preview_fs::PathKind::missing, preview_fs::path_kind(path("none")));
}

}  // namespace
