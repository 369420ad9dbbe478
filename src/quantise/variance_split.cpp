/*
 * Builds starting centres by repeatedly cutting the most scattered box of colours in two, then
 * moves them with k-means. Both routines work on an index array, order. A box is a range of it,
 * sorted in place along an axis when it is cut, and the Moments kept per box let each candidate
 * cut be scored from running prefix sums. weighted_kmeans assigns colours to centres by a nearest
 * search pruned on lightness. It stops early once no assignment changes.
 */
#include "quantise/variance_split.hpp"

#include <algorithm>
#include <array>

namespace {

double axis_value(const Lab& colour, int axis) {
    // Axis 0 is lightness, 1 is a, and any other value reads as b.
    return axis == 0 ? colour.lightness : axis == 1 ? colour.a : colour.b;
}

struct Moments {
    double weight = 0;
    std::array<double, 3> sum{};
    double squares = 0;  // of the distance from the origin

    void add(const Lab& colour, double w) {
        weight += w;
        sum[0] += w * colour.lightness;
        sum[1] += w * colour.a;
        sum[2] += w * colour.b;
        squares += w * (colour.lightness * colour.lightness + colour.a * colour.a + colour.b * colour.b);
    }
    // The weighted squared distance of the colours from their mean, less
    // their squares: the larger, the tighter the box.
    double spread() const {
        return weight > 0 ? (sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / weight : 0;
    }
    // Σw|x|² − |Σwx|²/W is the weighted sum of squared distances from the mean. For example,
    // colours at lightness 0 and 10 with weight 1 each give squares 100, spread 50 and error 50,
    // which is 25 + 25.
    double error() const { return squares - spread(); }
    Lab mean() const { return {sum[0] / weight, sum[1] / weight, sum[2] / weight}; }
};

struct Box {
    std::size_t begin = 0;
    std::size_t end = 0;
    Moments moments;
};

Moments moments_of(const WeightedColours& colours, const std::vector<std::size_t>& order, std::size_t begin,
                   std::size_t end) {
    Moments moments;
    for (std::size_t k = begin; k < end; ++k) moments.add(colours.lab[order[k]], colours.weights[order[k]]);
    return moments;
}

void sort_along(const WeightedColours& colours, std::vector<std::size_t>& order, const Box& box, int axis) {
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(box.begin), order.begin() + static_cast<std::ptrdiff_t>(box.end),
              [&](std::size_t x, std::size_t y) {
                  const double vx = axis_value(colours.lab[x], axis), vy = axis_value(colours.lab[y], axis);
                  // Equal values are ordered by index, a total order, so the unstable std::sort
                  // gives the same range every time.
                  return vx < vy || (vx == vy && x < y);
              });
}

// The cut of a box along an axis that leaves the least error: the place
// where the second part begins, and the spread the two parts keep.
struct Cut {
    std::size_t at = 0;
    // -1 marks that no cut was found; every real spread is at least 0, so any cut beats it.
    double spread = -1;
    int axis = 0;
};

Cut best_cut(const WeightedColours& colours, std::vector<std::size_t>& order, const Box& box, int axis) {
    sort_along(colours, order, box, axis);
    Cut best;
    best.axis = axis;
    Moments first;
    for (std::size_t k = box.begin; k + 1 < box.end; ++k) {
        first.add(colours.lab[order[k]], colours.weights[order[k]]);
        // Only between different values, so that equal colours stay together.
        if (axis_value(colours.lab[order[k]], axis) == axis_value(colours.lab[order[k + 1]], axis)) continue;
        // The second part needs only weight and sums. Total squares are the same whatever the cut,
        // so the least total error is the greatest total spread, and spread never reads squares.
        Moments second;
        second.weight = box.moments.weight - first.weight;
        for (int c = 0; c < 3; ++c) second.sum[c] = box.moments.sum[c] - first.sum[c];
        const double spread = first.spread() + second.spread();
        if (spread > best.spread) best = {k + 1, spread, axis};
    }
    return best;
}

}  // namespace

