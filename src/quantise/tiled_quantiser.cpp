#include "quantise/tiled_quantiser.hpp"

#include <algorithm>
#include <limits>

#include "driver/colour_packing.hpp"
#include "quantise/palette_error.hpp"
#include "quantise/variance_split.hpp"

namespace {

// Rounds of assigning tiles and refitting palettes at most; most images
// settle in fewer.
constexpr std::size_t most_rounds = 10;
// k-means rounds over the tiles' mean colours for the first grouping.
constexpr std::size_t seeding_rounds = 8;

// Entries in the order quantise_colours gives them: the reserved one first,
// then by luma, equal lumas by entry.
QuantisedPalette ordered_palette(std::vector<std::int32_t> entries, std::optional<std::int32_t> reserved_entry) {
    std::sort(entries.begin(), entries.end(),
              [](std::int32_t x, std::int32_t y) { return (x >> 8) < (y >> 8) || ((x >> 8) == (y >> 8) && x < y); });
    QuantisedPalette palette;
    palette.reserved = reserved_entry.has_value();
    if (palette.reserved) palette.entries.push_back(*reserved_entry);
    palette.entries.insert(palette.entries.end(), entries.begin(), entries.end());
    return palette;
}

// The palette's colours besides the reserved one, ready for searches.
LabPalette shown_palette(const QuantisedPalette& palette) {
    std::vector<Colour> shown;
    for (std::size_t i = palette.reserved ? 1 : 0; i < palette.entries.size(); ++i) {
        shown.push_back(decode_entry(palette.entries[i]));
    }
    return lab_palette(lab_colours(shown));
}

// The colours of a group of tiles, their pixels counted together.
WeightedColours group_colours(const TiledImage& tiles, const std::vector<std::size_t>& group) {
    std::vector<Colour> colours;
    std::vector<double> weights;
    for (const std::size_t t : group) {
        colours.insert(colours.end(), tiles.colours[t].colours.begin(), tiles.colours[t].colours.end());
        weights.insert(weights.end(), tiles.colours[t].weights.begin(), tiles.colours[t].weights.end());
    }
    return weighted_colours(colours, weights);
}

// The first grouping: the tiles' mean colours split by variance and refined
// by k-means, each tile with the centre nearest its mean.
std::vector<std::vector<std::size_t>> seed_groups(const TiledImage& tiles, const std::vector<std::size_t>& opaque,
                                                  std::size_t count) {
    WeightedColours means;
    for (const std::size_t t : opaque) {
        const WeightedColours& own = tiles.colours[t];
        double weight = 0, l = 0, a = 0, b = 0;
        for (std::size_t i = 0; i < own.lab.size(); ++i) {
            weight += own.weights[i];
            l += own.weights[i] * own.lab[i].lightness;
            a += own.weights[i] * own.lab[i].a;
            b += own.weights[i] * own.lab[i].b;
        }
        means.lab.push_back({l / weight, a / weight, b / weight});
        means.weights.push_back(weight);
    }
    const std::vector<Lab> centres = weighted_kmeans(means, variance_split(means, count), seeding_rounds);
    std::vector<std::vector<std::size_t>> groups(centres.size());
    for (std::size_t k = 0; k < opaque.size(); ++k) {
        std::size_t nearest = 0;
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t c = 0; c < centres.size(); ++c) {
            const double l = means.lab[k].lightness - centres[c].lightness, a = means.lab[k].a - centres[c].a,
                         b = means.lab[k].b - centres[c].b;
            const double distance = l * l + a * a + b * b;
            if (distance < least) {
                least = distance;
                nearest = c;
            }
        }
        groups[nearest].push_back(opaque[k]);
    }
    return groups;
}

struct Assignment {
    std::vector<QuantisedPalette> palettes;
    std::vector<std::size_t> palette_of_tile;
    double error = std::numeric_limits<double>::infinity();
};

// The lossless packing, when the tiles' nearest entries fit.
std::optional<TiledPalettes> packed_palettes(const TiledImage& tiles, const WeightedColours& image_colours,
                                             std::size_t palettes, std::size_t colours,
                                             std::optional<std::int32_t> reserved_entry) {
    const std::size_t capacity = reserved_entry ? colours - 1 : colours;
    const std::vector<ColourSet> sets =
        tile_colour_sets(tiles, image_colours, nearest_reachable_entries(image_colours));
    SetPacking packing = pack_colour_sets(sets, capacity);
    if (packing.palette_of.empty() || packing.palettes.size() > palettes) return std::nullopt;
    // An image with no opaque pixel still has a palette: colour 0.
    if (packing.palettes.empty()) packing.palettes.emplace_back();
    TiledPalettes result;
    result.lossless = true;
    for (const ColourSet& set : packing.palettes) result.palettes.push_back(ordered_palette(set, reserved_entry));
    result.palette_of_tile = packing.palette_of;
    return result;
}

}  // namespace

