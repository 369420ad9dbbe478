// What the page asks of the core and the preview library, as plain values:
// bytes in, the native programs' bytes and text out. bindings.cpp turns these
// into JavaScript values. Every call is self-contained and never throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/colour_packing.hpp"
#include "preview/png_image.hpp"

struct NamedBytes {
    std::string name;
    std::string bytes;
};

struct Conversion {
    std::string console;  // what tonemill prints: echo lines and closing line, CR LF
    std::string closing;  // the closing line without its line end
    std::string array_file_name;
    bool converted = false;  // array_bytes holds the array file
    std::string array_bytes;
};

struct WebRow {
    std::int32_t index = 0;
    Colour colour;
    std::string entry;  // "0x1C98"
    Colour encoded;
    std::string difference;  // "0.38"
    bool merged = false;
};

struct WebPreview {
    std::string kind;  // "palette", "array", "image", or empty
    std::string error;
    std::string report;
    std::string summary;
    std::vector<std::string> merges;
    std::vector<WebRow> rows;
    bool has_sheet = false;
    Image sheet;
    bool has_image = false;
    Image before;
    Image after;
    std::vector<NamedBytes> outputs;
};

// The preview's input-size limit in bytes.
std::uint64_t web_most_input_bytes();

// What `tonemill FILE_NAME` prints and writes when the palette's bytes sit in
// an otherwise empty current directory.
Conversion web_convert(const std::string& file_name, const std::string& bytes);

// What `tonemill-preview --cell CELL FILE_NAME` prints and writes.
WebPreview web_preview(const std::string& file_name, const std::string& bytes, std::int32_t cell);

// A JASC-PAL palette of the colours, as the preview writes STEM.encoded.pal.
std::string web_palette_text(const std::vector<Colour>& colours);
