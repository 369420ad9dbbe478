// The text the preview prints on standard output, and the encoded palette
// it writes. Lines end in LF.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "preview/image_preview.hpp"
#include "preview/palette_preview.hpp"

// A file name as a message shows it: a control character, or a byte that is
// not part of UTF-8 text, as a backslash and three octal digits ("\033"), so
// that no name can move the cursor, recolour the terminal or retitle it.
std::string printable_name(const std::string& name);

// A difference with two decimals, rounded to nearest, "12.34".
std::string format_difference(double difference);

// A header line and one line per colour: index from 0, the palette's colour,
// the entry as 0xHHHH, the encoded colour and the CIEDE2000 difference. For an
// array file only the index, the entry and the encoded colour.
std::string preview_table(const std::vector<PreviewRow>& rows, bool from_array);

// "INPUT: 16 colours, 15 distinct entries, dE00 mean 2.41, largest 7.83 at
// colour 14" (the first colour with the largest difference); for an array
// file "INPUT: 7 entries, 6 distinct". A count of one takes the singular. A
// palette padded from 32 colours says so after its count: "INPUT: 256
// colours, padded from 32, 31 distinct entries, ...".
std::string preview_summary(const std::string& input, const std::vector<PreviewRow>& rows, bool from_array,
                            std::size_t padded_from = 0);

// One line per group, "colours 3, 7 become 0x5178".
std::string merge_lines(const std::vector<MergeGroup>& groups);

// "INPUT: W x H pixels, A distinct colours become B, largest dE00 X at R G B"
// ("1 distinct colour becomes 1" for one).
std::string image_summary(const std::string& input, const ImagePreview& preview);

// What a JASC-PAL palette of count colours that holds fewer colour lines is
// read as, without a line end: "holds 2 colour lines; colours 2 to 15 are
// read as 0 0 0" ("holds 1 colour line", "holds no colour lines", "colour 15
// is" for one).
std::string missing_colours_note(std::size_t held, std::size_t count);

// A JASC-PAL palette: CR LF, version 0100, the count, one "R G B" line each.
std::string palette_text(const std::vector<Colour>& colours);

// palette_text of the rows' encoded colours.
std::string encoded_palette_text(const std::vector<PreviewRow>& rows);
