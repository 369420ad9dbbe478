/*
 * Tests how palette rows are built and compared: rows_of_palette packs each colour to an entry and
 * decodes it back, rows_of_entries starts from entries alone, merge_groups finds entries shared by
 * different colours, and swatch_cells turns rows and groups into cells for display. Helpers below
 * build rows by hand so merging can be tested apart from packing.
 */
#include "preview/palette_preview.hpp"

#include <gtest/gtest.h>

namespace {

// Sets only given and entry; encoded and difference keep their defaults, which the merge and
// swatch tests do not rely on.
std::vector<PreviewRow> rows_with_entries(const std::vector<std::pair<Colour, std::int32_t>>& rows) {
    std::vector<PreviewRow> result;
    for (const auto& [colour, entry] : rows) {
        PreviewRow row;
        row.given = colour;
        row.entry = entry;
        result.push_back(row);
    }
    return result;
}

// Lets a whole grouping be checked in one comparison.
std::vector<std::vector<std::int32_t>> indices_of(const std::vector<MergeGroup>& groups) {
    std::vector<std::vector<std::int32_t>> indices;
    for (const MergeGroup& group : groups) indices.push_back(group.indices);
    return indices;
}

TEST(MergeGroups, OnlyDifferentColoursOnOneEntryMerge) {
    const Colour a{10, 20, 30}, b{11, 20, 30}, c{200, 0, 0}, d{0, 0, 0}, e{1, 0, 0};
    const std::vector<PreviewRow> rows = rows_with_entries({
        {a, 0x1000},  // 0
        {c, 0x2000},  // 1
        {a, 0x1000},  // 2: the same colour again, no merge on its own
        {b, 0x1000},  // 3: merges with 0 and 2
        {d, 0x0088},  // 4
        {c, 0x2000},  // 5: repeats 1 only
        {e, 0x0088},  // 6: merges with 4
    });
    const std::vector<MergeGroup> groups = merge_groups(rows);
    // Entry 0x1000 holds a and b, so rows 0, 2 and 3 group; 0x2000 holds only c, so rows 1 and 5
    // do not; 0x0088 holds d and e, giving rows 4 and 6. Groups come in order of their first row.
    EXPECT_EQ((std::vector<std::vector<std::int32_t>>{{0, 2, 3}, {4, 6}}), indices_of(groups));
    // Guards the indexing below.
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ(0x1000, groups[0].entry);
    EXPECT_EQ(0x0088, groups[1].entry);
    EXPECT_EQ(3u, distinct_entries(rows));
}

TEST(MergeGroups, NoneWhenEveryEntryHasOneColour) {
    const std::vector<PreviewRow> rows = rows_with_entries({{{1, 2, 3}, 1}, {{1, 2, 3}, 1}, {{4, 5, 6}, 2}});
    EXPECT_TRUE(merge_groups(rows).empty());
    EXPECT_TRUE(merge_groups({}).empty());
}

TEST(PalettePreview, EntriesAreTonemillsAndEncodedColoursTheirDecoding) {
    // Figures from the README: pure red packs to 0x4C5F, which stands for
    // 233 13 0; a grey x x x packs to x * 256 + 0x88 and decodes to itself.
    const std::vector<PreviewRow> rows = rows_of_palette({{255, 0, 0}, {128, 128, 128}, {-5, 300, 1000}});
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(0x4C5F, rows[0].entry);
    EXPECT_EQ(233, rows[0].encoded.red);
    EXPECT_EQ(13, rows[0].encoded.green);
    EXPECT_EQ(0, rows[0].encoded.blue);
    // Red has no exact encoding, so its difference is above zero, while the grey round-trips with
    // none.
    EXPECT_GT(rows[0].difference, 1.0);
    EXPECT_EQ(0x8088, rows[1].entry);
    EXPECT_EQ(128, rows[1].encoded.green);
    EXPECT_DOUBLE_EQ(0.0, rows[1].difference);
    // Components out of range are kept as read; only the comparison clamps.
    EXPECT_EQ(300, rows[2].given.green);
    // The entry equals pack_colour on the raw components, so any clamping happens there, not in
    // rows_of_palette.
    EXPECT_EQ(pack_colour(-5, 300, 1000), rows[2].entry);
}

TEST(PalettePreview, SwatchCellsShowBothColoursAndMarkOnlyMergedRows) {
    std::vector<PreviewRow> rows = rows_with_entries({{{-5, 300, 7}, 0x1000}, {{1, 2, 3}, 0x1000}, {{9, 9, 9}, 0x2000}});
    rows[0].encoded = {40, 50, 60};
    // Rows 0 and 1 share 0x1000 with different colours and form a group; row 2 stands alone.
    const std::vector<SwatchCell> cells = swatch_cells(rows, merge_groups(rows));
    ASSERT_EQ(3u, cells.size());
    // The upper half shows the given colour clamped to 0 to 255: -5 becomes 0, 300 becomes 255, 7
    // stays.
    EXPECT_EQ(0, cells[0].upper.red);
    EXPECT_EQ(255, cells[0].upper.green);
    EXPECT_EQ(7, cells[0].upper.blue);
    EXPECT_EQ(50, cells[0].lower.green);
    EXPECT_TRUE(cells[0].marked);
    EXPECT_TRUE(cells[1].marked);
    EXPECT_FALSE(cells[2].marked);
}

TEST(PalettePreview, AnArrayFilesColoursAreItsEncodedColours) {
    // Given colours here come from decoding, so equal entries have equal colours: nothing merges,
    // and two distinct entries remain.
    const std::vector<PreviewRow> rows = rows_of_entries({0x4C5F, 0x4C5F, 0x88});
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(233, rows[0].given.red);
    EXPECT_EQ(233, rows[0].encoded.red);
    EXPECT_EQ(0.0, rows[0].difference);
    EXPECT_TRUE(merge_groups(rows).empty());
    EXPECT_EQ(2u, distinct_entries(rows));
}

}  // namespace
