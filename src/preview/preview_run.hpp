// One input from its path to its outputs: what it is, taken from its content
// (a PNG signature, the array file's "const", else the palette reader), the
// files it gives and the text that describes it.
#pragma once

#include <cstdint>
#include <string>

#include "preview/png_image.hpp"

struct PreviewSettings {
    std::string output_directory;  // empty: each output beside its input
    bool quiet = false;            // no table
    std::int32_t cell = 32;        // swatch cell size in pixels
    ImageLimits limits;
    // A larger input is refused before it takes any memory. Any PNG within the
    // image limits fits, and it keeps an array file's line count in 32 bits.
    std::uint64_t most_input_bytes = std::uint64_t{1} << 30;
};

struct InputResult {
    std::string error;    // why the input gave no preview; empty when it gave one
    bool merged = false;  // distinct colours of a palette became one entry
    std::string report;   // the text for standard output
};

inline const std::string unknown_input_message = "not a JASC-PAL palette, an array file or a PNG image";

// Previews one input and writes its outputs, all of them or none; never
// throws.
InputResult preview_input(const std::string& input, const PreviewSettings& settings);

// The file name of path without its directory and without its last extension
// ("gfx/sky.night.pal" gives "sky.night"; a leading dot starts no extension).
std::string stem_of(const std::string& path);

// STEM followed by suffix, in directory or, when that is empty, in the
// directory of input.
std::string output_path(const std::string& input, const std::string& directory, const std::string& suffix);
