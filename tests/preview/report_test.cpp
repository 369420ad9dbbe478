/*
 * Checks the text of the preview reports against exact expected strings: the two-decimal dE00
 * formatting, the per-colour table, the one-line summaries for palettes, arrays and images, the
 * merge lines, the escaping of file names, the JASC palette text and the output file names. It
 * also spot-checks colour_differences and the platform's separator rules. Most report tests build
 * their rows with the local row helper, and several also feed merge_groups' result into
 * merge_lines.
 */
#include "preview/report.hpp"

#include <gtest/gtest.h>

#include "fit/colour_difference.hpp"
#include "platform/platform.hpp"
#include "preview/preview_run.hpp"

namespace {

// Sets only the four fields the reports read; any other PreviewRow fields keep their defaults.
PreviewRow row(Colour colour, std::int32_t entry, Colour encoded, double difference) {
    PreviewRow r;
    r.given = colour;
    r.entry = entry;
    r.encoded = encoded;
    r.difference = difference;
    return r;
}

// Values are rounded, not cut: 0.006 gives 0.01 and 0.004 gives 0.00, and 99.999 carries into a
// third integer digit as 100.00.
TEST(Report, DifferencesWithTwoDecimals) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0.00"}, {0.004, "0.00"}, {0.006, "0.01"}, {7.2349, "7.23"}, {12.5, "12.50"}, {99.999, "100.00"}};
    for (const auto& c : cases) EXPECT_EQ(c.text, format_difference(c.value)) << c.value;
}

// The mean in the summary is (7.5 + 7.25 + 0) / 3 = 4.9166…, printed as 4.92, and the two rows
// sharing 0x4C5F make 2 distinct entries out of 3.
TEST(Report, TableSummaryAndMergeLines) {
    const std::vector<PreviewRow> rows = {
        row({255, 0, 0}, 0x4C5F, {233, 13, 0}, 7.5),
        row({254, 1, 0}, 0x4C5F, {233, 13, 0}, 7.25),
        row({0, 0, 0}, 0x88, {0, 0, 0}, 0),
    };
    // Entries are printed as 0x with four upper-case hex digits, so 0x88 shows as 0x0088; the
    // other columns are right-aligned to fixed widths.
    EXPECT_EQ(
        "index  colour       entry   encoded       dE00\n"
        "    0  255   0   0  0x4C5F  233  13   0   7.50\n"
        "    1  254   1   0  0x4C5F  233  13   0   7.25\n"
        "    2    0   0   0  0x0088    0   0   0   0.00\n",
        preview_table(rows, false));
    EXPECT_EQ("red.pal: 3 colours, 2 distinct entries, dE00 mean 4.92, largest 7.50 at colour 0\n",
              preview_summary("red.pal", rows, false));
    // Only colours that share an entry form a group, so row 2, alone on 0x0088, yields no line.
    EXPECT_EQ("colours 0, 1 become 0x4C5F\n", merge_lines(merge_groups(rows)));
    // Groups given directly come out one line each, in the order given, with their colours
    // comma-separated.
    EXPECT_EQ("colours 3, 7 become 0x5178\ncolours 4, 9, 200 become 0x0088\n",
              merge_lines({{{3, 7}, 0x5178}, {{4, 9, 200}, 0x88}}));

    // With the flag set, the given-colour and dE00 columns are dropped and the summary counts
    // entries rather than colours and gives no differences.
    EXPECT_EQ(
        "index  entry   encoded\n"
        "    0  0x4C5F  233  13   0\n"
        "    1  0x4C5F  233  13   0\n"
        "    2  0x0088    0   0   0\n",
        preview_table(rows, true));
    EXPECT_EQ("red.h: 3 entries, 2 distinct\n", preview_summary("red.h", rows, true));
}

// Each count of one takes the singular noun: entry, colour, distinct entry.
TEST(Report, OneOfAnythingIsSingular) {
    EXPECT_EQ("one.yuv: 1 entry, 1 distinct\n", preview_summary("one.yuv", {row({}, 0x88, {}, 0)}, true));
    // Sixteen equal rows tie at the largest difference, and the summary names colour 0, the first
    // of them.
    const std::vector<PreviewRow> grey(16, row({10, 10, 10}, 0x1234, {10, 10, 10}, 0));
    EXPECT_EQ("grey.pal: 16 colours, 1 distinct entry, dE00 mean 0.00, largest 0.00 at colour 0\n",
              preview_summary("grey.pal", grey, false));
    // largest_difference is left at its default and is printed as 0.00 with no "at" part.
    ImagePreview preview;
    preview.width = 1;
    preview.height = 1;
    preview.colours_before = 1;
    preview.colours_after = 1;
    EXPECT_EQ("dot.png: 1 x 1 pixels, 1 distinct colour becomes 1, largest dE00 0.00\n",
              image_summary("dot.png", preview));
}

