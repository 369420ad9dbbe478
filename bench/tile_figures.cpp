// The tiled quantiser's figures beside what bench/quantise_figures gives:
// the art cut to whole 8 x 8 tiles, the floor, and the plain tile-clustering
// baseline (B3 of docs/performance.md) that bench/tiles.sh runs.
//   tile_figures crop SOURCE.png OUT.png MAX_WIDTH MAX_HEIGHT
//       the centre of the image, at most MAX_WIDTH x MAX_HEIGHT, cut down to
//       whole tiles; prints "WIDTH HEIGHT"
//   tile_figures floor SOURCE.png
//       the mean CIEDE2000 between each opaque pixel and its nearest
//       reachable colour: what no palette can beat; prints "MEAN"
//   tile_figures cluster SOURCE.png P STEM
//       groups the tiles that have opaque pixels into at most P clusters by
//       their mean CIELAB colour (k-means) and writes each cluster's tiles,
//       stacked in a column 8 pixels wide, as STEM-K.png; prints how many
//   tile_figures assign SOURCE.png PALETTE.png...
//       each tile on the palette that shows its opaque pixels with the least
//       summed CIEDE2000 (a palette being the colours its indexed PNG's
//       opaque pixels show); prints the mean over the opaque pixels, "MEAN"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fit/colour_difference.hpp"
#include "fit/reachable_entries.hpp"
#include "preview/png_image.hpp"
#include "quantise/palette_error.hpp"
#include "quantise/tile_sets.hpp"
#include "quantise/weighted_colours.hpp"

namespace {

constexpr std::uint32_t tile_side = 8;

std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

Image read_image(const std::string& path) {
    const DecodedImage decoded = decode_png(file_bytes(path), ImageLimits{});
    if (!decoded.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), decoded.error.c_str());
        std::exit(1);
    }
    return decoded.image;
}

TiledImage read_tiles(const std::string& path) {
    const Image image = read_image(path);
    if (!whole_tiles(image.width, image.height, tile_side, tile_side)) {
        std::fprintf(stderr, "%s: not a whole number of 8 x 8 tiles\n", path.c_str());
        std::exit(1);
    }
    return cut_tiles(image.rgba, image.width, image.height, tile_side, tile_side);
}

bool opaque(const std::vector<std::uint8_t>& rgba, std::size_t pixel) { return rgba[pixel * 4 + 3] >= opaque_alpha; }

Lab pixel_lab(const std::vector<std::uint8_t>& rgba, std::size_t pixel) {
    return lab_colour({rgba[pixel * 4], rgba[pixel * 4 + 1], rgba[pixel * 4 + 2]});
}

int crop(const std::string& source_path, const std::string& out_path, std::uint32_t most_width,
         std::uint32_t most_height) {
    const Image source = read_image(source_path);
    Image cut;
    cut.width = std::min(source.width, most_width) / tile_side * tile_side;
    cut.height = std::min(source.height, most_height) / tile_side * tile_side;
    if (cut.width == 0 || cut.height == 0) {
        std::fprintf(stderr, "%s: smaller than one tile\n", source_path.c_str());
        return 1;
    }
    const std::uint32_t left = (source.width - cut.width) / 2;
    const std::uint32_t top = (source.height - cut.height) / 2;
    for (std::uint32_t y = 0; y < cut.height; ++y) {
        const auto row = source.rgba.begin() + (static_cast<std::ptrdiff_t>(top + y) * source.width + left) * 4;
        cut.rgba.insert(cut.rgba.end(), row, row + static_cast<std::ptrdiff_t>(cut.width) * 4);
    }
    const std::uint32_t width = cut.width;
    const std::uint32_t height = cut.height;
    if (!write_file(out_path, encode_png(std::move(cut)))) return 1;
    std::printf("%u %u\n", width, height);
    return 0;
}

int floor_figure(const std::string& source_path) {
    const Image source = read_image(source_path);
    std::vector<Colour> shown;
    for (const ReachableEntry& entry : reachable_entries()) shown.push_back(decode_entry(entry.entry));
    const LabPalette reachable = lab_palette(lab_colours(shown));
    const WeightedColours colours = colours_of_pixels(source.rgba);
    double total = 0;
    for (std::size_t k = 0; k < colours.lab.size(); ++k) {
        total += colours.weights[k] * nearest_colour(reachable, colours.lab[k]).difference;
    }
    const double pixels = total_weight(colours);
    std::printf("%.4f\n", pixels > 0 ? total / pixels : 0.0);
    return 0;
}

double squared_distance(const Lab& first, const Lab& second) {
    const double dl = first.lightness - second.lightness;
    const double da = first.a - second.a;
    const double db = first.b - second.b;
    return dl * dl + da * da + db * db;
}

