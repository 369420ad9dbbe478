#include "quantise/tiled_quantiser.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "driver/colour_packing.hpp"
#include "quantise/lattice_refit.hpp"
#include "quantise/palette_error.hpp"
#include "quantise/variance_split.hpp"

namespace {

// Rounds of assigning tiles and refitting palettes at most; most images
// settle in fewer, and after the first few a round gains a fraction of a
// percent. Two rounds in a row that lower the error by less than
// least_gain end it.
constexpr std::size_t most_rounds = 10;
constexpr double least_gain = 1e-3;
// Palettes whose exact error a tile is given, the nearest by a screen in
// plain CIELAB distance: CIEDE2000 for every palette is most of the time of
// a round, and the screen's order seldom misses the best past the third.
constexpr std::size_t exactly_compared = 3;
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

// The weighted CIELAB distance from each colour to its nearest palette
// colour: a cheap stand-in for palette_error when ranking palettes.
double screened_error(const std::vector<Lab>& palette, const WeightedColours& colours) {
    double total = 0;
    for (std::size_t i = 0; i < colours.lab.size(); ++i) {
        double least = std::numeric_limits<double>::infinity();
        for (const Lab& colour : palette) {
            const double l = colours.lab[i].lightness - colour.lightness, a = colours.lab[i].a - colour.a,
                         b = colours.lab[i].b - colour.b;
            least = std::min(least, l * l + a * a + b * b);
        }
        total += colours.weights[i] * std::sqrt(least);
    }
    return total;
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
    const std::optional<std::vector<ColourSet>> sets =
        tile_colour_sets(tiles, image_colours, capacity, palettes * capacity);
    if (!sets) return std::nullopt;
    SetPacking packing = pack_colour_sets(*sets, capacity, palettes);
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
    // Each group's palette from the round before, where it kept most of its
    // tiles: refitted from where it stands, which takes a fraction of the
    // time of a palette made afresh.
    std::vector<std::optional<QuantisedPalette>> standing(groups.size());
    EntryPool& pool = quantiser_pool();
    std::vector<std::size_t> place_of_entry(std::size_t{1} << 16, pool.entries.size());
    for (std::size_t place = 0; place < pool.entries.size(); ++place) {
        place_of_entry[static_cast<std::size_t>(pool.entries[place])] = place;
    }
    const std::size_t slots = reserved_entry ? colours - 1 : colours;
    std::vector<std::size_t> previous;
    // Each group's palette as last made: a group that kept its tiles keeps
    // its palette without a refit.
    std::vector<std::pair<std::vector<std::size_t>, QuantisedPalette>> made;
    std::size_t idle_rounds = 0;
    for (std::size_t round = 0; round < most_rounds; ++round) {
        std::vector<QuantisedPalette> fitted;
        std::vector<LabPalette> shown;
        std::vector<std::pair<std::vector<std::size_t>, QuantisedPalette>> now_made;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const std::vector<std::size_t>& group = groups[g];
            if (group.empty()) continue;
            const auto before = std::find_if(made.begin(), made.end(), [&](const auto& m) { return m.first == group; });
            const std::size_t first = reserved_entry ? 1 : 0;
            if (before != made.end()) {
                fitted.push_back(before->second);
            } else if (standing[g] && standing[g]->entries.size() == first + slots) {
                std::vector<std::size_t> places;
                for (std::size_t i = first; i < standing[g]->entries.size(); ++i) {
                    places.push_back(place_of_entry[static_cast<std::size_t>(standing[g]->entries[i])]);
                }
                std::vector<std::int32_t> entries;
                for (const std::size_t place : refit_palette(pool, group_colours(tiles, group), places)) {
                    entries.push_back(pool.entries[place]);
                }
                fitted.push_back(ordered_palette(entries, reserved_entry));
            } else {
                fitted.push_back(quantise_colours(group_colours(tiles, group), colours, reserved_entry));
                fitted.back().index_of_colour.clear();
            }
            now_made.push_back({group, fitted.back()});
            shown.push_back(shown_palette(fitted.back()));
        }
        made = std::move(now_made);
        // Each tile to the palette that shows it best, the first of equals,
        // among the few that the screen ranks first; errors[t][p] kept (the
        // others' as infinite) to see which palettes a tile could leave
        // freely.
        std::vector<std::vector<double>> errors(count);
        std::vector<std::size_t> chosen(count, 0);
        double total = 0;
        for (const std::size_t t : opaque) {
            std::vector<std::pair<double, std::size_t>> screened;
            for (std::size_t p = 0; p < shown.size(); ++p) {
                screened.push_back({screened_error(shown[p].lab, tiles.colours[t]), p});
            }
            std::sort(screened.begin(), screened.end());
            errors[t].assign(shown.size(), std::numeric_limits<double>::infinity());
            for (std::size_t k = 0; k < screened.size() && k < exactly_compared; ++k) {
                const std::size_t p = screened[k].second;
                errors[t][p] = palette_error(shown[p], tiles.colours[t]);
            }
            chosen[t] = static_cast<std::size_t>(std::min_element(errors[t].begin(), errors[t].end()) - errors[t].begin());
            total += errors[t][chosen[t]];
        }
        idle_rounds = total < best.error * (1 - least_gain) ? 0 : idle_rounds + 1;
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
        standing.assign(next.size(), std::nullopt);
        for (std::size_t p = 0; p < next.size(); ++p) {
            if (!next[p].empty()) {
                standing[p] = fitted[p];
                continue;
            }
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
            standing[p] = std::nullopt;
        }
        if ((!freed && chosen == previous) || idle_rounds >= 2) break;
        previous = chosen;
        for (std::vector<std::size_t>& group : next) std::sort(group.begin(), group.end());
        groups = std::move(next);
    }

    TiledPalettes result;
    result.palettes = std::move(best.palettes);
    result.palette_of_tile = std::move(best.palette_of_tile);
    return result;
}
