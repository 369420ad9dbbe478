#include "preview/output_files.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

const bool on_windows = platform::is_separator('\\');

// The error text and the outputs that hold new bytes afterwards.
struct Written {
    std::string error;
    std::vector<std::string> placed;
};

Written write(const std::vector<OutputFile>& outputs) {
    Written written;
    written.error = write_outputs(outputs, written.placed);
    return written;
}

class OutputFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        directory_ = fs::temp_directory_path() / ("tonemill-outputs-" + std::string(info->name()));
        fs::remove_all(directory_);
        fs::create_directories(directory_ / "sub");
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string path(const std::string& name) const { return directory_.string() + "/" + name; }

    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void make(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
            found.push_back(fs::relative(entry.path(), directory_).generic_string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path directory_;
};

TEST(NormalisedPath, DotsAndRepeatedSeparatorsTakenOut) {
    const struct {
        const char* path;
        const char* normalised;
    } cases[] = {
        {"out/dusk.pal", "out/dusk.pal"},     {"out//./dusk.pal", "out/dusk.pal"}, {"out/a/../dusk.pal", "out/dusk.pal"},
        {"./dusk.pal", "dusk.pal"},           {"../x/dusk.pal", "../x/dusk.pal"},  {"a/../../dusk.pal", "../dusk.pal"},
        {"/out/../../dusk.pal", "/dusk.pal"}, {"a/..", "."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.normalised, normalised_path(c.path)) << c.path;
}

TEST_F(OutputFiles, TwoSpellingsOfOnePathHaveOneKey) {
    make("a.pal", "a");
    make("b.pal", "b");
    const struct {
        const char* one;
        const char* other;
        bool same;
    } cases[] = {
        {"a.pal", "./a.pal", true},              // a file that exists
        {"a.pal", "sub/../a.pal", true},
        {"a.pal", "b.pal", false},
        {"new.png", "sub/.././new.png", true},   // a file still to be made, in a directory that exists
        {"new.png", "sub/new.png", false},
        {"gone/x.png", "gone/y/../x.png", true},  // not even its directory exists
        {"gone/x.png", "gone/z.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.one) + " against " + c.other);
        EXPECT_EQ(c.same, key_of(path(c.one)) == key_of(path(c.other)));
    }
}

TEST_F(OutputFiles, OutputsMayReplaceNoInputAndNoEarlierOutputOfTheRun) {
    make("hero.png", "image");
    const std::string hero = path("hero.png");
    // An input that is missing still counts: an output of that name would be
    // read as the input later in the run.
    const std::string missing = path("sub/hero.preview.png");
    RunFiles run = run_files({hero, missing});
    EXPECT_EQ("", collision(run, {{path("hero.encoded.pal"), ""}, {path("hero.preview.png"), ""}}));
    EXPECT_EQ("its outputs would replace the input " + hero, collision(run, {{path("sub/../hero.png"), ""}}));
    EXPECT_EQ("its outputs would replace the input " + missing,
              collision(run, {{path("x.pal"), ""}, {path("sub/./hero.preview.png"), ""}}));

    const std::vector<OutputFile> first = {{path("dusk.encoded.pal"), "1"}, {path("dusk.preview.png"), "1"}};
    const Written written = write(first);
    ASSERT_EQ("", written.error);
    EXPECT_EQ((std::vector<std::string>{path("dusk.encoded.pal"), path("dusk.preview.png")}), written.placed);
    record_outputs(run, "s1/dusk.pal", written.placed);
    EXPECT_EQ("its outputs would replace those of s1/dusk.pal",
              collision(run, {{path("sub/../dusk.preview.png"), "2"}}));
    // A file from an earlier run is replaced as before.
    make("old.preview.png", "earlier");
    EXPECT_EQ("", collision(run, {{path("old.preview.png"), "2"}}));
}

TEST_F(OutputFiles, AnyNameTheSystemTakesIsWrittenAndOnlyThen) {
    // The longest name: 255 bytes, and on Windows, whose ANSI calls take
    // paths of up to 259 bytes, what fits after the directory. The temporary
    // name is short whatever the output's name is.
    const std::size_t most = platform::is_separator('\\') ? std::min<std::size_t>(255, 259 - path("").size()) : 255;
    const std::string longest = std::string(most - 12, 'n') + ".encoded.pal";
    ASSERT_EQ("", write({{path(longest), "palette"}, {path("n.preview.png"), "sheet"}}).error);
    EXPECT_EQ("palette", read(longest));
    EXPECT_EQ((std::vector<std::string>{"n.preview.png", longest, "sub"}), names());

    // One byte more is refused before anything is written, with the reason.
    const std::string too_long = std::string(256 - 12, 'n') + ".encoded.pal";
    const std::string error = write({{path("n.preview.png"), "new"}, {path(too_long), "palette"}}).error;
    EXPECT_EQ(0u, error.rfind("cannot write " + path(too_long) + ": ", 0)) << error;
    EXPECT_GT(error.size(), ("cannot write " + path(too_long) + ": ").size());
    EXPECT_EQ("sheet", read("n.preview.png"));
    EXPECT_EQ((std::vector<std::string>{"n.preview.png", longest, "sub"}), names());
}

TEST_F(OutputFiles, AFailedOutputLeavesEveryFileAsItWas) {
    make("dusk.encoded.pal", "old");
    fs::create_directories(directory_ / "dusk.preview.png");
    const Written in_the_way = write({{path("dusk.encoded.pal"), "new"}, {path("dusk.preview.png"), "sheet"}});
    EXPECT_EQ("cannot write " + path("dusk.preview.png") +
                  ": a directory is in the way; its outputs are left as they were",
              in_the_way.error);
    EXPECT_TRUE(in_the_way.placed.empty());
    // A directory that is missing shows only when the temporary file is made.
    const std::string error = write({{path("dusk.encoded.pal"), "new"}, {path("gone/dusk.png"), "sheet"}}).error;
    EXPECT_EQ(0u, error.rfind("cannot write " + path("gone/dusk.png") + ": ", 0)) << error;
    EXPECT_EQ("old", read("dusk.encoded.pal"));
    EXPECT_EQ((std::vector<std::string>{"dusk.encoded.pal", "dusk.preview.png", "sub"}), names());
}

// The old outputs of an earlier run, and the new ones of this input: a
// fitted palette that did not exist yet comes with them.
class ReplacedOutputs : public OutputFiles {
  protected:
    void SetUp() override {
        OutputFiles::SetUp();
        make("dusk.encoded.pal", "old palette");
        make("dusk.preview.png", "old sheet");
    }

    std::vector<OutputFile> outputs() const {
        return {{path("dusk.encoded.pal"), "new palette"},
                {path("dusk.preview.png"), "new sheet"},
                {path("dusk.fitted.pal"), "new fit"}};
    }

    // The swatch sheet, the second output, could not be replaced after the
    // encoded palette was already moved aside: it is back, and nothing else
    // is left.
    void expect_left_as_they_were(const Written& written) const {
        const std::string failure = "cannot write " + path("dusk.preview.png") + ": ";
        EXPECT_EQ(0u, written.error.rfind(failure, 0)) << written.error;
        const std::string left = "; its outputs are left as they were";
        EXPECT_GT(written.error.size(), failure.size() + left.size()) << written.error;  // the system's reason
        EXPECT_EQ(left, written.error.substr(written.error.size() - std::min(written.error.size(), left.size())));
        EXPECT_TRUE(written.placed.empty());
        EXPECT_EQ("old palette", read("dusk.encoded.pal"));
        EXPECT_EQ("old sheet", read("dusk.preview.png"));
        EXPECT_EQ((std::vector<std::string>{"dusk.encoded.pal", "dusk.preview.png", "sub"}), names());
    }

    void expect_replaced(const Written& written) const {
        EXPECT_EQ("", written.error);
        EXPECT_EQ(3u, written.placed.size());
        EXPECT_EQ("new palette", read("dusk.encoded.pal"));
        EXPECT_EQ("new sheet", read("dusk.preview.png"));
        EXPECT_EQ("new fit", read("dusk.fitted.pal"));
        EXPECT_EQ((std::vector<std::string>{"dusk.encoded.pal", "dusk.fitted.pal", "dusk.preview.png", "sub"}),
                  names());
    }
};

TEST_F(ReplacedOutputs, AllTogetherWithNothingLeftBehind) { expect_replaced(write(outputs())); }

// Windows lets no file replace a read-only one; POSIX asks only the
// directory, and a read-only output is replaced like any other.
TEST_F(ReplacedOutputs, AReadOnlyOutputIsKeptOnWindowsWithAllTheOthers) {
    const fs::path sheet = directory_ / "dusk.preview.png";
    fs::permissions(sheet, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const Written written = write(outputs());
    if (fs::exists(sheet)) fs::permissions(sheet, fs::perms::owner_write, fs::perm_options::add);
    if (on_windows) {
        expect_left_as_they_were(written);
    } else {
        expect_replaced(written);
    }
}

#ifdef _WIN32
// An image viewer that holds the old sheet open without FILE_SHARE_DELETE:
// the sheet cannot be moved, and the encoded palette, already aside, comes
// back.
TEST_F(ReplacedOutputs, AnOutputHeldOpenIsKeptWithAllTheOthers) {
    const HANDLE viewer = CreateFileA(path("dusk.preview.png").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, viewer);
    const Written written = write(outputs());
    CloseHandle(viewer);
    expect_left_as_they_were(written);
}
#elif defined(__linux__)
// An immutable sheet (chattr +i) can be neither moved nor replaced, even by
// root: the encoded palette, already aside, comes back.
TEST_F(ReplacedOutputs, AnImmutableOutputIsKeptWithAllTheOthers) {
    const int sheet = ::open(path("dusk.preview.png").c_str(), O_RDONLY);
    ASSERT_GE(sheet, 0);
    int flags = 0;
    if (::ioctl(sheet, FS_IOC_GETFLAGS, &flags) != 0 ||
        ::ioctl(sheet, FS_IOC_SETFLAGS, &(flags = flags | FS_IMMUTABLE_FL)) != 0) {
        ::close(sheet);
        GTEST_SKIP() << "no immutable files here (needs root and a file system with chattr +i)";
    }
    const Written written = write(outputs());
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(sheet, FS_IOC_SETFLAGS, &flags);
    ::close(sheet);
    expect_left_as_they_were(written);
}
#endif

// On Windows "Hero.preview.png" and "hero.preview.png" are one file, whether
// or not it exists yet.
TEST_F(OutputFiles, NamesCompareAsTheFileSystemComparesThem) {
    make("hero.png", "image");
    EXPECT_TRUE(key_of(path("hero.png")) == key_of(path("HERO.png")) || !on_windows);
    EXPECT_EQ(on_windows, key_of(path("Hero.preview.png")) == key_of(path("hero.preview.png")));
    EXPECT_EQ(on_windows, key_of(path("gone/Hero.png")) == key_of(path("GONE/hero.png")));
    const RunFiles run = run_files({path("hero.preview.png")});
    EXPECT_EQ(on_windows ? "its outputs would replace the input " + path("hero.preview.png") : "",
              collision(run, {{path("Hero.preview.png"), ""}}));
}

}  // namespace