std::vector<Lab> variance_split(const WeightedColours& colours, std::size_t count) {
    std::vector<std::size_t> order(colours.lab.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<Box> boxes;
    if (!order.empty()) boxes.push_back({0, order.size(), moments_of(colours, order, 0, order.size())});
    std::vector<char> whole(boxes.size(), 0);  // no cut divides it
    while (boxes.size() < count) {
        std::size_t chosen = boxes.size();
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            // Boxes of one colour, or ones marked whole, cannot be cut. Among the rest the largest
            // error wins, and on a tie the earlier box wins.
            if (whole[b] || boxes[b].end - boxes[b].begin < 2) continue;
            if (chosen == boxes.size() || boxes[b].moments.error() > boxes[chosen].moments.error()) chosen = b;
        }
        // No box can be cut, so fewer centres than count are returned.
        if (chosen == boxes.size()) break;
        Box& box = boxes[chosen];
        Cut cut;
        for (int axis = 0; axis < 3; ++axis) {
            const Cut along = best_cut(colours, order, box, axis);
            if (along.spread > cut.spread) cut = along;
        }
        // The box had equal values along every axis, so it is marked and never chosen again.
        if (cut.spread < 0) {
            whole[chosen] = 1;
            continue;
        }
        // best_cut sorted the range along each axis in turn, leaving it in the last axis's order.
        // It is sorted again along the chosen axis so that cut.at divides it as measured.
        sort_along(colours, order, box, cut.axis);
        Box second{cut.at, box.end, moments_of(colours, order, cut.at, box.end)};
        box.end = cut.at;
        // Both parts' moments are summed afresh in order, so a box's sums never depend on how it
        // was split off.
        box.moments = moments_of(colours, order, box.begin, box.end);
        boxes.push_back(second);
        whole.push_back(0);
    }
    std::vector<Lab> centres;
    for (const Box& box : boxes) centres.push_back(box.moments.mean());
    return centres;
}

std::vector<Lab> weighted_kmeans(const WeightedColours& colours, std::vector<Lab> centres, std::size_t rounds) {
    if (centres.empty()) return centres;
    // centres.size() means not yet assigned, so the first round counts as a change whenever there
    // are colours.
    std::vector<std::size_t> nearest(colours.lab.size(), centres.size());
    for (std::size_t round = 0; round < rounds; ++round) {
        // Centres in order of lightness: a colour's search stops where the
        // lightness alone is farther than the nearest found.
        std::vector<std::size_t> by_lightness(centres.size());
        for (std::size_t j = 0; j < centres.size(); ++j) by_lightness[j] = j;
        std::sort(by_lightness.begin(), by_lightness.end(), [&](std::size_t x, std::size_t y) {
            return centres[x].lightness < centres[y].lightness || (centres[x].lightness == centres[y].lightness && x < y);
        });
        bool changed = false;
        for (std::size_t i = 0; i < colours.lab.size(); ++i) {
            const Lab& colour = colours.lab[i];
            // start is the first centre whose lightness is at least the colour's. The search goes
            // up from it and down from just below it.
            const auto start = std::lower_bound(by_lightness.begin(), by_lightness.end(), colour.lightness,
                                                [&](std::size_t j, double l) { return centres[j].lightness < l; });
            std::size_t best = centres.size();
            double least = 0;
            const auto consider = [&](std::size_t j) {
                const double l = centres[j].lightness - colour.lightness, a = centres[j].a - colour.a,
                             b = centres[j].b - colour.b;
                const double distance = l * l + a * a + b * b;
                if (best == centres.size() || distance < least || (distance == least && j < best)) {
                    best = j;
                    least = distance;
                }
            };
            for (auto up = start; up != by_lightness.end(); ++up) {
                const double l = centres[*up].lightness - colour.lightness;
                // A distance is at least its squared lightness gap, and gaps only grow further
                // out, so past the least found nothing nearer remains. Equal gaps are still
                // examined, so the lower index wins. For a colour at L 50 and centres at L 40, 55
                // and 90 with matching a and b, 55 gives 25, then 90 (gap 1600) and 40 (gap 100)
                // each stop.
                if (best != centres.size() && l * l > least) break;
                consider(*up);
            }
            for (auto down = start; down != by_lightness.begin();) {
                --down;
                const double l = colour.lightness - centres[*down].lightness;
                if (best != centres.size() && l * l > least) break;
                consider(*down);
            }
            if (nearest[i] != best) changed = true;
            nearest[i] = best;
        }
        // The assignments have settled, so the centres are already the means of their colours.
        if (!changed) break;
        std::vector<Moments> moments(centres.size());
        for (std::size_t i = 0; i < colours.lab.size(); ++i) moments[nearest[i]].add(colours.lab[i], colours.weights[i]);
        for (std::size_t j = 0; j < centres.size(); ++j) {
            // A centre that no colour chose keeps its place.
            if (moments[j].weight > 0) centres[j] = moments[j].mean();
        }
    }
    return centres;
}
