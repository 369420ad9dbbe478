#include "preview/output_files.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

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
    ASSERT_EQ("", write_outputs(first));
    record_outputs(run, "s1/dusk.pal", first);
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
    ASSERT_EQ("", write_outputs({{path(longest), "palette"}, {path("n.preview.png"), "sheet"}}));
    EXPECT_EQ("palette", read(longest));
    EXPECT_EQ((std::vector<std::string>{"n.preview.png", longest, "sub"}), names());

    // One byte more is refused before anything is written, with the reason.
    const std::string too_long = std::string(256 - 12, 'n') + ".encoded.pal";
    const std::string error = write_outputs({{path("n.preview.png"), "new"}, {path(too_long), "palette"}});
    EXPECT_EQ(0u, error.rfind("cannot write " + path(too_long) + ": ", 0)) << error;
    EXPECT_GT(error.size(), ("cannot write " + path(too_long) + ": ").size());
    EXPECT_EQ("sheet", read("n.preview.png"));
    EXPECT_EQ((std::vector<std::string>{"n.preview.png", longest, "sub"}), names());
}

TEST_F(OutputFiles, AFailedOutputLeavesEveryFileAsItWas) {
    make("dusk.encoded.pal", "old");
    fs::create_directories(directory_ / "dusk.preview.png");
    EXPECT_EQ("cannot write " + path("dusk.preview.png") + ": a directory is in the way",
              write_outputs({{path("dusk.encoded.pal"), "new"}, {path("dusk.preview.png"), "sheet"}}));
    // A directory that is missing shows only when the temporary file is made.
    const std::string error = write_outputs({{path("dusk.encoded.pal"), "new"}, {path("gone/dusk.png"), "sheet"}});
    EXPECT_EQ(0u, error.rfind("cannot write " + path("gone/dusk.png") + ": ", 0)) << error;
    EXPECT_EQ("old", read("dusk.encoded.pal"));
    EXPECT_EQ((std::vector<std::string>{"dusk.encoded.pal", "dusk.preview.png", "sub"}), names());
}

}  // namespace
