// The text the preview prints on standard output, and the encoded palette
// it writes. Lines end in LF.
#pragma once

#include <string>
#include <vector>

#include "preview/image_preview.hpp"
#include "preview/palette_preview.hpp"

// A difference with two decimals, rounded to nearest, "12.34".
std::string format_difference(double difference);

// A header line and one line per colour: index from 0, the palette's colour,
// the entry as 0xHHHH, the encoded colour and the CIEDE2000 difference. For an
// array file only the index, the entry and the encoded colour.
std::string preview_table(const std::vector<PreviewRow>& rows, bool from_array);

// "INPUT: 16 colours, 15 distinct entries, dE00 mean 2.41, largest 7.83 at
// colour 14" (the first colour with the largest difference); for an array
// file "INPUT: 7 entries, 6 distinct".
std::string preview_summary(const std::string& input, const std::vector<PreviewRow>& rows, bool from_array);

// One line per group, "colours 3, 7 become 0x5178".
std::string merge_lines(const std::vector<MergeGroup>& groups);

// "INPUT: W x H pixels, A distinct colours become B, largest dE00 X at R G B".
std::string image_summary(const std::string& input, const ImagePreview& preview);

// A JASC-PAL palette: CR LF, version 0100, the count, one "R G B" line each.
std::string palette_text(const std::vector<Colour>& colours);

// palette_text of the rows' encoded colours.
std::string encoded_palette_text(const std::vector<PreviewRow>& rows);
