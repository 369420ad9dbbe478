#include "quantise/lattice_refit.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "fit/palette_fit.hpp"
#include "quantise/palette_error.hpp"
#include "quantise/tail_cost.hpp"

namespace {

// Entries tried for each palette colour in a round: the optimum lies near
// its colours' mean, and more cost time in proportion for little.
constexpr std::size_t moves_tried = 10;
// Rounds at most; most palettes settle in under ten.
constexpr std::size_t most_rounds = 30;
// A round that lowers the error by less than this share ends the refinement.
constexpr double least_gain = 1e-6;

// The weighted CIEDE2000 of the members against one colour, given up once
// past limit (the sum is made in the members' order whichever way).
double members_cost(const WeightedColours& colours, const std::vector<std::size_t>& members, const Lab& colour,
                    double limit, double square_share) {
    double total = 0;
    for (const std::size_t i : members) {
        total += colours.weights[i] * tail_cost(lab_difference(colours.lab[i], colour), square_share);
        if (total > limit) break;
    }
    return total;
}

}  // namespace

EntryPool& quantiser_pool() {
    static EntryPool pool = reachable_pool();
    return pool;
}

std::vector<std::size_t> snap_centres(EntryPool& pool, const std::vector<Lab>& centres) {
    const std::vector<char> taken(pool.entries.size(), 0);
    std::vector<std::size_t> places;
    for (const Candidate& assigned : assign_entries(pool, centres, taken)) places.push_back(assigned.place);
    return places;
}

std::vector<Lab> place_colours(EntryPool& pool, const std::vector<std::size_t>& places) {
    std::vector<Lab> lab;
    lab.reserve(places.size());
    for (const std::size_t place : places) lab.push_back(exact_lab(pool, place));
    return lab;
}

std::vector<std::size_t> refit_palette(EntryPool& pool, const WeightedColours& colours,
                                       std::vector<std::size_t> places) {
    return refit_palette_for_tail(pool, colours, std::move(places), 0);
}

std::vector<std::size_t> refit_palette_for_tail(EntryPool& pool, const WeightedColours& colours,
                                                std::vector<std::size_t> places, double square_share) {
    if (places.empty() || colours.lab.empty()) return places;
    std::vector<char> taken(pool.entries.size(), 0);
    for (const std::size_t place : places) taken[place] = 1;
    double previous = -1;
    // A palette colour whose colours are the same as when it last moved has
    // its best place already: most are, after the first rounds.
    std::vector<std::vector<std::size_t>> settled(places.size());
    for (std::size_t round = 0; round < most_rounds; ++round) {
        const std::vector<Nearest> nearest = nearest_colours(lab_palette(place_colours(pool, places)), colours);
        double error = 0;
        for (std::size_t i = 0; i < nearest.size(); ++i) error += colours.weights[i] * tail_cost(nearest[i].difference, square_share);
        if (previous >= 0 && error >= previous * (1 - least_gain)) break;
        previous = error;

        std::vector<std::vector<std::size_t>> members(places.size());
        for (std::size_t i = 0; i < nearest.size(); ++i) members[nearest[i].index].push_back(i);

        // An unused palette colour goes where it helps most: onto the colour
        // that costs the most, as its nearest free entry.
        std::vector<std::size_t> costliest(nearest.size());
        for (std::size_t i = 0; i < costliest.size(); ++i) costliest[i] = i;
        std::sort(costliest.begin(), costliest.end(), [&](std::size_t x, std::size_t y) {
            const double cx = colours.weights[x] * nearest[x].difference, cy = colours.weights[y] * nearest[y].difference;
            return cx > cy || (cx == cy && x < y);
        });
        std::size_t next_costly = 0;
        for (std::size_t j = 0; j < places.size(); ++j) {
            if (!members[j].empty()) continue;
            while (next_costly < costliest.size() && nearest[costliest[next_costly]].difference == 0) ++next_costly;
            if (next_costly >= costliest.size()) break;
            const std::size_t i = costliest[next_costly++];
            const std::vector<Candidate> free = nearest_entries(pool, colours.lab[i], 1, taken);
            if (free.empty()) continue;
            taken[places[j]] = 0;
            places[j] = free.front().place;
            taken[places[j]] = 1;
            // Its colour now belongs to it: the move below starts from there.
            members[nearest[i].index].erase(
                std::find(members[nearest[i].index].begin(), members[nearest[i].index].end(), i));
            members[j].push_back(i);
        }

        for (std::size_t j = 0; j < places.size(); ++j) {
            if (members[j].empty() || members[j] == settled[j]) continue;
            settled[j] = members[j];
            double weight = 0, l = 0, a = 0, b = 0;
            for (const std::size_t i : members[j]) {
                const double w = colours.weights[i];
                weight += w;
                l += w * colours.lab[i].lightness;
                a += w * colours.lab[i].a;
                b += w * colours.lab[i].b;
            }
            const Lab mean{l / weight, a / weight, b / weight};
            std::size_t best = places[j];
            double least = members_cost(colours, members[j], exact_lab(pool, best),
                                         std::numeric_limits<double>::infinity(), square_share);
            for (const Candidate& candidate : nearest_entries(pool, mean, moves_tried, taken)) {
                const double cost = members_cost(colours, members[j], exact_lab(pool, candidate.place), least, square_share);
                if (cost < least) {
                    least = cost;
                    best = candidate.place;
                }
            }
            taken[places[j]] = 0;
            places[j] = best;
            taken[best] = 1;
        }
    }
    return places;
}