// Control bytes and bytes outside well-formed UTF-8 are written as a backslash and three octal
// digits, e.g. tab as \011 and DEL as \177. Valid multi-byte UTF-8 is kept, unless it encodes a C1
// control, in which case each of its bytes is escaped.
TEST(Report, NamesAreShownWithoutTheirControlCharacters) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"gfx/dusk.pal", "gfx/dusk.pal"},
        {"e\033[31mred.pal", "e\\033[31mred.pal"},     // a colour change
        {"t\033]0;x\a.pal", "t\\033]0;x\\007.pal"},   // a window title
        {"tab\there\n.pal", "tab\\011here\\012.pal"},
        {"del\x7f.pal", "del\\177.pal"},
        {"caf\xc3\xa9 \xe2\x82\xac.pal", "caf\xc3\xa9 \xe2\x82\xac.pal"},  // UTF-8 text stays
        {"csi\xc2\x9b" "31m.pal", "csi\\302\\23331m.pal"},     // C1 control in UTF-8
        {"latin\xe9.pal", "latin\\351.pal"},                      // not UTF-8
        {"cut\xe2\x82", "cut\\342\\202"},                      // a sequence cut short
        {"long\xc0\xaf", "long\\300\\257"},                    // an overlong form
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, printable_name(c.name)) << c.shown;
    // The name is built with an explicit length of 3 so that the NUL byte stays in the string and
    // is escaped as \000.
    EXPECT_EQ("x\\000y", printable_name(std::string("x\0y", 3)));
}

// The palette text uses the encoded colours, not the given ones, and ends every line, the last
// included, with CRLF.
TEST(Report, EncodedPaletteIsJascPalWithCrLf) {
    const std::vector<PreviewRow> rows = {row({255, 0, 0}, 0x4C5F, {233, 13, 0}, 7.5), row({}, 0x88, {}, 0)};
    EXPECT_EQ("JASC-PAL\r\n0100\r\n2\r\n233 13 0\r\n0 0 0\r\n", encoded_palette_text(rows));
}

// The farthest colour is named only while the largest difference is nonzero, and 7.204 is rounded
// to 7.20.
TEST(Report, ImageSummaryNamesTheFarthestColour) {
    ImagePreview preview;
    preview.width = 16;
    preview.height = 8;
    preview.colours_before = 5;
    preview.colours_after = 4;
    preview.largest_difference = 7.204;
    preview.farthest = {255, 0, 0};
    EXPECT_EQ("s.png: 16 x 8 pixels, 5 distinct colours become 4, largest dE00 7.20 at 255 0 0\n",
              image_summary("s.png", preview));
    preview.largest_difference = 0;
    EXPECT_EQ("s.png: 16 x 8 pixels, 5 distinct colours become 4, largest dE00 0.00\n",
              image_summary("s.png", preview));
}

// The fourth pair, {-5, 300, 0} against {0, 255, 0}, is expected to differ by exactly 0, so
// out-of-range channels measure as the in-range colour.
TEST(ColourDifference, NoneForOneColourAndAHundredFromBlackToWhite) {
    // White and black differ only in lightness, 100 against 0, where
    // CIEDE2000's lightness weight is 1.
    const std::vector<double> differences =
        colour_differences({{10, 200, 30}, {0, 0, 0}, {255, 0, 0}, {-5, 300, 0}},
                           {{10, 200, 30}, {255, 255, 255}, {0, 0, 255}, {0, 255, 0}});
    ASSERT_EQ(4u, differences.size());
    EXPECT_DOUBLE_EQ(0.0, differences[0]);
    EXPECT_NEAR(100.0, differences[1], 0.01);
    EXPECT_GT(differences[2], 40.0);
    EXPECT_DOUBLE_EQ(0.0, differences[3]);
}

