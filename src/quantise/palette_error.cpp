/*
 * Finds each colour's nearest palette colour by CIEDE2000 while running the full formula on only a
 * few palette colours. lab_palette sorts palette indices by L*. nearest_colour walks outward from
 * the query's lightness to find the nearest colour in squared CIELAB distance, and takes its
 * CIEDE2000 as the bound to beat. It then walks outward again, stopping where even the smallest
 * possible lightness term passes the bound, and skips colours whose lightness term or
 * ciede2000_floor pass it. nearest_colours and palette_error apply this search to each colour of a
 * WeightedColours.
 */
#include "quantise/palette_error.hpp"

#include <algorithm>
#include <cmath>

#include "fit/entry_search.hpp"

namespace {

// Slack for the rounding of the bounds against the exact difference.
constexpr double bound_slack = 1e-9;
// S_L at L* 0 or 100, where it is largest: 1 + 0.015 * 2500 / sqrt(2520),
// rounded up.
constexpr double largest_lightness_weight = 1.7471;

// Only compared, never reported, so the square root is left out.
double squared_distance(const Lab& x, const Lab& y) {
    const double l = x.lightness - y.lightness, a = x.a - y.a, b = x.b - y.b;
    return l * l + a * a + b * b;
}

}  // namespace

LabPalette lab_palette(const std::vector<Lab>& colours) {
    LabPalette palette{colours, std::vector<std::size_t>(colours.size())};
    for (std::size_t j = 0; j < colours.size(); ++j) palette.by_lightness[j] = j;
    // Equal lightnesses fall back to index order, so the search order never depends on the sort's
    // treatment of ties.
    std::sort(palette.by_lightness.begin(), palette.by_lightness.end(), [&](std::size_t x, std::size_t y) {
        return colours[x].lightness < colours[y].lightness || (colours[x].lightness == colours[y].lightness && x < y);
    });
    return palette;
}

Nearest nearest_colour(const LabPalette& palette, const Lab& colour) {
    const std::vector<Lab>& lab = palette.lab;
    const std::vector<std::size_t>& order = palette.by_lightness;
    // start is the first position whose L* is not below the colour's. The upward walks begin
    // there, and the downward walks begin just below it.
    const std::size_t start = static_cast<std::size_t>(
        std::lower_bound(order.begin(), order.end(), colour.lightness,
                         [&](std::size_t j, double l) { return lab[j].lightness < l; }) -
        order.begin());
    // The nearest in plain CIELAB distance is nearly always the nearest by
    // CIEDE2000 too: its difference bounds which others need the formula.
    std::size_t first = order.size();
    double least_distance = 0;
    // first == order.size() means no colour has been seen yet, so the first one tried is always
    // taken.
    const auto closer = [&](std::size_t k) {
        const double distance = squared_distance(lab[order[k]], colour);
        if (first == order.size() || distance < least_distance) {
            first = k;
            least_distance = distance;
        }
    };
    for (std::size_t k = start; k < order.size(); ++k) {
        const double l = lab[order[k]].lightness - colour.lightness;
        // Further colours in this direction differ more in L*, so none can be closer. For example,
        // with L* 50 and a least distance of 9, a colour at L* 54 gives 16 > 9 and ends the walk.
        if (first != order.size() && l * l > least_distance) break;
        closer(k);
    }
    for (std::size_t k = start; k-- > 0;) {
        const double l = colour.lightness - lab[order[k]].lightness;
        if (first != order.size() && l * l > least_distance) break;
        closer(k);
    }
    // An empty palette would index order past its end here.
    Nearest best{order[first], lab_difference(colour, lab[order[first]])};
    // CIEDE2000 is never below its lightness term, nor that below the
    // difference in L* over S_L's largest value.
    const auto consider = [&](std::size_t k) {
        const std::size_t j = order[k];
        if (k == first) return;
        // S_L is evaluated at the mean L* of the two colours, as in CIEDE2000's lightness term.
        const double lightness = std::fabs(colour.lightness - lab[j].lightness) /
                                 lightness_weight((colour.lightness + lab[j].lightness) / 2);
        // bound_slack keeps colours whose bound exceeds the best only by rounding.
        if (lightness > best.difference + bound_slack) return;
        if (ciede2000_floor(colour, lab[j]) > best.difference + bound_slack) return;
        const double difference = lab_difference(colour, lab[j]);
        // The lower index wins a tie, whichever walk reached it first.
        if (difference < best.difference || (difference == best.difference && j < best.index)) best = {j, difference};
    };
    for (std::size_t k = start; k < order.size(); ++k) {
        // Dividing by the largest S_L gives the least lightness term any farther colour could
        // have. For example, with a best of 2.0, a gap of 3.6 gives 2.06 and ends the walk.
        if ((lab[order[k]].lightness - colour.lightness) / largest_lightness_weight > best.difference + bound_slack) break;
        consider(k);
    }
    for (std::size_t k = start; k-- > 0;) {
        if ((colour.lightness - lab[order[k]].lightness) / largest_lightness_weight > best.difference + bound_slack) break;
        consider(k);
    }
    return best;
}

std::vector<Nearest> nearest_colours(const LabPalette& palette, const WeightedColours& colours) {
    std::vector<Nearest> found;
    found.reserve(colours.lab.size());
    for (const Lab& colour : colours.lab) found.push_back(nearest_colour(palette, colour));
    return found;
}

double palette_error(const LabPalette& palette, const WeightedColours& colours) {
    double total = 0;
    for (std::size_t i = 0; i < colours.lab.size(); ++i) {
        // weights must be as long as lab. The sum is taken in index order, so the same input
        // always gives the same total.
        total += colours.weights[i] * nearest_colour(palette, colours.lab[i]).difference;
    }
    return total;
}
