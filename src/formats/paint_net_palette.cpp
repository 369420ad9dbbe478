#include "formats/paint_net_palette.hpp"

#include "formats/hex_palette.hpp"

PaletteRead read_paint_net_palette(std::string_view bytes) {
    // AARRGGBB: the alpha pair is read past.
    return read_hex_colour_lines(bytes, 8, ";", " is neither a ; comment nor a colour of 8 hex digits (AARRGGBB)");
}