// Only the last extension of the final path component is replaced: "sky.night.pal" keeps
// "sky.night", a dot in a directory name is ignored, and ".hidden" keeps its whole name. A
// directory replaces the input's own directory, with or without a trailing slash.
TEST(OutputNames, StemAndPlace) {
    const struct {
        const char* input;
        const char* directory;
        const char* path;
    } cases[] = {
        {"dusk.pal", "", "dusk.preview.png"},
        {"gfx/dusk.pal", "", "gfx/dusk.preview.png"},
        {"gfx/sky.night.pal", "", "gfx/sky.night.preview.png"},
        {"gfx.d/sky", "", "gfx.d/sky.preview.png"},
        {".hidden", "", ".hidden.preview.png"},
        {"gfx/dusk.pal", "out", "out/dusk.preview.png"},
        {"gfx/dusk.pal", "out/", "out/dusk.preview.png"},
        {"/abs/dusk.png", "/tmp/x", "/tmp/x/dusk.preview.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.path, output_path(c.input, c.directory, ".preview.png")) << c.input;
    EXPECT_EQ("sky.night", stem_of("a/b/sky.night.pal"));
}

TEST(OutputNames, TheSeparatorsOfThePlatformAsTonemillReadsThem) {
    // On Windows "\\" and the ":" after a drive end a directory, as in
    // tonemill's array names: "C:dusk.pal" is dusk.pal on drive C, and an output
    // named "out/C:dusk..." would be a stream of a file named "out/C".
    const bool windows = platform::is_separator('\\');
    // The colon counts as a separator exactly when the backslash does.
    EXPECT_EQ(windows, platform::is_separator(':'));
    EXPECT_EQ(windows ? "out/dusk.encoded.pal" : "out/C:dusk.encoded.pal",
              output_path("C:dusk.pal", "out", ".encoded.pal"));
    // With no output directory, the input's own directory part, "C:" here, is kept as written.
    EXPECT_EQ("C:dusk.encoded.pal", output_path("C:dusk.pal", "", ".encoded.pal"));
    EXPECT_EQ(windows ? "out/dusk.preview.png" : "out/gfx\\dusk.preview.png",
              output_path("gfx\\dusk.pal", "out", ".preview.png"));
}

// Palettes and arrays give an encoded palette and a preview, and plain images only a preview. The
// jasc and fit settings add their files after these, in that order.
TEST(OutputNames, EachKindOfInputListsItsOutputs) {
    PreviewSettings in_o;
    in_o.output_directory = "o";
    EXPECT_EQ((std::vector<std::string>{"o/sky.encoded.pal", "o/sky.preview.png"}),
              output_paths("a/sky.pal", InputKind::palette, in_o));
    EXPECT_EQ((std::vector<std::string>{"a/sky.encoded.pal", "a/sky.preview.png"}),
              output_paths("a/sky.yuv", InputKind::array_file, PreviewSettings()));
    EXPECT_EQ((std::vector<std::string>{"a/sky.preview.png"}),
              output_paths("a/sky.png", InputKind::image, PreviewSettings()));
    PreviewSettings both;
    both.jasc = true;
    both.fit = true;
    EXPECT_EQ((std::vector<std::string>{"a/sky.encoded.pal", "a/sky.preview.png", "a/sky.jasc.pal", "a/sky.fitted.pal"}),
              output_paths("a/sky.pal", InputKind::palette, both));
    // A palette of another format is also fitted in that format.
    EXPECT_EQ((std::vector<std::string>{"a/sky.encoded.pal", "a/sky.preview.png", "a/sky.jasc.pal", "a/sky.fitted.pal",
                                        "a/sky.fitted.gpl"}),
              output_paths("a/sky.gpl", InputKind::palette, both, PaletteFormat::gpl));
    // A RIFF palette is fitted to .fitted.riff.pal, which keeps it apart from the JASC
    // .fitted.pal.
    EXPECT_EQ("a/sky.fitted.riff.pal", output_paths("a/sky.pal", InputKind::palette, both, PaletteFormat::riff).back());
    // The fitted extension is written in lower case even when the input's is upper case.
    EXPECT_EQ("a/sky.fitted.txt", output_paths("a/sky.TXT", InputKind::palette, both, PaletteFormat::paint_net).back());
    // An indexed PNG keeps STEM.preview.png for its image.
    EXPECT_EQ((std::vector<std::string>{"a/sky.preview.png", "a/sky.encoded.pal", "a/sky.swatches.png",
                                        "a/sky.jasc.pal", "a/sky.fitted.pal", "a/sky.fitted.png"}),
              output_paths("a/sky.png", InputKind::indexed_image, both));
}

// The fourth argument is the count before padding; it appears after the colour count, and all
// other counts use the padded rows.
TEST(Report, APaddedPaletteSaysFromHowMany) {
    const std::vector<PreviewRow> rows(16, row({0, 0, 0}, 0x88, {0, 0, 0}, 0));
    EXPECT_EQ("few.gpl: 16 colours, padded from 3, 1 distinct entry, dE00 mean 0.00, largest 0.00 at colour 0\n",
              preview_summary("few.gpl", rows, false, 3));
}

}  // namespace
