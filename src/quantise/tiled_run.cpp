/*
 * Turns a PNG into a tiled, indexed PNG. The image is cut into tiles, quantise_tiles picks
 * palettes for them, and each tile is mapped through its own palette. Each index is 16 times the
 * palette's number plus the entry. written_colours lays the palettes out as one table of 256 in
 * blocks of the same size, so the index arithmetic and the table must agree on block. The report
 * line and, with keep_pixels, the before and after images come from the same per-tile results.
 */
#include "quantise/tiled_run.hpp"

#include <algorithm>

#include "fit/reachable_entries.hpp"
#include "preview/png_image.hpp"
#include "preview/report.hpp"
#include "quantise/indexed_png.hpp"
#include "quantise/pixel_mapping.hpp"
#include "quantise/quantise_run.hpp"
#include "quantise/tiled_quantiser.hpp"

namespace {

// Also the number of blocks: 16 blocks of 16 fill the 256 entries.
constexpr std::size_t block = 16;  // colours a palette's block spans in the 256

// The written palette of 256: each palette's colours in its block, the
// block filled up with copies of its last colour; blocks past the used
// palettes repeat the last used block, so that every colour is one an entry
// shows and colour 0, when reserved, starts every block.
std::vector<Colour> written_colours(const std::vector<QuantisedPalette>& palettes) {
    // Each palette's block is padded to 16 before the next palette starts, so palette p's entry e
    // lands at 16p + e, as the indices expect.
    std::vector<Colour> colours;
    for (const QuantisedPalette& palette : palettes) {
        const std::size_t start = colours.size();
        for (const std::int32_t entry : palette.entries) colours.push_back(reachable_colour(entry));
        // An empty palette still gets one colour, so back() below has something to copy.
        if (colours.size() == start) colours.push_back(reachable_colour(pack_colour(0, 0, 0)));
        while (colours.size() < start + block) colours.push_back(colours.back());
    }
    // Start of the last used block. For example, three palettes fill 48 entries, so last is 32,
    // and entries 32 to 47 are appended thirteen times to reach 256.
    const std::size_t last = colours.size() - block;
    while (colours.size() < block * block) colours.insert(colours.end(), colours.begin() + static_cast<std::ptrdiff_t>(last),
                                                           colours.begin() + static_cast<std::ptrdiff_t>(last + block));
    return colours;
}

}  // namespace

std::string tiled_summary(const std::string& input, std::size_t pixels, std::size_t distinct, std::size_t tiles,
                          std::size_t palettes, std::size_t colours, double mean, double largest, bool lossless) {
    std::string line = printable_name(input) + ": " + std::to_string(pixels) +
                       (pixels == 1 ? " opaque pixel, " : " opaque pixels, ") + std::to_string(distinct) +
                       (distinct == 1 ? " distinct colour" : " distinct colours");
    const std::string grid = std::to_string(palettes) + (palettes == 1 ? " palette of " : " palettes of ") +
                             std::to_string(colours);
    if (lossless) line += ", " + std::to_string(tiles) + " tiles' colour sets in " + grid;
    else line += " quantised to " + grid + " for " + std::to_string(tiles) + " tiles";
    line += ", dE00 mean " + format_difference(mean) + ", largest " + format_difference(largest);
    if (lossless) line += ", each at its nearest reachable colour";
    return line + "\n";
}

