// The quantiser's figures for one image: the CIEDE2000 between each opaque
// pixel of the source (alpha 128 or more) and the colour the hardware shows
// for its index in a quantised indexed PNG (the encoded colour of the entry
// its PLTE colour packs to), as the mean and the 95th percentile. With
// --remap each pixel takes instead the PLTE colour whose shown colour is
// nearest to it (B1' of docs/performance.md).
//   quantise_figures SOURCE.png QUANTISED.png [--remap]
// prints "MEAN P95".
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fit/colour_difference.hpp"
#include "preview/png_image.hpp"
#include "quantise/palette_error.hpp"

namespace {

std::string file_bytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: quantise_figures SOURCE.png QUANTISED.png [--remap]\n", stderr);
        return 2;
    }
    const bool remap = argc > 3 && std::string(argv[3]) == "--remap";
    const ImageLimits limits;
    const DecodedImage source = decode_png(file_bytes(argv[1]), limits);
    const std::string quantised_bytes = file_bytes(argv[2]);
    const DecodedIndices indexed = decode_png_indices(quantised_bytes, limits);
    const DecodedImage quantised = decode_png(quantised_bytes, limits);
    if (!source.error.empty() || !indexed.error.empty() || !quantised.error.empty() ||
        source.image.width != indexed.image.width || source.image.height != indexed.image.height) {
        std::fputs("unreadable or of another size\n", stderr);
        return 1;
    }
    // Each index's PLTE colour, read from the decoded pixels, and the colour
    // its entry shows.
    std::vector<Colour> shown(256);
    for (std::size_t p = 0; p < indexed.image.indices.size(); ++p) {
        const std::uint8_t* pixel = &quantised.image.rgba[p * 4];
        shown[indexed.image.indices[p]] = decode_entry(pack_colour(pixel[0], pixel[1], pixel[2]));
    }
    const std::vector<Lab> shown_lab = lab_colours(shown);
    std::vector<bool> used(256, false);
    for (const std::uint8_t index : indexed.image.indices) used[index] = true;
    std::vector<Lab> choices;
    for (std::size_t i = 0; i < 256; ++i) {
        if (used[i]) choices.push_back(shown_lab[i]);
    }
    const LabPalette palette = lab_palette(choices);

    std::vector<Colour> pixels;
    std::vector<std::size_t> indices;
    for (std::size_t p = 0; p < indexed.image.indices.size(); ++p) {
        const std::uint8_t* pixel = &source.image.rgba[p * 4];
        if (pixel[3] < 128) continue;
        pixels.push_back({pixel[0], pixel[1], pixel[2]});
        indices.push_back(indexed.image.indices[p]);
    }
    const std::vector<Lab> lab = lab_colours(pixels);
    std::vector<double> differences;
    for (std::size_t k = 0; k < lab.size(); ++k) {
        differences.push_back(remap ? nearest_colour(palette, lab[k]).difference : lab_difference(lab[k], shown_lab[indices[k]]));
    }
    double total = 0;
    for (const double difference : differences) total += difference;
    std::sort(differences.begin(), differences.end());
    const double mean = differences.empty() ? 0 : total / static_cast<double>(differences.size());
    // The nearest rank: the smallest difference that 95 % of the pixels do not exceed.
    const std::size_t rank = (differences.size() * 95 + 99) / 100;
    const double p95 = differences.empty() ? 0 : differences[rank - 1];
    std::printf("%.4f %.4f\n", mean, p95);
    return 0;
}
