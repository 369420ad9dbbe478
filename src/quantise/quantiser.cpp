#include "quantise/quantiser.hpp"

#include <algorithm>

#include "fit/entry_search.hpp"
#include "quantise/lattice_refit.hpp"
#include "quantise/palette_error.hpp"
#include "quantise/palette_swap.hpp"
#include "quantise/tail_cost.hpp"
#include "quantise/variance_split.hpp"

namespace {

// k-means rounds in CIELAB before the entries are chosen: the refinement
// over the entries does the finer work.
constexpr std::size_t kmeans_rounds = 8;

// Palettes of at most this many colours weigh the tail and are refined by
// swaps. A swap's refit costs in proportion to the palette's size, and
// gains less the more colours the palette has: at 64 colours a large
// background took over twice the time for under 1 % of the mean.
constexpr std::size_t most_swapped_slots = 32;
// Of each difference's square, the share added to its cost in the
// refinement of a small palette: on real art it lowers the 95th percentile
// and, by leading the refinement out of poorer optima, the mean too.
constexpr double tail_share = 0.03;
// Swaps at most, each followed by a refit; most palettes stop earlier.
constexpr std::size_t swap_rounds = 16;

// Above this many distinct colours the refinement works on cells of
// nearby colours (what photos have); the pixels still go to their own
// nearest palette colour.
constexpr std::size_t most_refined_colours = 16384;

// Each colour's nearest reachable entry, as a pool place; empty as soon as
// they come to more than most different entries, since then no palette of
// that many is exact and the search for the rest would be wasted.
std::vector<std::size_t> nearest_places(EntryPool& pool, const WeightedColours& colours, std::size_t most) {
    const std::vector<char> none(pool.entries.size(), 0);
    std::vector<char> met(pool.entries.size(), 0);
    std::size_t different = 0;
    std::vector<std::size_t> places;
    places.reserve(colours.lab.size());
    for (const Lab& colour : colours.lab) {
        const std::size_t place = nearest_entries(pool, colour, 1, none).front().place;
        if (!met[place]) {
            met[place] = 1;
            if (++different > most) return {};
        }
        places.push_back(place);
    }
    return places;
}

// The colours gathered into cells of RGB, each cell one colour at its
// members' weighted mean in CIELAB: as few bits a channel as keep at most
// most_refined_colours cells.
WeightedColours coarser_colours(const WeightedColours& colours) {
    for (int dropped = 1; dropped < 8; ++dropped) {
        WeightedColours cells;
        std::vector<double> sums;  // L*, a*, b* times weight, per cell
        std::vector<std::uint32_t> cell_keys;
        std::vector<std::size_t> cell_of(colours.colours.size());
        // Cells keyed by the colour's upper bits; colours are sorted by key,
        // but a cell's members are not adjacent, so the cells are sorted.
        std::vector<std::pair<std::uint32_t, std::size_t>> keyed;
        keyed.reserve(colours.colours.size());
        const std::uint32_t mask = (0xFFu << dropped) & 0xFFu;
        const std::uint32_t key_mask = mask << 16 | mask << 8 | mask;
        for (std::size_t i = 0; i < colours.colours.size(); ++i) {
            keyed.push_back({colour_key(colours.colours[i]) & key_mask, i});
        }
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t k = 0; k < keyed.size(); ++k) {
            if (k == 0 || keyed[k].first != keyed[k - 1].first) {
                const std::uint32_t key = keyed[k].first;
                cells.colours.push_back({static_cast<std::int32_t>(key >> 16), static_cast<std::int32_t>(key >> 8 & 0xFF),
                                         static_cast<std::int32_t>(key & 0xFF)});
                cells.weights.push_back(0);
                sums.insert(sums.end(), {0, 0, 0});
            }
            const std::size_t i = keyed[k].second;
            const double w = colours.weights[i];
            cells.weights.back() += w;
            double* sum = &sums[sums.size() - 3];
            sum[0] += w * colours.lab[i].lightness;
            sum[1] += w * colours.lab[i].a;
            sum[2] += w * colours.lab[i].b;
        }
        if (cells.colours.size() > most_refined_colours && dropped < 7) continue;
        for (std::size_t c = 0; c < cells.colours.size(); ++c) {
            cells.lab.push_back({sums[c * 3] / cells.weights[c], sums[c * 3 + 1] / cells.weights[c],
                                 sums[c * 3 + 2] / cells.weights[c]});
        }
        return cells;
    }
    return colours;
}

// A palette of slots entries for the colours: k-means from the variance
// split, snapped to entries, refitted over them, then improved by swaps.
// Small palettes weigh the tail too and try swaps: there each palette
// colour serves many colours, and one placed badly shows.
std::vector<std::size_t> refined_places(EntryPool& pool, const WeightedColours& colours, std::size_t slots) {
    const bool small = slots <= most_swapped_slots;
    const double share = small ? tail_share : 0;
    const std::vector<Lab> centres = weighted_kmeans(colours, variance_split(colours, slots), kmeans_rounds);
    const std::vector<std::size_t> places = refit_palette_for_tail(pool, colours, snap_centres(pool, centres), share);
    return small ? swap_palette_colours(pool, colours, places, swap_rounds, share) : places;
}

}  // namespace

QuantisedPalette quantise_colours(const WeightedColours& colours, std::size_t count,
                                  std::optional<std::int32_t> reserved_entry) {
    EntryPool& pool = quantiser_pool();
    const std::size_t slots = reserved_entry ? count - 1 : count;
    const std::vector<std::size_t> floor = nearest_places(pool, colours, slots);

    QuantisedPalette result;
    std::vector<std::size_t> places;
    result.lossless = floor.size() == colours.lab.size();
    if (result.lossless) {
        places = floor;
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
    } else if (colours.lab.size() > most_refined_colours) {
        places = refined_places(pool, coarser_colours(colours), slots);
    } else {
        places = refined_places(pool, colours, slots);
    }

    std::sort(places.begin(), places.end(), [&](std::size_t x, std::size_t y) {
        const std::int32_t ex = pool.entries[x], ey = pool.entries[y];
        return (ex >> 8) < (ey >> 8) || ((ex >> 8) == (ey >> 8) && ex < ey);
    });
    result.reserved = reserved_entry.has_value();
    if (result.reserved) result.entries.push_back(*reserved_entry);
    const std::size_t first = result.entries.size();
    for (const std::size_t place : places) result.entries.push_back(pool.entries[place]);

    result.index_of_colour.resize(colours.lab.size());
    if (result.lossless) {
        for (std::size_t i = 0; i < floor.size(); ++i) {
            const auto at = std::find(places.begin(), places.end(), floor[i]);
            result.index_of_colour[i] = first + static_cast<std::size_t>(at - places.begin());
        }
    } else {
        const std::vector<Nearest> nearest = nearest_colours(lab_palette(place_colours(pool, places)), colours);
        for (std::size_t i = 0; i < nearest.size(); ++i) result.index_of_colour[i] = first + nearest[i].index;
    }
    return result;
}
