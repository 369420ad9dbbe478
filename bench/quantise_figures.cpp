// The quantiser's figures for one image: the CIEDE2000 between each opaque
// pixel of the source (alpha 128 or more) and the colour the hardware shows
// for its index in a quantised indexed PNG (the encoded colour of the entry
// its PLTE colour packs to), as the mean and the 95th percentile. With
// --remap each pixel takes instead the PLTE colour whose shown colour is
// nearest to it (B1' of docs/performance.md). With --blur both images are
// first blurred as the eye blends a dither, a Gaussian of sigma 1 pixel in
// linear light over the opaque pixels, and the figures are those of the
// blurred colours.
//   quantise_figures SOURCE.png QUANTISED.png [--remap | --blur]
// prints "MEAN P95".
#include <algorithm>
#include <array>
#include <cmath>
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

// Prints "MEAN P95" of the differences.
void print_figures(std::vector<double> differences) {
    double total = 0;
    for (const double difference : differences) total += difference;
    std::sort(differences.begin(), differences.end());
    const double mean = differences.empty() ? 0 : total / static_cast<double>(differences.size());
    // The nearest rank: the smallest difference that 95 % of the pixels do not exceed.
    const std::size_t rank = (differences.size() * 95 + 99) / 100;
    const double p95 = differences.empty() ? 0 : differences[rank - 1];
    std::printf("%.4f %.4f\n", mean, p95);
}

double linear_light(std::int32_t byte) {
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::int32_t byte_of_linear(double linear) {
    const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<std::int32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
}

// Each opaque pixel's colour blurred with its opaque neighbours: a Gaussian
// of sigma 1 cut at 3 pixels, weights taken over the opaque pixels only, so
// that nothing blends with the transparent ones.
std::vector<Colour> blurred(const std::vector<Colour>& colours, const std::vector<bool>& opaque, std::uint32_t width,
                            std::uint32_t height) {
    constexpr int reach = 3;
    std::array<double, 2 * reach + 1> kernel{};
    for (int d = -reach; d <= reach; ++d) kernel[static_cast<std::size_t>(d + reach)] = std::exp(-0.5 * d * d);
    std::vector<Colour> out(colours.size());
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = std::size_t{y} * width + x;
            if (!opaque[at]) continue;
            double weight = 0, red = 0, green = 0, blue = 0;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const std::int64_t nx = std::int64_t{x} + dx, ny = std::int64_t{y} + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const std::size_t near = static_cast<std::size_t>(ny) * width + static_cast<std::size_t>(nx);
                    if (!opaque[near]) continue;
                    const double w = kernel[static_cast<std::size_t>(dx + reach)] * kernel[static_cast<std::size_t>(dy + reach)];
                    weight += w;
                    red += w * linear_light(colours[near].red);
                    green += w * linear_light(colours[near].green);
                    blue += w * linear_light(colours[near].blue);
                }
            }
            out[at] = {byte_of_linear(red / weight), byte_of_linear(green / weight), byte_of_linear(blue / weight)};
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: quantise_figures SOURCE.png QUANTISED.png [--remap]\n", stderr);
        return 2;
    }
    const bool remap = argc > 3 && std::string(argv[3]) == "--remap";
    const bool blur = argc > 3 && std::string(argv[3]) == "--blur";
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

    if (blur) {
        // Whole images, each pixel as the hardware shows its index, blurred.
        const std::size_t count = indexed.image.indices.size();
        std::vector<Colour> original(count), seen(count);
        std::vector<bool> opaque(count);
        for (std::size_t p = 0; p < count; ++p) {
            const std::uint8_t* pixel = &source.image.rgba[p * 4];
            opaque[p] = pixel[3] >= 128;
            original[p] = {pixel[0], pixel[1], pixel[2]};
            seen[p] = shown[indexed.image.indices[p]];
        }
        original = blurred(original, opaque, source.image.width, source.image.height);
        seen = blurred(seen, opaque, source.image.width, source.image.height);
        std::vector<Colour> kept_original, kept_seen;
        for (std::size_t p = 0; p < count; ++p) {
            if (!opaque[p]) continue;
            kept_original.push_back(original[p]);
            kept_seen.push_back(seen[p]);
        }
        const std::vector<Lab> a = lab_colours(kept_original), b = lab_colours(kept_seen);
        std::vector<double> differences;
        for (std::size_t k = 0; k < a.size(); ++k) differences.push_back(lab_difference(a[k], b[k]));
        print_figures(differences);
        return 0;
    }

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
    print_figures(differences);
    return 0;
}
