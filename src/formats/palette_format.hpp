// Which palette format a file is in, from its bytes and its name: a
// signature first (PNG, RIFF palette, "GIMP Palette"; a JASC-PAL palette is
// left to tonemill's own reader), then the name's extension, whose format is
// read strictly so that a wrong file gets the line or byte that is wrong.
#pragma once

#include <string>
#include <string_view>

#include "formats/palette_read.hpp"

enum class PaletteFormat {
    other,  // none of these: a JASC-PAL palette for tonemill's reader, or no palette
    gpl,
    hex,
    paint_net,
    act,
    riff,
    png,
};

// The format of the file: PNG, RIFF palette and GIMP palette by their
// signatures whatever the name; a first line "JASC-PAL" is other whatever the
// name; else by the extension, either case: .gpl, .hex, .txt (Paint.NET),
// .act; else other.
PaletteFormat recognise_palette(std::string_view bytes, std::string_view file_name);

// "GIMP palette", "hex palette", "Paint.NET palette", "Photoshop colour
// table", "RIFF palette", "indexed PNG image"; "palette" for other.
std::string format_name(PaletteFormat format);

// The end of the name a palette of the format is written under, so that it
// is read back as that format: ".gpl", ".hex", ".txt", ".act", ".png", and
// ".riff.pal" for a RIFF palette, since ".pal" alone is a JASC-PAL one's;
// empty for other.
std::string format_extension(PaletteFormat format);

// The bytes read as the format; other gives an error.
PaletteRead read_palette_as(PaletteFormat format, std::string_view bytes);

// The lines that a JASC-PAL palette holds after its three header lines, as
// tonemill reads lines: the data ends at the first Ctrl-Z, each LF ends a
// line, and text after the last LF is one more. tonemill reads a colour line
// that is not there as 0 0 0.
std::size_t jasc_colour_lines(std::string_view bytes);

// For a .pal file that tonemill's reader refused and no format above
// recognised: what it looks like, and which name would make it read, as in
// "a binary palette without a header (768 bytes); if it is a Photoshop colour
// table, name it .act". Empty for another name, so that the caller keeps its
// own message.
std::string unrecognised_palette_reason(std::string_view bytes, std::string_view file_name);
