#include "quantise/palette_swap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quantise/lattice_refit.hpp"
#include "quantise/tail_cost.hpp"

namespace {

// Colours whose nearest free entry is tried in a round, from each of two
// lists: the colours that cost most in all (weight times cost), and the
// colours farthest from the palette whatever their weight, which hold the
// tail of the differences. least_tried of each where the colours are many;
// where they are few, as many as keep the differences worked out for the
// candidates within tried_differences, up to most_tried.
constexpr std::size_t least_tried = 16;
constexpr std::size_t most_tried = 32;
constexpr std::size_t tried_differences = std::size_t{1} << 16;
// A swap that lowers the error by less than this share is not made.
constexpr double least_gain = 1e-6;

// Each colour's nearest palette colour, its difference and the second
// nearest's difference: what giving up a palette colour costs its colours.
struct NearestTwo {
    std::size_t index = 0;
    double first = 0;
    double second = 0;
    double first_cost = 0;  // tail_cost of each
    double second_cost = 0;
};

// Slack for the rounding of the bounds against the exact difference.
constexpr double bound_slack = 1e-9;

// Whether lab_difference(colour, other) could be below limit, from its
// cheap bounds: the lightness term, then the floor of the whole.
bool could_be_below(const Lab& colour, const Lab& other, double limit) {
    const double lightness =
        std::fabs(colour.lightness - other.lightness) / lightness_weight((colour.lightness + other.lightness) / 2);
    return lightness < limit + bound_slack && ciede2000_floor(colour, other) < limit + bound_slack;
}

std::vector<NearestTwo> nearest_two(const std::vector<Lab>& palette, const WeightedColours& colours,
                                    double square_share) {
    std::vector<NearestTwo> found(colours.lab.size());
    for (std::size_t i = 0; i < colours.lab.size(); ++i) {
        NearestTwo& near = found[i];
        near.first = near.second = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < palette.size(); ++j) {
            if (!could_be_below(colours.lab[i], palette[j], near.second)) continue;
            const double difference = lab_difference(colours.lab[i], palette[j]);
            if (difference < near.first) {
                near.second = near.first;
                near.first = difference;
                near.index = j;
            } else if (difference < near.second) {
                near.second = difference;
            }
        }
        near.first_cost = tail_cost(near.first, square_share);
        near.second_cost = tail_cost(near.second, square_share);
    }
    return found;
}

// The colours in order of a cost, largest first, equal costs by index;
// only those still away from the palette.
std::vector<std::size_t> costliest(const std::vector<NearestTwo>& near, const std::vector<double>& cost,
                                   std::size_t colours_tried) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < near.size(); ++i) {
        if (near[i].first > 0) order.push_back(i);
    }
    const std::size_t kept = std::min(order.size(), colours_tried);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [&](std::size_t x, std::size_t y) { return cost[x] > cost[y] || (cost[x] == cost[y] && x < y); });
    order.resize(kept);
    return order;
}

struct Swap {
    std::size_t palette_index = 0;
    std::size_t place = 0;
    double change = 0;  // in the weighted cost; below 0 lowers it
};

// The best palette colour to give up for the entry at candidate, and what
// the swap changes. removal[j] is what giving up palette colour j alone
// costs; a colour that the candidate serves better than its second nearest
// changes that by what the candidate takes over.
Swap best_swap_for(const WeightedColours& colours, const std::vector<NearestTwo>& near,
                   const std::vector<double>& removal, const Lab& candidate, double square_share) {
    std::vector<double> change = removal;
    double everywhere = 0;  // the colours the candidate serves better than their own nearest
    for (std::size_t i = 0; i < near.size(); ++i) {
        if (!could_be_below(colours.lab[i], candidate, near[i].second)) continue;
        const double difference = lab_difference(colours.lab[i], candidate);
        if (difference >= near[i].second) continue;
        const double w = colours.weights[i];
        const double cost = tail_cost(difference, square_share);
        const double gain = w * std::min(0.0, cost - near[i].first_cost);
        everywhere += gain;
        // When its own nearest goes, it moves to the candidate, not to its
        // second nearest; and the gain above is not counted twice.
        change[near[i].index] += w * (cost - near[i].first_cost) - w * (near[i].second_cost - near[i].first_cost) - gain;
    }
    Swap best;
    best.change = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < change.size(); ++j) {
        if (change[j] + everywhere < best.change) best = {j, 0, change[j] + everywhere};
    }
    return best;
}

}  // namespace

std::vector<std::size_t> swap_palette_colours(EntryPool& pool, const WeightedColours& colours,
                                              std::vector<std::size_t> places, std::size_t rounds,
                                              double square_share) {
    if (places.size() < 2 || colours.lab.empty()) return places;
    std::vector<char> taken(pool.entries.size(), 0);
    for (const std::size_t place : places) taken[place] = 1;
    const std::size_t unsearched = pool.entries.size();
    std::vector<std::size_t> nearest_free(colours.lab.size(), unsearched);
    for (std::size_t round = 0; round < rounds; ++round) {
        const std::vector<NearestTwo> near = nearest_two(place_colours(pool, places), colours, square_share);
        double error = 0;
        std::vector<double> removal(places.size(), 0);
        std::vector<double> weighted(near.size()), plain(near.size());
        for (std::size_t i = 0; i < near.size(); ++i) {
            const double w = colours.weights[i];
            error += w * near[i].first_cost;
            removal[near[i].index] += w * (near[i].second_cost - near[i].first_cost);
            weighted[i] = w * near[i].first_cost;
            plain[i] = near[i].first;
        }

        std::vector<std::size_t> tried;
        Swap best;
        best.change = -least_gain * error;
        const std::size_t colours_tried = std::min(most_tried, std::max(least_tried, tried_differences / near.size()));
        for (const std::vector<double>* cost : {&weighted, &plain}) {
            for (const std::size_t i : costliest(near, *cost, colours_tried)) {
                // A colour's nearest free entry is searched for again only
                // once the palette has taken it.
                if (nearest_free[i] == unsearched || taken[nearest_free[i]]) {
                    const std::vector<Candidate> free = nearest_entries(pool, colours.lab[i], 1, taken);
                    nearest_free[i] = free.empty() ? unsearched : free.front().place;
                }
                if (nearest_free[i] == unsearched) continue;
                const std::size_t place = nearest_free[i];
                if (std::find(tried.begin(), tried.end(), place) != tried.end()) continue;
                tried.push_back(place);
                Swap swap = best_swap_for(colours, near, removal, exact_lab(pool, place), square_share);
                swap.place = place;
                if (swap.change < best.change) best = swap;
            }
        }
        if (tried.empty() || best.change >= -least_gain * error) break;
        taken[places[best.palette_index]] = 0;
        places[best.palette_index] = best.place;
        taken[best.place] = 1;
        places = refit_palette_for_tail(pool, colours, places, square_share);
        std::fill(taken.begin(), taken.end(), 0);
        for (const std::size_t place : places) taken[place] = 1;
    }
    return places;
}
