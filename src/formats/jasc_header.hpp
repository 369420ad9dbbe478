// Whether bytes start as a JASC-PAL palette, asked of tonemill's own reader
// (driver/palette_reader) handed the bytes in place of a file: the first
// line's rules (a Ctrl-Z ends the data, which CRs and trailing blanks and
// zero bytes go) are the reader's alone and are not written again here.
#pragma once

#include <string_view>

// True when tonemill's reader takes the first line for "JASC-PAL", whatever
// the count line says.
bool has_jasc_header(std::string_view bytes);
