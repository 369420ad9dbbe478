#include "preview/output_files.hpp"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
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
            found.push_back(entry.path().lexically_relative(directory_).generic_string());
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

// The steps of replacing the set, each with the output it handles: the three
// new files written, the two old ones given a second name, the three new
// ones moved in; then the set is in place.
const char* const output_at_step[] = {"dusk.encoded.pal", "dusk.preview.png", "dusk.fitted.pal",
                                      "dusk.encoded.pal", "dusk.preview.png", "dusk.encoded.pal",
                                      "dusk.preview.png", "dusk.fitted.pal"};
constexpr int steps = sizeof output_at_step / sizeof output_at_step[0];

class ReplacedStepByStep : public ReplacedOutputs {
  protected:
    void TearDown() override {
        watch_output_steps(nullptr);
        ReplacedOutputs::TearDown();
    }

    void make_old_outputs() {
        fs::remove(directory_ / "dusk.fitted.pal");
        make("dusk.encoded.pal", "old palette");
        make("dusk.preview.png", "old sheet");
    }

    // What anyone may find at any instant: each output whole, old or new,
    // the two old ones never missing, and besides them only temporary files
    // that begin with the name of the output they belong to.
    void expect_whole_now(int step) const {
        SCOPED_TRACE("before step " + std::to_string(step));
        const std::string palette = read("dusk.encoded.pal");
        const std::string sheet = read("dusk.preview.png");
        EXPECT_TRUE(palette == "old palette" || palette == "new palette") << palette;
        EXPECT_TRUE(sheet == "old sheet" || sheet == "new sheet") << sheet;
        if (fs::exists(directory_ / "dusk.fitted.pal")) {
            EXPECT_EQ("new fit", read("dusk.fitted.pal"));
        }
        for (const std::string& name : names()) {
            const bool known = name == "sub" || name == "dusk.encoded.pal" || name == "dusk.preview.png" ||
                               name == "dusk.fitted.pal" || name.rfind("dusk.encoded.pal.tonemill-", 0) == 0 ||
                               name.rfind("dusk.preview.png.tonemill-", 0) == 0 ||
                               name.rfind("dusk.fitted.pal.tonemill-", 0) == 0;
            EXPECT_TRUE(known) << name;
        }
    }

    void expect_old() const {
        EXPECT_EQ("old palette", read("dusk.encoded.pal"));
        EXPECT_EQ("old sheet", read("dusk.preview.png"));
        EXPECT_EQ((std::vector<std::string>{"dusk.encoded.pal", "dusk.preview.png", "sub"}), names());
    }
};

TEST_F(ReplacedStepByStep, AFaultAtAnyStepLeavesEveryOutputWholeAndTheSetOld) {
    std::vector<int> seen;
    watch_output_steps([&](int step) {
        seen.push_back(step);
        expect_whole_now(step);
        return std::string();
    });
    expect_replaced(write(outputs()));
    std::vector<int> every_step(steps + 1);
    for (int step = 0; step <= steps; ++step) every_step[static_cast<std::size_t>(step)] = step;
    ASSERT_EQ(every_step, seen);  // the steps below are all there are

    for (int failing = 0; failing < steps; ++failing) {
        SCOPED_TRACE("a fault at step " + std::to_string(failing));
        make_old_outputs();
        watch_output_steps([&](int step) {
            expect_whole_now(step);
            return step == failing ? std::string("injected fault") : std::string();
        });
        const Written written = write(outputs());
        EXPECT_EQ("cannot write " + path(output_at_step[failing]) + ": injected fault; its outputs are left as they were",
                  written.error);
        EXPECT_TRUE(written.placed.empty());
        expect_old();
    }
}

#ifndef _WIN32
int caught_signal = 0;
extern "C" void catch_signal(int signal) { caught_signal = signal; }

// SIGINT, SIGTERM or SIGHUP at any step: before the last new file is in
// place the set is taken back, after it the set is finished; the signal
// comes through only then.
TEST_F(ReplacedStepByStep, AnInterruptAtAnyStepFinishesTheSetOrTakesItBack) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction caught {};
        struct sigaction before {};
        caught.sa_handler = catch_signal;
        ASSERT_EQ(0, sigaction(signal, &caught, &before));
        for (int raised = 0; raised <= steps; ++raised) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " at step " + std::to_string(raised));
            make_old_outputs();
            caught_signal = 0;
            watch_output_steps([&](int step) {
                expect_whole_now(step);
                EXPECT_EQ(0, caught_signal);
                if (step == raised) std::raise(signal);
                return std::string();
            });
            const Written written = write(outputs());
            EXPECT_EQ(signal, caught_signal);
            if (raised < steps) {
                EXPECT_EQ("cannot write " + path(output_at_step[raised]) + ": interrupted; its outputs are left as they were",
                          written.error);
                expect_old();
            } else {
                expect_replaced(written);
            }
        }
        sigaction(signal, &before, nullptr);
    }
}

// A new file takes the permissions of the one it replaces, and its group
// where the user may give it (root, or a member of the group).
TEST_F(ReplacedOutputs, ANewFileTakesTheOldOnesModeAndGroup) {
    ::chmod(path("dusk.encoded.pal").c_str(), 0600);
    ::chmod(path("dusk.preview.png").c_str(), 0640);
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    gid_t other_group = ::getegid();
    for (int i = 0; i < count; ++i) {
        if (groups[i] != ::getegid()) other_group = groups[i];
    }
    if (other_group == ::getegid() && ::geteuid() == 0) other_group = ::getegid() + 1;
    const bool regrouped = ::chown(path("dusk.preview.png").c_str(), static_cast<uid_t>(-1), other_group) == 0;
    expect_replaced(write(outputs()));
    struct stat palette {};
    struct stat sheet {};
    ASSERT_EQ(0, ::stat(path("dusk.encoded.pal").c_str(), &palette));
    ASSERT_EQ(0, ::stat(path("dusk.preview.png").c_str(), &sheet));
    EXPECT_EQ(0600u, palette.st_mode & 07777);
    EXPECT_EQ(0640u, sheet.st_mode & 07777);
    if (regrouped) {
        EXPECT_EQ(other_group, sheet.st_gid);
    }
}

// A symbolic link at an output's name stays a link: the file it leads to
// is replaced, beside which its temporary files were. A link that leads to
// no file is refused before anything is written.
TEST_F(ReplacedOutputs, ALinkStaysALinkToTheReplacedFile) {
    fs::rename(directory_ / "dusk.preview.png", directory_ / "sub/sheet.png");
    fs::create_symlink("sub/sheet.png", directory_ / "dusk.preview.png");
    ::chmod(path("sub/sheet.png").c_str(), 0600);
    const Written written = write(outputs());
    EXPECT_EQ("", written.error);
    EXPECT_TRUE(fs::is_symlink(directory_ / "dusk.preview.png"));
    EXPECT_EQ("new sheet", read("sub/sheet.png"));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(directory_ / "sub/sheet.png").permissions());
    EXPECT_EQ((std::vector<std::string>{"dusk.encoded.pal", "dusk.fitted.pal", "dusk.preview.png", "sub",
                                        "sub/sheet.png"}),
              names());

    fs::remove(directory_ / "sub/sheet.png");
    EXPECT_EQ("cannot write " + path("dusk.preview.png") +
                  ": a link to no file is in the way; its outputs are left as they were",
              write(outputs()).error);
    EXPECT_EQ("new palette", read("dusk.encoded.pal"));
}
#endif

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