InputPreview quantise_tiled_image(const std::string& input, const std::string& bytes, const PreviewSettings& settings) {
    InputPreview result;
    result.kind = InputKind::image;
    DecodedImage decoded = decode_png(bytes, settings.limits);
    if (!decoded.error.empty()) {
        result.error = decoded.error;
        return result;
    }
    const Image& image = decoded.image;
    const QuantiseOptions& options = settings.quantise;
    const auto tile_width = static_cast<std::uint32_t>(options.tile_width);
    const auto tile_height = static_cast<std::uint32_t>(options.tile_height);
    if (!whole_tiles(image.width, image.height, tile_width, tile_height)) {
        result.error = std::to_string(image.width) + " x " + std::to_string(image.height) +
                       " pixels is not a whole number of " + std::to_string(tile_width) + " x " +
                       std::to_string(tile_height) + " tiles";
        return result;
    }
    const TiledImage tiles = cut_tiles(image.rgba, image.width, image.height, tile_width, tile_height);
    const WeightedColours colours = colours_of_pixels(image.rgba);
    bool transparent = false;
    // Alpha is every fourth byte from offset 3. The scan stops at the first pixel below
    // opaque_alpha, and the result goes with the options to reserved_entry.
    for (std::size_t at = 3; at < image.rgba.size() && !transparent; at += 4) transparent = image.rgba[at] < opaque_alpha;
    const TiledPalettes tiled =
        quantise_tiles(tiles, colours, static_cast<std::size_t>(options.palettes),
                       static_cast<std::size_t>(options.colours), reserved_entry(options, transparent));

    // Each tile mapped on its own, so that diffused error stays inside it:
    // across a tile's edge the next palette may lack the colours that would
    // take it up.
    std::vector<std::uint8_t> indices(std::size_t{image.width} * image.height, 0);
    std::size_t opaque = 0;
    double total = 0, largest = 0;
    for (std::size_t t = 0; t < tiles.rgba.size(); ++t) {
        const std::size_t p = tiled.palette_of_tile[t];
        const WeightedColours& own = tiles.colours[t];
        // tile_palette sets index_of_colour only for this tile's own colours, each mapped to its
        // nearest non-reserved colour in the shared palette.
        const QuantisedPalette palette = tile_palette(tiled.palettes[p], own);
        // Diffusion is skipped when lossless: every pixel already has its nearest reachable
        // colour, so there is no error to spread.
        const MappedPixels mapped = options.dither && !tiled.lossless
                                        ? diffuse_pixels(tiles.rgba[t], tile_width, tile_height, own, palette)
                                        : map_pixels(tiles.rgba[t], own, palette);
        for (std::size_t at = 0; at < mapped.indices.size(); ++at) {
            // The tile's entry is offset into its palette's block; palette 2, entry 5 gives index
            // 37. image_pixel turns the tile's pixel number into its place in the image.
            indices[image_pixel(tiles, t, at)] = static_cast<std::uint8_t>(block * p + mapped.indices[at]);
        }
        opaque += mapped.opaque;
        // Each tile's mean is weighted back into a sum by its opaque pixels, so the final mean is
        // per pixel. A tile of 10 pixels at 1.0 and one of 30 at 3.0 give 100 / 40 = 2.5.
        total += mapped.mean_difference * static_cast<double>(mapped.opaque);
        largest = std::max(largest, mapped.largest_difference);
    }

    const std::vector<Colour> written = written_colours(tiled.palettes);
    add_quantised_palette(input, written, settings, result);
    // Every block's colour 0 is the reserved one, and transparent.
    std::vector<std::uint8_t> alphas;
    if (transparent) {
        // The 241 alphas reach entry 240, the start of the last block. Entries 0, 16, ..., 240 are
        // transparent and the rest opaque; entries past the list's end count as opaque, as in a
        // PNG tRNS chunk.
        alphas.assign(block * (block - 1) + 1, 255);
        for (std::size_t p = 0; p < block; ++p) alphas[block * p] = 0;
    }
    std::string png = encode_indexed_png(image.width, image.height, indices, written, alphas, result.error);
    if (!result.error.empty()) {
        result.error = "cannot encode the quantised image: " + result.error;
        // Any outputs already added are dropped, so an error comes back with no files.
        result.outputs.clear();
        return result;
    }
    result.outputs.push_back({output_path(input, settings.output_directory, ".quantised.png"), std::move(png)});
    // distinct counts the whole image's opaque colours, not a tile's. With no opaque pixels the
    // mean is reported as 0.
    result.report += tiled_summary(input, opaque, colours.colours.size(), tiles.rgba.size(), tiled.palettes.size(),
                                   static_cast<std::size_t>(options.colours),
                                   opaque > 0 ? total / static_cast<double>(opaque) : 0, largest, tiled.lossless);
    if (settings.keep_pixels) {
        result.tile_width = tile_width;
        result.tile_height = tile_height;
        for (const std::size_t p : tiled.palette_of_tile) result.tile_palettes.push_back(static_cast<std::uint8_t>(p));
        result.before = image;
        result.after.width = image.width;
        result.after.height = image.height;
        result.after.rgba.resize(image.rgba.size());
        for (std::size_t p = 0; p < indices.size(); ++p) {
            // The after image is rebuilt from the indices: index / 16 picks the palette and index
            // % 16 its entry. Alpha comes from the source pixel's opacity.
            const QuantisedPalette& palette = tiled.palettes[indices[p] / block];
            const Colour shown = decode_entry(palette.entries[indices[p] % block]);
            result.after.rgba[p * 4] = static_cast<std::uint8_t>(shown.red);
            result.after.rgba[p * 4 + 1] = static_cast<std::uint8_t>(shown.green);
            result.after.rgba[p * 4 + 2] = static_cast<std::uint8_t>(shown.blue);
            result.after.rgba[p * 4 + 3] = image.rgba[p * 4 + 3] < opaque_alpha ? 0 : 255;
        }
    }
    return result;
}
