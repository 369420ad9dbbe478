/*
 * Builds WeightedColours in three ways: from an RGBA image's opaque pixels, from a palette, and
 * from given colours with weights. Each ends in ascending colour_key order with its CIELAB colours
 * from lab_colours. Colours are handled as 24-bit keys with red highest, so sorting the keys sorts
 * the colours.
 */
#include "quantise/weighted_colours.hpp"

#include <algorithm>
#include <cstddef>

namespace {

Colour colour_of_key(std::uint32_t key) {
    // Undoes colour_key for keys below 2^24; red needs no mask because no bit above 23 is set.
    return {static_cast<std::int32_t>(key >> 16), static_cast<std::int32_t>(key >> 8 & 0xFF),
            static_cast<std::int32_t>(key & 0xFF)};
}

// Above this many pixels a count for every RGB colour (64 MiB) is cheaper
// than sorting the pixels; both give the same list.
constexpr std::size_t counting_pixels = std::size_t{1} << 21;

WeightedColours from_keys(std::vector<std::uint32_t>& keys) {
    WeightedColours result;
    // Sorting brings equal keys together, and each run becomes one colour weighted by its length.
    // For example, keys 5, 3, 5 give 3 with weight 1 and 5 with weight 2.
    std::sort(keys.begin(), keys.end());
    for (std::size_t at = 0; at < keys.size();) {
        std::size_t end = at;
        while (end < keys.size() && keys[end] == keys[at]) ++end;
        result.colours.push_back(colour_of_key(keys[at]));
        result.weights.push_back(static_cast<double>(end - at));
        at = end;
    }
    return result;
}

}  // namespace

WeightedColours colours_of_pixels(const std::vector<std::uint8_t>& rgba) {
    const std::size_t pixels = rgba.size() / 4;
    WeightedColours result;
    // Above 2^21 (2,097,152) pixels, a table of 2^24 counts is used instead. Scanning it in key
    // order yields the same ascending list that sorting would.
    if (pixels > counting_pixels) {
        std::vector<std::uint32_t> counts(std::size_t{1} << 24, 0);
        for (std::size_t p = 0; p < pixels; ++p) {
            const std::uint8_t* pixel = &rgba[p * 4];
            if (pixel[3] < opaque_alpha) continue;
            ++counts[std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2]];
        }
        for (std::uint32_t key = 0; key < counts.size(); ++key) {
            if (counts[key] == 0) continue;
            result.colours.push_back(colour_of_key(key));
            result.weights.push_back(counts[key]);
        }
    } else {
        std::vector<std::uint32_t> keys;
        keys.reserve(pixels);
        for (std::size_t p = 0; p < pixels; ++p) {
            const std::uint8_t* pixel = &rgba[p * 4];
            // Pixels with alpha below opaque_alpha add no key and no weight.
            if (pixel[3] >= opaque_alpha) keys.push_back(std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2]);
        }
        result = from_keys(keys);
    }
    result.lab = lab_colours(result.colours);
    return result;
}

WeightedColours colours_of_palette(const std::vector<Colour>& palette) {
    std::vector<std::uint32_t> keys;
    for (const Colour& colour : palette) {
        keys.push_back(colour_key({std::clamp(colour.red, 0, 255), std::clamp(colour.green, 0, 255),
                                   std::clamp(colour.blue, 0, 255)}));
    }
    std::sort(keys.begin(), keys.end());
    // Duplicates are removed before from_keys, so each distinct colour gets weight 1 however often
    // the palette repeats it.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    WeightedColours result = from_keys(keys);
    result.lab = lab_colours(result.colours);
    return result;
}

WeightedColours weighted_colours(const std::vector<Colour>& colours, const std::vector<double>& weights) {
    std::vector<std::size_t> order(colours.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        // Equal keys are ordered by index, so a repeated colour's weights are added in their given
        // order and give the same sum every run.
        return colour_key(colours[x]) < colour_key(colours[y]) || (colour_key(colours[x]) == colour_key(colours[y]) && x < y);
    });
    WeightedColours result;
    for (const std::size_t i : order) {
        // A repeated colour keeps its first occurrence's values and adds its weight to that entry.
        if (!result.colours.empty() && colour_key(result.colours.back()) == colour_key(colours[i])) {
            result.weights.back() += weights[i];
            continue;
        }
        result.colours.push_back(colours[i]);
        result.weights.push_back(weights[i]);
    }
    result.lab = lab_colours(result.colours);
    return result;
}

double total_weight(const WeightedColours& colours) {
    double total = 0;
    for (const double weight : colours.weights) total += weight;
    return total;
}
