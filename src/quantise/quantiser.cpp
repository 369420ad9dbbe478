#include "quantise/quantiser.hpp"

#include <algorithm>

#include "fit/entry_search.hpp"
#include "quantise/lattice_refit.hpp"
#include "quantise/palette_error.hpp"
#include "quantise/variance_split.hpp"

namespace {

// k-means rounds in CIELAB before the entries are chosen: the refinement
// over the entries does the finer work.
constexpr std::size_t kmeans_rounds = 8;

// Each colour's nearest reachable entry, as a pool place.
std::vector<std::size_t> nearest_places(EntryPool& pool, const WeightedColours& colours) {
    const std::vector<char> none(pool.entries.size(), 0);
    std::vector<std::size_t> places;
    places.reserve(colours.lab.size());
    for (const Lab& colour : colours.lab) places.push_back(nearest_entries(pool, colour, 1, none).front().place);
    return places;
}

}  // namespace

QuantisedPalette quantise_colours(const WeightedColours& colours, std::size_t count,
                                  std::optional<std::int32_t> reserved_entry) {
    EntryPool& pool = quantiser_pool();
    const std::size_t slots = reserved_entry ? count - 1 : count;
    std::vector<std::size_t> floor = nearest_places(pool, colours);
    std::vector<std::size_t> distinct = floor;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    QuantisedPalette result;
    std::vector<std::size_t> places;
    result.lossless = distinct.size() <= slots;
    if (result.lossless) {
        places = distinct;
    } else {
        const std::vector<Lab> centres = weighted_kmeans(colours, variance_split(colours, slots), kmeans_rounds);
        places = refit_palette(pool, colours, snap_centres(pool, centres));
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
        const std::vector<Nearest> nearest = nearest_colours(place_colours(pool, places), colours);
        for (std::size_t i = 0; i < nearest.size(); ++i) result.index_of_colour[i] = first + nearest[i].index;
    }
    return result;
}
