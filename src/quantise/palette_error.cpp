#include "quantise/palette_error.hpp"

#include <cmath>

#include "fit/entry_search.hpp"

namespace {

// Slack for the rounding of the bounds against the exact difference.
constexpr double bound_slack = 1e-9;

double squared_distance(const Lab& x, const Lab& y) {
    const double l = x.lightness - y.lightness, a = x.a - y.a, b = x.b - y.b;
    return l * l + a * a + b * b;
}

}  // namespace

Nearest nearest_colour(const std::vector<Lab>& palette, const Lab& colour) {
    // The nearest in plain CIELAB distance is nearly always the nearest by
    // CIEDE2000 too: its difference bounds which others need the formula.
    std::size_t start = 0;
    double least_distance = squared_distance(palette[0], colour);
    for (std::size_t j = 1; j < palette.size(); ++j) {
        const double distance = squared_distance(palette[j], colour);
        if (distance < least_distance) {
            least_distance = distance;
            start = j;
        }
    }
    Nearest best{start, lab_difference(colour, palette[start])};
    for (std::size_t j = 0; j < palette.size(); ++j) {
        if (j == start) continue;
        // CIEDE2000 is never below its lightness term.
        const double lightness = std::fabs(colour.lightness - palette[j].lightness) /
                                 lightness_weight((colour.lightness + palette[j].lightness) / 2);
        if (lightness > best.difference + bound_slack) continue;
        if (ciede2000_floor(colour, palette[j]) > best.difference + bound_slack) continue;
        const double difference = lab_difference(colour, palette[j]);
        if (difference < best.difference || (difference == best.difference && j < best.index)) best = {j, difference};
    }
    return best;
}

std::vector<Nearest> nearest_colours(const std::vector<Lab>& palette, const WeightedColours& colours) {
    std::vector<Nearest> found;
    found.reserve(colours.lab.size());
    for (const Lab& colour : colours.lab) found.push_back(nearest_colour(palette, colour));
    return found;
}

double palette_error(const std::vector<Lab>& palette, const WeightedColours& colours) {
    double total = 0;
    for (std::size_t i = 0; i < colours.lab.size(); ++i) {
        total += colours.weights[i] * nearest_colour(palette, colours.lab[i]).difference;
    }
    return total;
}
