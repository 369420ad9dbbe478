// `tonemill-preview --quantise N`: one input, an image or a palette, to its
// quantised palette (STEM.quantised.pal) and, for an image, the image in
// that palette (STEM.quantised.png), with the report; all in memory, as
// preview_run.hpp does for a preview.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "preview/preview_run.hpp"

// The input's bytes quantised with settings.quantise; an array file is a
// usage error. Never throws.
InputPreview quantise_bytes(const std::string& input, const std::string& bytes, const PreviewSettings& settings);

// "INPUT: 4096 pixels, 300 distinct colours quantised to 16, dE00 mean 1.23,
// largest 4.56" ("40 distinct colours quantised to 16" for a palette), and
// ", each at its nearest reachable colour" where no palette does better.
std::string quantise_summary(const std::string& input, std::size_t pixels, bool image, std::size_t distinct,
                             std::size_t chosen, double mean, double largest, bool lossless);

// The entry index 0 is reserved for: --colour0's colour, else black where the
// image has a transparent pixel; none otherwise.
std::optional<std::int32_t> reserved_entry(const QuantiseOptions& options, bool transparent);

// The written palette's output (STEM.quantised.pal) and its table, summary
// and merge lines, the same for every kind of input.
void add_quantised_palette(const std::string& input, const std::vector<Colour>& colours,
                           const PreviewSettings& settings, InputPreview& result);
