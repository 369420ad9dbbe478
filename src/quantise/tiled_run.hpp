// `tonemill-preview --quantise PxC [--tile WxH]`: an image to P palettes of
// C colours in one palette of 256 (palette p at entries 16p on), and the
// image indexed with every tile inside one palette's block; all in memory.
#pragma once

#include <string>

#include "preview/preview_run.hpp"

// A PNG image's bytes quantised with settings.quantise (palettes set). Its
// sides must be whole numbers of tiles. Throws only what allocation throws.
InputPreview quantise_tiled_image(const std::string& input, const std::string& bytes, const PreviewSettings& settings);

// "INPUT: 4096 opaque pixels, 300 distinct colours, 64 tiles' colour sets in
// 3 palettes of 16, dE00 mean 1.23, largest 4.56, each at its nearest
// reachable colour" where lossless, else "..., 300 distinct colours quantised
// to 4 palettes of 16 for 64 tiles, dE00 ...".
std::string tiled_summary(const std::string& input, std::size_t pixels, std::size_t distinct, std::size_t tiles,
                          std::size_t palettes, std::size_t colours, double mean, double largest, bool lossless);