QuantisedPalette tile_palette(const QuantisedPalette& palette, const WeightedColours& tile_colours) {
    QuantisedPalette mapped = palette;
    mapped.index_of_colour.clear();
    if (tile_colours.lab.empty()) return mapped;
    const std::size_t first = palette.reserved ? 1 : 0;
    for (const Nearest& nearest : nearest_colours(shown_palette(palette), tile_colours)) {
        mapped.index_of_colour.push_back(first + nearest.index);
    }
    return mapped;
}

TiledPalettes quantise_tiles(const TiledImage& tiles, const WeightedColours& image_colours, std::size_t palettes,
                             std::size_t colours, std::optional<std::int32_t> reserved_entry) {
    if (std::optional<TiledPalettes> packed =
            packed_palettes(tiles, image_colours, palettes, colours, reserved_entry)) {
        return *packed;
    }
    const std::size_t count = tiles.colours.size();
    std::vector<std::size_t> opaque;
    for (std::size_t t = 0; t < count; ++t) {
        if (!tiles.colours[t].lab.empty()) opaque.push_back(t);
    }

    // One palette for every tile is one of the answers, and the bar.
    Assignment best;
    best.palettes.push_back(quantise_colours(image_colours, colours, reserved_entry));
    best.palettes.back().index_of_colour.clear();
    best.palette_of_tile.assign(count, 0);
    best.error = palette_error(shown_palette(best.palettes.back()), image_colours);

    std::vector<std::vector<std::size_t>> groups = seed_groups(tiles, opaque, std::min(palettes, opaque.size()));
    std::vector<std::size_t> previous;
    for (std::size_t round = 0; round < most_rounds; ++round) {
        std::vector<QuantisedPalette> fitted;
        std::vector<LabPalette> shown;
        for (const std::vector<std::size_t>& group : groups) {
            if (group.empty()) continue;
            fitted.push_back(quantise_colours(group_colours(tiles, group), colours, reserved_entry));
            fitted.back().index_of_colour.clear();
            shown.push_back(shown_palette(fitted.back()));
        }
        // Each tile to the palette that shows it best, the first of equals;
        // errors[t][p] kept to see which palettes a tile could leave freely.
        std::vector<std::vector<double>> errors(count);
        std::vector<std::size_t> chosen(count, 0);
        double total = 0;
        for (const std::size_t t : opaque) {
            for (const LabPalette& palette : shown) errors[t].push_back(palette_error(palette, tiles.colours[t]));
            chosen[t] = static_cast<std::size_t>(std::min_element(errors[t].begin(), errors[t].end()) - errors[t].begin());
            total += errors[t][chosen[t]];
        }
        if (total < best.error) best = {fitted, chosen, total};

        // A palette whose tiles would all lose nothing elsewhere (flat tiles
        // whose colour another palette holds) is wasted: its tiles move, and
        // it is given afresh to the tile shown worst, as is a palette that
        // no tile chose.
        std::vector<std::vector<std::size_t>> next(fitted.size());
        for (const std::size_t t : opaque) next[chosen[t]].push_back(t);
        for (std::size_t p = 0; p < next.size(); ++p) {
            std::vector<std::size_t> elsewhere;
            for (const std::size_t t : next[p]) {
                std::size_t other = p;
                for (std::size_t q = 0; q < shown.size() && other == p; ++q) {
                    if (q != p && errors[t][q] == errors[t][p] && !next[q].empty()) other = q;
                }
                if (other == p) break;
                elsewhere.push_back(other);
            }
            if (!next[p].empty() && elsewhere.size() < next[p].size()) continue;
            for (std::size_t k = 0; k < elsewhere.size(); ++k) next[elsewhere[k]].push_back(next[p][k]);
            next[p].clear();
        }
        bool freed = false;
        for (std::size_t p = 0; p < next.size(); ++p) {
            if (!next[p].empty()) continue;
            freed = true;
            // The tile that costs most where it is, from a palette that
            // keeps others; the first of equals.
            std::size_t worst = count;
            for (const std::size_t t : opaque) {
                if (errors[t][chosen[t]] == 0) continue;
                std::size_t home = 0;
                while (std::find(next[home].begin(), next[home].end(), t) == next[home].end()) ++home;
                if (next[home].size() < 2) continue;
                if (worst == count || errors[t][chosen[t]] > errors[worst][chosen[worst]]) worst = t;
            }
            if (worst == count) continue;
            for (std::vector<std::size_t>& group : next) group.erase(std::remove(group.begin(), group.end(), worst), group.end());
            next[p].push_back(worst);
        }
        if (!freed && chosen == previous) break;
        previous = chosen;
        for (std::vector<std::size_t>& group : next) std::sort(group.begin(), group.end());
        groups = std::move(next);
    }

    TiledPalettes result;
    result.palettes = std::move(best.palettes);
    result.palette_of_tile = std::move(best.palette_of_tile);
    return result;
}
