#include "preview/fit_report.hpp"

#include <gtest/gtest.h>

namespace {

PreviewRow row(Colour colour, std::int32_t entry, Colour encoded, double difference) {
    PreviewRow r;
    r.given = colour;
    r.entry = entry;
    r.encoded = encoded;
    r.difference = difference;
    return r;
}

// Two reds that share 0x4C5F (233 13 0) and black. The entries' encoded
// colours are the exact figures: 0x8088 shows 128 128 128, 0x0088 black.
const std::vector<PreviewRow> reds_and_black = {
    row({255, 0, 0}, 0x4C5F, {233, 13, 0}, 7.5),
    row({254, 1, 0}, 0x4C5F, {233, 13, 0}, 7.25),
    row({0, 0, 0}, 0x88, {0, 0, 0}, 0),
};

TEST(FitReport, ChangedLinesSummaryAndPalette) {
    PaletteFit fit;
    fit.entries = {0x4C5F, 0x8088, 0x88};
    fit.colours = {{240, 10, 0}, {128, 128, 128}, {0, 0, 0}};
    fit.differences = {3, 50, 0};
    EXPECT_EQ(
        "index  colour       fitted       entry   dE00 before and after\n"
        "    0  255   0   0  240  10   0  0x4C5F   7.50 ->  3.00\n"
        "    1  254   1   0  128 128 128  0x8088   7.25 -> 50.00\n",
        fit_lines(reds_and_black, fit));
    // Means 14.75 / 3 and 53 / 3; colour 0's fitted colour is not what
    // 0x4C5F shows, the other two are.
    EXPECT_EQ("red.pal: fitted 3 colours, dE00 mean 4.92 -> 17.67, largest 7.50 -> 50.00, 0 merged, 2 changed, "
              "2 shown exactly\n",
              fit_summary("red.pal", reds_and_black, fit));
    // The name as every other line shows it: no escape reaches the terminal,
    // no line end splits the line.
    EXPECT_EQ(0u, fit_summary("e\033[31mRED\nx\xff.pal", reds_and_black, fit)
                      .rfind("e\\033[31mRED\\012x\\377.pal: fitted 3 colours, ", 0));
    EXPECT_EQ("JASC-PAL\r\n0100\r\n3\r\n240 10 0\r\n128 128 128\r\n0 0 0\r\n", fitted_palette_text(fit));
}

TEST(FitReport, KeptColoursThatMergeAreCountedAndNothingChangedGivesNoLines) {
    PaletteFit fit;
    fit.entries = {0x4C5F, 0x4C5F, 0x88};
    fit.colours = {{255, 0, 0}, {254, 1, 0}, {0, 0, 0}};
    fit.differences = {7.5, 7.25, 0};
    EXPECT_EQ("", fit_lines(reds_and_black, fit));
    EXPECT_EQ("red.pal: fitted 3 colours, dE00 mean 4.92 -> 4.92, largest 7.50 -> 7.50, 2 merged, 0 changed, "
              "1 shown exactly\n",
              fit_summary("red.pal", reds_and_black, fit));
}

}  // namespace
