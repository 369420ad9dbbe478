// What a palette or an array file becomes: each colour's entry, the colour
// that entry encodes, how far apart the two are, and which distinct colours
// end up as one entry.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/colour_packing.hpp"
#include "preview/swatch_sheet.hpp"

struct PreviewRow {
    // The colour the input gives: the palette's own colour, as read. An array
    // file gives only entries, so there it is the encoded colour.
    Colour given;
    std::int32_t entry = 0;
    Colour encoded;
    double difference = 0;  // CIEDE2000 between given (clamped) and encoded
};

// Palette colours whose entries are one and the same; indices count from 0.
struct MergeGroup {
    std::vector<std::int32_t> indices;
    std::int32_t entry = 0;
};

// Each colour packed as tonemill packs it, then decoded.
std::vector<PreviewRow> rows_of_palette(const std::vector<Colour>& colours);

// Each entry decoded; the colour is the encoded colour, so nothing differs.
std::vector<PreviewRow> rows_of_entries(const std::vector<std::int32_t>& entries);

// Every entry that two or more different colours pack to, with all the rows
// that hold it, in the order of their first row. Rows that repeat one colour
// are no merge.
std::vector<MergeGroup> merge_groups(const std::vector<PreviewRow>& rows);

// The number of different entries among the rows.
std::size_t distinct_entries(const std::vector<PreviewRow>& rows);

// One swatch cell per row: the given colour (clamped) above, the encoded
// colour below, marked when the row is in one of the merge groups.
std::vector<SwatchCell> swatch_cells(const std::vector<PreviewRow>& rows, const std::vector<MergeGroup>& groups);

// Each component brought into 0..255: how a colour read as, say, "-5 300 0"
// is shown and compared.
Colour clamp_colour(const Colour& colour);
