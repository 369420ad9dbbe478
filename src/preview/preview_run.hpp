// One input from its path to what it gives, all in memory: what the input is,
// taken from its content (a PNG signature, the array file's "const", else the
// palette reader), the bytes of each output, the rows of colours and the text
// that describes it. Nothing is written here: a program writes the outputs
// (output_files.hpp), a page in a browser can show them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fit/palette_fit.hpp"
#include "preview/keep_list.hpp"
#include "preview/palette_preview.hpp"
#include "preview/png_image.hpp"

struct PreviewSettings {
    std::string output_directory;  // empty: each output beside its input
    bool quiet = false;            // no table
    std::int32_t cell = 32;        // swatch cell size in pixels
    ImageLimits limits;
    // A larger input is refused before it takes any memory. Any PNG within the
    // image limits fits, and it keeps an array file's line count in 32 bits.
    std::uint64_t most_input_bytes = std::uint64_t{1} << 30;
    bool fit = false;  // also fit each palette to the entries (STEM.fitted.pal)
    KeepList keep;     // the colours the fit keeps as they are
    bool keep_pixels = false;  // an image's pixels before and after, for a page to show
};

enum class InputKind { palette, array_file, image };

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
    bool merged = false;              // distinct colours of a palette became one entry (with
                                      // --fit: still share one after the fit)
    std::string report;               // the text for standard output
    Image before;                     // an image's pixels as decoded and as encoded, with
    Image after;                      // keep_pixels; empty otherwise
    PaletteFit fit;                   // with --fit, the fit of a palette's colours
};

inline const std::string unknown_input_message = "not a JASC-PAL palette, an array file or a PNG image";

// Reads and previews one input; writes nothing and never throws. The file is
// read once, whole, and everything comes from those bytes.
InputPreview preview_input(const std::string& input, const PreviewSettings& settings);

// Previews an input whose bytes are at hand: no file is opened, and input
// only names it in the report and the outputs. Never throws.
InputPreview preview_bytes(const std::string& input, const std::string& bytes, const PreviewSettings& settings);

// The whole file at path through the platform layer into bytes; an error
// text when it cannot be had or holds more than most_bytes.
std::string read_whole_file(const std::string& path, std::uint64_t most_bytes, std::string& bytes);

// Every file that an input of this kind gives, in the order they are made:
// STEM.encoded.pal and STEM.preview.png for a palette or an array file, and
// STEM.fitted.pal for a palette when fitted; STEM.preview.png for an image.
std::vector<std::string> output_paths(const std::string& input, InputKind kind, const std::string& directory,
                                      bool fitted = false);

// The file name of path without its directory and without its last extension
// ("gfx/sky.night.pal" gives "sky.night"; a leading dot starts no extension).
std::string stem_of(const std::string& path);

// STEM followed by suffix, in directory or, when that is empty, in the
// directory of input.
std::string output_path(const std::string& input, const std::string& directory, const std::string& suffix);
