/*
 * Turns palette colours or bare entries into preview rows, finds entries that different colours
 * share, and lays the rows out as swatch cells. rows_of_palette or rows_of_entries builds the
 * rows. merge_groups reads each row's entry and given colour. swatch_cells takes the rows together
 * with those groups and marks every row a group lists. clamp_colour brings colours into 0..255 for
 * showing and comparing.
 */
#include "preview/palette_preview.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "fit/colour_difference.hpp"

namespace {

// A colour as a tuple so that std::set can order it and drop repeats. The unclamped components
// count, so a red of -5 and one of 0 are different colours here.
std::tuple<std::int32_t, std::int32_t, std::int32_t> key_of(const Colour& colour) {
    return {colour.red, colour.green, colour.blue};
}

}  // namespace

std::vector<PreviewRow> rows_of_palette(const std::vector<Colour>& colours) {
    std::vector<PreviewRow> rows;
    std::vector<Colour> shown;
    std::vector<Colour> encoded;
    for (const Colour& colour : colours) {
        PreviewRow row;
        row.given = colour;
        row.entry = pack_colour(colour.red, colour.green, colour.blue);
        row.encoded = decode_entry(row.entry);
        rows.push_back(row);
        shown.push_back(clamp_colour(colour));
        encoded.push_back(row.encoded);
    }
    // One call covers every pair of clamped given and encoded colour. Its result is read back by
    // row index, so shown and encoded must stay in step with rows.
    const std::vector<double> differences = colour_differences(shown, encoded);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].difference = differences[i];
    return rows;
}

std::vector<PreviewRow> rows_of_entries(const std::vector<std::int32_t>& entries) {
    std::vector<PreviewRow> rows;
    for (const std::int32_t entry : entries) {
        PreviewRow row;
        row.entry = entry;
        row.encoded = decode_entry(entry);
        row.given = row.encoded;
        rows.push_back(row);
    }
    return rows;
}

std::vector<MergeGroup> merge_groups(const std::vector<PreviewRow>& rows) {
    std::map<std::int32_t, std::size_t> group_of_entry;
    std::vector<MergeGroup> groups;
    std::vector<std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>>> colours;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // try_emplace finds the group of an entry already seen, or numbers a new one by
        // groups.size(). This keeps groups in the order of their first row.
        const auto [place, added] = group_of_entry.try_emplace(rows[i].entry, groups.size());
        if (added) {
            groups.push_back({{}, rows[i].entry});
            colours.emplace_back();
        }
        groups[place->second].indices.push_back(static_cast<std::int32_t>(i));
        colours[place->second].insert(key_of(rows[i].given));
    }
    std::vector<MergeGroup> merged;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // A group is kept only with two or more distinct colours. Rows 0 and 1 both (10,20,30)
        // make one colour and no merge. Adding row 2 as (11,20,30) on the same entry gives the
        // indices 0, 1, 2.
        if (colours[g].size() > 1) merged.push_back(std::move(groups[g]));
    }
    return merged;
}

std::size_t distinct_entries(const std::vector<PreviewRow>& rows) {
    std::set<std::int32_t> entries;
    for (const PreviewRow& row : rows) entries.insert(row.entry);
    return entries.size();
}

std::vector<SwatchCell> swatch_cells(const std::vector<PreviewRow>& rows, const std::vector<MergeGroup>& groups) {
    std::vector<SwatchCell> cells(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        cells[i].upper = clamp_colour(rows[i].given);
        cells[i].lower = rows[i].encoded;
    }
    for (const MergeGroup& group : groups) {
        for (const std::int32_t index : group.indices) cells[static_cast<std::size_t>(index)].marked = true;
    }
    return cells;
}

Colour clamp_colour(const Colour& colour) {
    return {std::clamp(colour.red, 0, 255), std::clamp(colour.green, 0, 255), std::clamp(colour.blue, 0, 255)};
}