int cluster(const std::string& source_path, std::size_t palettes, const std::string& stem) {
    const TiledImage tiles = read_tiles(source_path);
    // Each tile's mean CIELAB colour over its opaque pixels; tiles with none
    // take no palette.
    std::vector<std::size_t> members;
    std::vector<Lab> means;
    for (std::size_t t = 0; t < tiles.rgba.size(); ++t) {
        Lab sum{0, 0, 0};
        std::size_t count = 0;
        for (std::size_t p = 0; p < tiles.rgba[t].size() / 4; ++p) {
            if (!opaque(tiles.rgba[t], p)) continue;
            const Lab lab = pixel_lab(tiles.rgba[t], p);
            sum.lightness += lab.lightness;
            sum.a += lab.a;
            sum.b += lab.b;
            ++count;
        }
        if (count == 0) continue;
        const double n = static_cast<double>(count);
        members.push_back(t);
        means.push_back({sum.lightness / n, sum.a / n, sum.b / n});
    }
    // Seeds: the tiles at evenly spaced ranks of lightness (ties by tile).
    std::vector<std::size_t> by_lightness(means.size());
    for (std::size_t k = 0; k < means.size(); ++k) by_lightness[k] = k;
    std::sort(by_lightness.begin(), by_lightness.end(), [&](std::size_t x, std::size_t y) {
        return means[x].lightness != means[y].lightness ? means[x].lightness < means[y].lightness : x < y;
    });
    const std::size_t count = std::min(palettes, means.size());
    std::vector<Lab> centres;
    for (std::size_t k = 0; k < count; ++k) centres.push_back(means[by_lightness[(2 * k + 1) * means.size() / (2 * count)]]);
    std::vector<std::size_t> group(means.size(), 0);
    for (int round = 0; round < 50; ++round) {
        bool moved = round == 0;
        for (std::size_t k = 0; k < means.size(); ++k) {
            std::size_t best = 0;
            for (std::size_t c = 1; c < centres.size(); ++c) {
                if (squared_distance(means[k], centres[c]) < squared_distance(means[k], centres[best])) best = c;
            }
            if (best != group[k]) moved = true;
            group[k] = best;
        }
        if (!moved) break;
        for (std::size_t c = 0; c < centres.size(); ++c) {
            Lab sum{0, 0, 0};
            double n = 0;
            for (std::size_t k = 0; k < means.size(); ++k) {
                if (group[k] != c) continue;
                sum.lightness += means[k].lightness;
                sum.a += means[k].a;
                sum.b += means[k].b;
                n += 1;
            }
            // An empty cluster keeps its centre and stays empty.
            if (n > 0) centres[c] = {sum.lightness / n, sum.a / n, sum.b / n};
        }
    }
    std::size_t written = 0;
    for (std::size_t c = 0; c < centres.size(); ++c) {
        Image strip;
        strip.width = tile_side;
        for (std::size_t k = 0; k < means.size(); ++k) {
            if (group[k] != c) continue;
            const std::vector<std::uint8_t>& rgba = tiles.rgba[members[k]];
            strip.rgba.insert(strip.rgba.end(), rgba.begin(), rgba.end());
            strip.height += tile_side;
        }
        if (strip.height == 0) continue;
        if (!write_file(stem + "-" + std::to_string(written) + ".png", encode_png(std::move(strip)))) return 1;
        ++written;
    }
    std::printf("%zu\n", written);
    return 0;
}

// The colours an indexed PNG's opaque pixels show: each used index's PLTE
// colour as the hardware shows its entry.
LabPalette shown_palette(const std::string& path) {
    const std::string bytes = file_bytes(path);
    const DecodedIndices indexed = decode_png_indices(bytes, ImageLimits{});
    const Image pixels = read_image(path);
    if (!indexed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), indexed.error.c_str());
        std::exit(1);
    }
    std::vector<bool> used(256, false);
    std::vector<Colour> shown(256);
    for (std::size_t p = 0; p < indexed.image.indices.size(); ++p) {
        if (!opaque(pixels.rgba, p)) continue;
        const std::uint8_t* pixel = &pixels.rgba[p * 4];
        used[indexed.image.indices[p]] = true;
        shown[indexed.image.indices[p]] = decode_entry(pack_colour(pixel[0], pixel[1], pixel[2]));
    }
    std::vector<Colour> colours;
    for (std::size_t i = 0; i < 256; ++i) {
        if (used[i]) colours.push_back(shown[i]);
    }
    return lab_palette(lab_colours(colours));
}

int assign(const std::string& source_path, const std::vector<std::string>& palette_paths) {
    const TiledImage tiles = read_tiles(source_path);
    std::vector<LabPalette> palettes;
    for (const std::string& path : palette_paths) {
        LabPalette palette = shown_palette(path);
        if (!palette.lab.empty()) palettes.push_back(std::move(palette));
    }
    double total = 0;
    double pixels = 0;
    for (std::size_t t = 0; t < tiles.rgba.size(); ++t) {
        std::vector<Lab> lab;
        for (std::size_t p = 0; p < tiles.rgba[t].size() / 4; ++p) {
            if (opaque(tiles.rgba[t], p)) lab.push_back(pixel_lab(tiles.rgba[t], p));
        }
        if (lab.empty()) continue;
        if (palettes.empty()) {
            std::fputs("no palette shows an opaque colour\n", stderr);
            return 1;
        }
        double best = 0;
        for (std::size_t c = 0; c < palettes.size(); ++c) {
            double sum = 0;
            for (const Lab& colour : lab) sum += nearest_colour(palettes[c], colour).difference;
            if (c == 0 || sum < best) best = sum;
        }
        total += best;
        pixels += static_cast<double>(lab.size());
    }
    std::printf("%.4f\n", pixels > 0 ? total / pixels : 0.0);
    return 0;
}

int usage() {
    std::fputs("usage: tile_figures crop SOURCE.png OUT.png MAX_WIDTH MAX_HEIGHT\n"
               "       tile_figures floor SOURCE.png\n"
               "       tile_figures cluster SOURCE.png P STEM\n"
               "       tile_figures assign SOURCE.png PALETTE.png...\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "crop") {
        return crop(args[1], args[2], static_cast<std::uint32_t>(std::stoul(args[3])),
                    static_cast<std::uint32_t>(std::stoul(args[4])));
    }
    if (args.size() == 2 && args[0] == "floor") return floor_figure(args[1]);
    if (args.size() == 4 && args[0] == "cluster") return cluster(args[1], std::stoul(args[2]), args[3]);
    if (args.size() >= 3 && args[0] == "assign") return assign(args[1], {args.begin() + 2, args.end()});
    return usage();
}
