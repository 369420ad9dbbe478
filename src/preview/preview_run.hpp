// One input from its path to what it gives, all in memory: what the input is,
// taken from its content (a PNG signature, the array file's "const", else the
// palette reader), the bytes of each output, the rows of colours and the text
// that describes it. Nothing is written here: a program writes the outputs
// (output_files.hpp), a page in a browser can show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fit/palette_fit.hpp"
#include "formats/palette_format.hpp"
#include "preview/keep_list.hpp"
#include "preview/palette_preview.hpp"
#include "preview/png_image.hpp"
#include "quantise/quantise_options.hpp"

struct PreviewSettings {
    std::string output_directory;  // empty: each output beside its input
    bool quiet = false;            // no table
    std::int32_t cell = 32;        // swatch cell size in pixels
    ImageLimits limits;
    // A larger input is refused before it takes any memory. Any PNG within the
    // image limits fits, and it keeps an array file's line count in 32 bits.
    std::uint64_t most_input_bytes = std::uint64_t{1} << 30;
    bool fit = false;  // also fit each palette to the entries (STEM.fitted.pal)
    bool jasc = false;  // also write each palette as tonemill reads it (STEM.jasc.pal)
    bool pad = false;   // fill a palette of 1 to 255 colours up to 16 or 256
    KeepList keep;     // the colours the fit keeps as they are
    bool keep_pixels = false;  // an image's pixels before and after, for a page to show
    QuantiseOptions quantise;  // --quantise N: the input quantised instead of previewed
};

// An indexed PNG is an image; with --fit or --jasc it is also a palette, its
// PLTE's colours.
enum class InputKind { palette, array_file, image, indexed_image };

struct OutputFile {
    std::string path;
    std::string bytes;
};

struct InputPreview {
    std::string error;  // why the input gave no preview; empty when it gave one
    bool usage = false;  // the error is in how the program was called (--fit, --keep)
    InputKind kind = InputKind::palette;
    std::vector<OutputFile> outputs;  // in the order of output_paths()
    std::vector<PreviewRow> rows;     // one a colour or entry; none for an image
    std::size_t padded_from = 0;      // with --pad, the palette's own count; 0 when not padded
    bool merged = false;              // distinct colours of a palette became one entry (with
                                      // --fit: still share one after the fit)
    std::string report;               // the text for standard output
    std::string note;                 // what the reading took for granted, for standard
                                      // error; no failure
    Image before;                     // an image's pixels as decoded and as encoded, with
    Image after;                      // keep_pixels; empty otherwise
    // An image quantised for tiles, with keep_pixels: each tile's palette,
    // tiles row by row from the top left; empty otherwise.
    std::vector<std::uint8_t> tile_palettes;
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    PaletteFit fit;                   // with --fit, the fit of a palette's colours
};

inline const std::string unknown_input_message = "not a JASC-PAL palette, an array file or a PNG image";

// Reads and previews one input; writes nothing and never throws. The file is
// read once, whole, and everything comes from those bytes.
InputPreview preview_input(const std::string& input, const PreviewSettings& settings);

// Previews an input whose bytes are at hand: no file is opened, and input
// only names it in the report and the outputs. Never throws.
InputPreview preview_bytes(const std::string& input, const std::string& bytes, const PreviewSettings& settings);

// Why the palette of an input whose bytes are at hand (a palette file, or an
// indexed PNG's PLTE) cannot be read with these settings (--pad): the error
// that --jasc would give, found without previewing, as nothing is decoded or
// encoded. Empty when it can be read. Never throws.
std::string palette_read_error(const std::string& input, const std::string& bytes, const PreviewSettings& settings);

// The number of colours the palette of such an input is read as with these
// settings (with --pad, the count it is filled up to); 0 when it cannot be
// read. Never throws.
std::size_t palette_read_count(const std::string& input, const std::string& bytes, const PreviewSettings& settings);

// The colours of a palette file (not an array file or PNG) as the preview
// reads them, of any count from 1 on and never filled up: what --quantise
// reduces. The reason when it cannot be read. Never throws.
std::string read_any_palette(const std::string& input, const std::string& bytes, std::vector<Colour>& colours);

// The whole file at path through the platform layer into bytes; an error
// text when it cannot be had or holds more than most_bytes.
std::string read_whole_file(const std::string& path, std::uint64_t most_bytes, std::string& bytes);

// Every file that an input of this kind gives with these settings (the
// output directory, --jasc, --fit), in the order they are made:
// STEM.encoded.pal and STEM.preview.png for a palette or an array file, then
// for a palette STEM.jasc.pal with --jasc, and with --fit STEM.fitted.pal
// and, for a palette of another format than JASC-PAL, the fitted palette in
// that format (STEM.fitted.gpl, STEM.fitted.riff.pal: format_extension);
// STEM.preview.png for an image. An indexed PNG taken as a palette keeps its
// image's STEM.preview.png, so its palette's swatch sheet is
// STEM.swatches.png: STEM.preview.png, STEM.encoded.pal, STEM.swatches.png,
// STEM.jasc.pal with --jasc, STEM.fitted.pal and STEM.fitted.png with --fit.
std::vector<std::string> output_paths(const std::string& input, InputKind kind, const PreviewSettings& settings,
                                      PaletteFormat format = PaletteFormat::other);

// The palette file input (bytes) in its own format with these colours in
// place of its own, named STEM.WORD followed by format_extension in
// directory (STEM.fitted.gpl, STEM.edited.riff.pal, STEM.fitted.png for an
// indexed PNG): rewrite_palette's bytes, so only the colours change and
// colours past the file's own count (--pad) are left out. None for a JASC-PAL
// palette, which STEM.WORD.pal already is, or anything not read as a palette
// of another format; none, with error saying why, when the file cannot take
// the colours.
std::vector<OutputFile> own_format_outputs(const std::string& input, const std::string& bytes,
                                           const std::vector<Colour>& colours, const std::string& word,
                                           const std::string& directory, std::string& error);

// The file name of path without its directory and without its last extension
// ("gfx/sky.night.pal" gives "sky.night"; a leading dot starts no extension).
std::string stem_of(const std::string& path);

// STEM followed by suffix, in directory or, when that is empty, in the
// directory of input.
std::string output_path(const std::string& input, const std::string& directory, const std::string& suffix);
