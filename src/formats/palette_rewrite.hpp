// A palette file written back in its own format with other colours: the same
// bytes with only each colour's numbers rewritten, the way the file writes
// them, so that its header, names, comments, alpha, flags, count and
// transparent index stay as they were and the paint program that made it
// takes it back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/colour_packing.hpp"
#include "formats/palette_format.hpp"

// The bytes with the colours that read_palette_as finds in them replaced by
// colours, in order. Colours past the file's own count (a palette filled up)
// are left out: the file has no room for them without a count of its own.
// A GIMP palette's number keeps its column when the blanks before it leave
// room (and its leading zeros, as in "007", when it had them); hex digits
// keep the case of the colour's own letters, else of the file's first, else
// lower case in a hex palette and upper case in a Paint.NET one; an indexed
// PNG is replace_png_palette's. Empty, with error saying why, for another
// format, bytes the reader refuses, fewer colours than the file's or a
// component outside 0..255.
std::string rewrite_palette(PaletteFormat format, std::string_view bytes, const std::vector<Colour>& colours,
                            std::string& error);
