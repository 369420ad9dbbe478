/*
 * Turns an image's RGBA pixels into palette indices in one of two ways: by looking up each opaque
 * pixel's colour among the sorted distinct colours and taking the index the palette already gave
 * it, or by serpentine error diffusion that picks the shown colour nearest each pixel plus the
 * error carried to it. Both ways measure each opaque pixel against the colour its index decodes
 * to, using lab_difference, for the mean and largest figures. colour_place relies on
 * colours.colours being sorted by colour_key and holding every opaque pixel's colour, because it
 * returns the lower_bound place without checking for a match.
 */
#include "quantise/pixel_mapping.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "fit/colour_difference.hpp"
#include "quantise/palette_error.hpp"

namespace {

// Indices into the result match indices into palette.entries, including a reserved entry at 0, so
// shown[index] is the colour an index shows.
std::vector<Lab> shown_colours(const QuantisedPalette& palette) {
    std::vector<Colour> shown;
    for (const std::int32_t entry : palette.entries) shown.push_back(decode_entry(entry));
    return lab_colours(shown);
}

// The place of a pixel's colour among the distinct colours.
std::size_t colour_place(const WeightedColours& colours, const std::uint8_t* pixel) {
    // Packs red, green and blue as one 24-bit key, so (1, 2, 3) becomes 0x010203; the search needs
    // colour_key to order colours the same way.
    const std::uint32_t key = std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
    const auto found = std::lower_bound(colours.colours.begin(), colours.colours.end(), key,
                                        [](const Colour& colour, std::uint32_t k) { return colour_key(colour) < k; });
    // For a colour that is present, the first place not below its key is that colour's own place,
    // which is what index_of_colour is indexed by.
    return static_cast<std::size_t>(found - colours.colours.begin());
}

// Carried error in 256ths of a level; a share of sixteenths times seven
// eighths, so that a run of errors in one direction fades.
std::int64_t share(std::int64_t error, std::int64_t sixteenths) { return error * sixteenths * 7 / 128; }

}  // namespace

// One difference for each distinct colour, not for each pixel, in the order of colours.lab, each
// measured against the entry that index_of_colour assigns it.
std::vector<double> colour_differences_shown(const WeightedColours& colours, const QuantisedPalette& palette) {
    const std::vector<Lab> shown = shown_colours(palette);
    std::vector<double> differences;
    differences.reserve(colours.lab.size());
    for (std::size_t i = 0; i < colours.lab.size(); ++i) {
        differences.push_back(lab_difference(colours.lab[i], shown[palette.index_of_colour[i]]));
    }
    return differences;
}

MappedPixels map_pixels(const std::vector<std::uint8_t>& rgba, const WeightedColours& colours,
                        const QuantisedPalette& palette) {
    MappedPixels mapped;
    const std::size_t pixels = rgba.size() / 4;
    mapped.indices.assign(pixels, 0);
    for (std::size_t p = 0; p < pixels; ++p) {
        const std::uint8_t* pixel = &rgba[p * 4];
        if (pixel[3] < opaque_alpha) continue;
        // Every pixel of one colour gets the same index, so weighting the per-colour differences
        // below gives the same figures as walking the pixels again.
        mapped.indices[p] = static_cast<std::uint8_t>(palette.index_of_colour[colour_place(colours, pixel)]);
    }
    const std::vector<double> differences = colour_differences_shown(colours, palette);
    double total = 0, weight = 0;
    for (std::size_t i = 0; i < differences.size(); ++i) {
        total += colours.weights[i] * differences[i];
        weight += colours.weights[i];
        mapped.largest_difference = std::max(mapped.largest_difference, differences[i]);
    }
    // The weight sum is truncated to a whole number; it equals the opaque pixel count only where
    // the weights are pixel counts.
    mapped.opaque = static_cast<std::size_t>(weight);
    mapped.mean_difference = weight > 0 ? total / weight : 0;
    return mapped;
}

