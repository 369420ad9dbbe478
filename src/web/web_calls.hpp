// What the page asks of the core and the preview library, as plain values:
// bytes in, the native programs' bytes and text out. bindings.cpp turns these
// into JavaScript values. Every call is self-contained and never throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/colour_packing.hpp"
#include "preview/image_preview.hpp"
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
    std::vector<std::int32_t> merged_with;  // the other colours of its merge group, ascending
};

// The options of tonemill-preview that the page passes on.
struct WebOptions {
    bool jasc = false;  // --jasc: also STEM.jasc.pal, and an indexed PNG's palette
    bool pad = false;   // --pad
};

struct WebPreview {
    std::string kind;  // "palette", "array", "image", or empty
    std::string error;
    std::string report;
    std::string note;             // what tonemill-preview adds on standard error after "NAME: " without
                                  // failing ("holds 2 colour lines; colours 2 to 15 are read as 0 0 0"),
                                  // else empty
    std::string summary;          // an image's summary line, else the palette's or array file's
    std::string palette_summary;  // the palette's summary line, also for an indexed PNG with --jasc
    std::vector<std::string> merges;
    std::vector<WebRow> rows;  // also an indexed PNG's palette with --jasc
    bool has_sheet = false;
    Image sheet;
    bool has_image = false;
    Image before;
    Image after;
    // An image made for tiles: each tile's palette, row by row; else empty.
    std::vector<std::uint8_t> tile_palettes;
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    std::vector<NamedBytes> outputs;
};

// The preview's input-size limit in bytes.
std::uint64_t web_most_input_bytes();

// What `tonemill FILE_NAME` prints and writes when the palette's bytes sit in
// an otherwise empty current directory.
Conversion web_convert(const std::string& file_name, const std::string& bytes);

// What `tonemill-preview --cell CELL [--jasc] [--pad] FILE_NAME` prints and
// writes.
WebPreview web_preview(const std::string& file_name, const std::string& bytes, std::int32_t cell,
                       const WebOptions& options = WebOptions());

// The summary, merge lines, rows and swatch sheet that web_preview gives for
// a palette of these colours named file_name, without its report and output
// files (the PNG's compression is most of a preview's time): what an edit
// changes on the page, soon enough to follow a drag of the colour picker.
WebPreview web_preview_colours(const std::string& file_name, const std::vector<Colour>& colours, std::int32_t cell);

// What the page shows of a file as it is opened.
struct WebOpening {
    // The preview shown: an indexed PNG's with its palette where the palette
    // is read, and a palette's with STEM.jasc.pal where tonemill converts
    // that rather than the file itself (a file it refuses, or one filled up
    // with pad).
    WebPreview preview;
    bool has_conversion = false;  // any input but an array file or an image
    Conversion conversion;        // tonemill's conversion of the file, or of its STEM.jasc.pal
    std::string edit_name;        // the name an edit of the palette is read by: the file's or STEM.jasc.pal
    bool can_pad = false;         // pad would read a palette that is not read now
    std::string palette_error;    // with can_pad, why the palette is not read now, in the page's words
    std::size_t pad_count = 0;    // with can_pad, the count pad fills the palette up to
    bool can_quantise = false;    // an image, or a palette of any count, that --quantise takes
    std::string message;          // the page's one message for a file refused, else empty
};

// A file opened, with --pad or without: one preview of it (a palette's
// reading is tried first where that decides which preview), tonemill's
// conversion of what the preview reads as a palette, and whether --pad
// would read a palette that is refused now.
WebOpening web_open(const std::string& file_name, const std::string& bytes, std::int32_t cell, bool pad);

struct WebFitRow {
    std::int32_t index = 0;
    Colour colour;  // as the palette gives it
    Colour fitted;
    std::string entry;   // the fitted colour's entry, "0x1C98"
    std::string before;  // dE00 of the colour's own entry, "3.72"
    std::string after;   // dE00 of the fitted entry
    bool changed = false;
};

struct WebFit {
    std::string error;
    std::string report;   // the fit's lines, summary and remaining merges, LF line ends
    std::string summary;  // the fit's summary line alone
    std::vector<WebFitRow> rows;
    std::vector<NamedBytes> outputs;  // STEM.fitted.pal, then the palette in the file's own
                                      // format: STEM.fitted.gpl, .hex, .txt, .act, .riff.pal,
                                      // or STEM.fitted.png for an indexed PNG
};

// What `tonemill-preview --fit [--keep LIST] [--pad] FILE_NAME` adds to what
// `tonemill-preview --jasc [--pad] FILE_NAME` prints: its text after that
// text, STEM.fitted.pal, and for a file of another format than JASC-PAL the
// fitted palette in that format (STEM.fitted.png for an indexed PNG); keep holds
// the indices of the colours kept as they are. options.jasc is not looked at.
WebFit web_fit(const std::string& file_name, const std::string& bytes, const std::vector<double>& keep,
               const WebOptions& options = WebOptions());

// The choices of `tonemill-preview --quantise N` that the page passes on.
struct WebQuantiseOptions {
    bool dither = false;  // --dither
    std::string colour0;  // --colour0 RRGGBB (with or without '#'); empty for none
    std::string tiles;    // --quantise PxC ("16x16"): palettes for tiles instead of N colours; empty for N
    std::int32_t cell = 32;  // the cell size of the palette's swatch sheet
};

// What `tonemill-preview --quantise N [--dither] [--colour0 RRGGBB]
// FILE_NAME` (or --quantise PxC where options.tiles is given, colours then
// unused) prints and writes: report, outputs (STEM.quantised.pal, and for
// an image STEM.quantised.png) byte for byte; summary is the quantising line
// ("NAME: 4096 opaque pixels, ... quantised to 16, dE00 mean ..."),
// palette_summary the quantised palette's preview line, rows, merges and
// sheet the quantised palette's, and for an image before the decoded pixels
// and after the quantised ones as the hardware shows them. kind is "image"
// or "palette". A bad N or colour0, or an array file, gives error as the
// program's message.
WebPreview web_quantise(const std::string& file_name, const std::string& bytes, std::int32_t colours,
                        const WebQuantiseOptions& options);

// A JASC-PAL palette of the colours, as the preview writes STEM.encoded.pal.
std::string web_palette_text(const std::vector<Colour>& colours);

struct WebFiles {
    std::string error;
    std::vector<NamedBytes> outputs;
};

// The opened file in its own format with these colours in place of its own,
// as `tonemill-preview --fit` writes STEM.fitted.EXT with the fitted ones:
// STEM.WORD.gpl, .hex, .txt, .act, STEM.WORD.riff.pal for a RIFF palette,
// and for an indexed PNG STEM.WORD.png, the sprite with only PLTE's colours
// and CRC changed. WORD is "edited" or "fitted". Colours past the file's own
// count (a palette filled up) are left out. No file for a JASC-PAL palette,
// whose edited palette is the page's own STEM.pal.
WebFiles web_edited_files(const std::string& file_name, const std::string& bytes, const std::vector<Colour>& colours,
                          const std::string& word);

// An indexed PNG's palette indices, once, for web_paint_indexed to redraw the
// sprite on each edit of its palette; the error when it is no indexed PNG
// the preview takes.
DecodedIndices web_indexed_pixels(const std::string& bytes);

// The sprite with these colours in its palette, as web_preview shows an
// indexed PNG whose PLTE holds them: before as decoded, after in the colours
// the entries encode, alpha kept.
PaintedImage web_paint_indexed(const IndexedImage& image, const std::vector<Colour>& colours);