MappedPixels diffuse_pixels(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
                            const WeightedColours& colours, const QuantisedPalette& palette) {
    MappedPixels mapped;
    mapped.indices.assign(std::size_t{width} * height, 0);
    const std::vector<Lab> shown = shown_colours(palette);
    // With entry 0 reserved, the choices leave it out, and first shifts nearest.index back to a
    // palette index: choice 0 becomes index 1.
    const std::size_t first = palette.reserved ? 1 : 0;
    const LabPalette choices = lab_palette(std::vector<Lab>(shown.begin() + static_cast<std::ptrdiff_t>(first), shown.end()));
    std::vector<std::array<std::int32_t, 3>> shown_rgb;
    for (const std::int32_t entry : palette.entries) {
        const Colour colour = decode_entry(entry);
        shown_rgb.push_back({colour.red, colour.green, colour.blue});
    }
    // The nearest palette colour of each colour met: only looked up, so the
    // table's order never shows.
    std::unordered_map<std::uint32_t, std::uint8_t> nearest_of;
    // This row's carried errors and the next row's, one pixel of margin at
    // each end.
    std::vector<std::array<std::int64_t, 3>> here(std::size_t{width} + 2), below(std::size_t{width} + 2);
    double total = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        // After the swap at the end of each row, below holds the finished row's old errors, so it
        // must be cleared before this row adds to it.
        std::fill(below.begin(), below.end(), std::array<std::int64_t, 3>{});
        // Even rows run left to right and odd rows right to left; carry mirrors dx, so a positive
        // dx always means ahead along the row.
        const bool forward = y % 2 == 0;
        for (std::uint32_t step = 0; step < width; ++step) {
            const std::uint32_t x = forward ? step : width - 1 - step;
            const std::size_t p = std::size_t{y} * width + x;
            const std::uint8_t* pixel = &rgba[p * 4];
            if (pixel[3] < opaque_alpha) continue;
            std::array<std::int64_t, 3> wanted{};
            std::array<std::int32_t, 3> level{};
            for (int c = 0; c < 3; ++c) {
                // Works in 256ths of a level. Level 200 with +300 carried gives 51500, and the
                // clamp keeps the sum within 0 to 65280. The level rounds to nearest, so (51500 +
                // 128) / 256 = 201.
                wanted[c] = std::clamp<std::int64_t>(std::int64_t{pixel[c]} * 256 + here[x + 1][c], 0, 255 * 256);
                level[c] = static_cast<std::int32_t>((wanted[c] + 128) / 256);
            }
            // The cache is keyed by the rounded adjusted colour, so each distinct colour the
            // diffusion reaches is searched only once.
            const std::uint32_t key = static_cast<std::uint32_t>(level[0]) << 16 |
                                      static_cast<std::uint32_t>(level[1]) << 8 | static_cast<std::uint32_t>(level[2]);
            auto found = nearest_of.find(key);
            if (found == nearest_of.end()) {
                const Nearest nearest = nearest_colour(choices, lab_colour({level[0], level[1], level[2]}));
                found = nearest_of.emplace(key, static_cast<std::uint8_t>(first + nearest.index)).first;
            }
            const std::uint8_t index = found->second;
            mapped.indices[p] = index;
            // The difference is taken from the pixel's own colour, not the adjusted one, so the
            // figures say how far the shown colour lies from the source.
            const double difference = lab_difference(colours.lab[colour_place(colours, pixel)], shown[index]);
            total += difference;
            mapped.largest_difference = std::max(mapped.largest_difference, difference);
            // Counts pixels here, so the mean below is unweighted per pixel, unlike in map_pixels.
            ++mapped.opaque;
            // Rightwards along the row's direction; a transparent neighbour
            // takes no share.
            const auto carry = [&](std::vector<std::array<std::int64_t, 3>>& row, std::int64_t dx, std::int64_t sixteenths,
                                   std::uint32_t ny) {
                const std::int64_t nx = static_cast<std::int64_t>(x) + (forward ? dx : -dx);
                // ny >= height drops the last row's carries downward, and the margin cells of the
                // rows are never written.
                if (nx < 0 || nx >= static_cast<std::int64_t>(width) || ny >= height) return;
                if (rgba[(std::size_t{ny} * width + static_cast<std::size_t>(nx)) * 4 + 3] < opaque_alpha) return;
                for (int c = 0; c < 3; ++c) {
                    // The error is the wanted value minus the shown value in 256ths: 51500 - 200 *
                    // 256 = 300, and its 7/16 share is 300 * 7 * 7 / 128 = 114 after truncation.
                    // The four shares 7 + 3 + 5 + 1 make 16, so at most seven eighths of the error
                    // is passed on.
                    row[static_cast<std::size_t>(nx) + 1][c] += share(wanted[c] - std::int64_t{shown_rgb[index][c]} * 256, sixteenths);
                }
            };
            carry(here, 1, 7, y);
            carry(below, -1, 3, y + 1);
            carry(below, 0, 5, y + 1);
            carry(below, 1, 1, y + 1);
        }
        std::swap(here, below);
    }
    // No opaque pixel leaves the mean at 0.
    mapped.mean_difference = mapped.opaque > 0 ? total / static_cast<double>(mapped.opaque) : 0;
    return mapped;
}
