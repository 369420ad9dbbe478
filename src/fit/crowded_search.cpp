// The nearest entries of many colours at once, each with a window of its
// own over the table: where colours lie close together and each wants a few
// hundred entries, one scan of the cells near a colour, with bounds worked
// out per cell, passes over far fewer entries than a search that walks the
// cells in order of bound. Each entry that might be near enough gets the
// close bound from its exact colour, and only those whose close bound could
// put them among the nearest are worked out exactly.
#include "fit/entry_search.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double pi = 3.14159265358979323846;

// The hue in degrees of a* and b*, 0 to 360.
double hue_of(double a, double b) {
    const double hue = std::atan2(b, a) * (180 / pi);
    return hue < 0 ? hue + 360 : hue;
}

// The hues that colours can have once a* is stretched by 1 + G, G in 0..0.5:
// an arc from low turning up by span degrees. Unknown where the colours lie
// on or around the grey axis.
struct HueArc {
    double low = 0;
    double span = 360;
    bool known = false;
};

// The arc that covers the hues of the points (a*, b*), stretched; the
// points must not surround the grey axis.
HueArc arc_of(const std::vector<std::pair<double, double>>& points) {
    HueArc arc;
    const double first = hue_of(points.front().first, points.front().second);
    double least = 0, most = 0;
    for (const auto& [a, b] : points) {
        for (const double stretch : {1.0, 1.5}) {
            double turn = hue_of(stretch * a, b) - first;
            if (turn > 180) turn -= 360;
            if (turn <= -180) turn += 360;
            least = std::min(least, turn);
            most = std::max(most, turn);
        }
    }
    // A quarter of a degree each way covers Little CMS's rounding.
    arc.low = first + least - 0.25;
    arc.span = most - least + 0.5;
    arc.known = arc.span < 120;
    return arc;
}

// sin(2 dtheta) of CIEDE2000's rotation term at its most for a mean hue
// within an arc: the term peaks at 275 degrees and falls away on each side.
double most_turn_within(double low, double span) {
    double from_peak = 275 - low;
    from_peak -= 360 * std::floor(from_peak / 360);
    // How far the peak lies past the arc's start, 0 to 360.
    double away = 0;
    if (from_peak > span) away = std::min(from_peak - span, 360 - from_peak);
    const double offset = away / 25;
    return std::min(0.8660255, std::sin(2 * 30 * std::exp(-offset * offset) * (pi / 180)) + 1e-6);
}

// The most a function of the mean hue takes, given its most over an arc,
// for the mean hue of a hue in each arc. The mean of two hues is their
// midpoint the shorter way round: with the second arc placed within 180
// degrees of the first, the midpoint of h1 and h2 taken plainly lies
// between the midpoints of the arcs' starts and of their ends, and the mean
// is that or, where the hues lie 180 or more apart, the hue opposite it.
double most_over_mean_hues(const HueArc& first, const HueArc& second, double (*most_within)(double, double)) {
    double start = second.low - first.low;
    start -= 360 * std::floor(start / 360);
    if (start > 180) start -= 360;
    const double mean_low = first.low + start / 2;
    const double mean_span = (first.span + second.span) / 2;
    return std::max(most_within(mean_low, mean_span), most_within(mean_low + 180, mean_span));
}

// The most sin(2 dtheta) for the mean hue of a hue in each arc.
double most_turn(const HueArc& first, const HueArc& second) {
    if (!first.known || !second.known) return 0.8660255;
    return most_over_mean_hues(first, second, most_turn_within);
}

// T at its most over runs of whole degrees of hue: the run of 2^k degrees
// from d at [k][d], over two turns so that a run may pass 360. A degree
// counts its hues and half a degree either side, sampled every 1/16 of a
// degree (the hue turned on a step at a time), where T changes by at most
// 0.003.
constexpr std::size_t hue_run_levels = 10;
struct HueRuns {
    std::array<std::array<double, 720>, hue_run_levels> most;
    double least = 0;  // T at its least at any hue
};

const HueRuns& hue_weights() {
    static const HueRuns runs = [] {
        constexpr std::size_t per_degree = 16;
        std::array<double, 360 * per_degree> weight{};
        const double step = pi / 180 / per_degree;
        const double step_cosine = std::cos(step), step_sine = std::sin(step);
        double cosine = 1, sine = 0;
        for (double& sample : weight) {
            sample = ciede2000_hue_weight(cosine, sine);
            const double next_cosine = cosine * step_cosine - sine * step_sine;
            sine = sine * step_cosine + cosine * step_sine;
            cosine = next_cosine;
        }
        HueRuns made{};
        for (std::size_t degree = 0; degree < 720; ++degree) {
            double largest = 0;
            for (std::size_t k = 0; k <= 2 * per_degree; ++k) {
                const std::size_t at = ((degree % 360) * per_degree + weight.size() - per_degree / 2 + k) % weight.size();
                largest = std::max(largest, weight[at]);
            }
            made.most[0][degree] = largest + 0.005;
        }
        for (std::size_t level = 1; level < hue_run_levels; ++level) {
            const std::size_t half = std::size_t{1} << (level - 1);
            for (std::size_t degree = 0; degree < 720; ++degree) {
                made.most[level][degree] = std::max(made.most[level - 1][degree],
                                                    made.most[level - 1][std::min<std::size_t>(degree + half, 719)]);
            }
        }
        made.least = *std::min_element(weight.begin(), weight.end()) - 0.005;
        return made;
    }();
    return runs;
}

// T at its most for a mean hue within an arc (of less than 360 degrees).
double most_hue_weight_within(double low, double span) {
    const HueRuns& runs = hue_weights();
    const auto first = static_cast<std::size_t>(low - 360 * std::floor(low / 360));
    // Past the last degree the arc meets: its end lies less than span + 1
    // degrees past the start of the first.
    const auto last = first + static_cast<std::size_t>(span) + 2;
    std::size_t level = 0;
    while ((std::size_t{2} << level) <= last - first) ++level;
    return std::max(runs.most[level][first], runs.most[level][last - (std::size_t{1} << level)]);
}

// T at its most for the mean hue of a hue in each arc; 2 where it cannot
// tell (T is never above 1.93).
double most_hue_weight(const HueArc& first, const HueArc& second) {
    if (!first.known || !second.known) return 2;
    return most_over_mean_hues(first, second, most_hue_weight_within);
}

// Whether the rotation term can only add to the difference between a
// colour and every entry in a cell: its R_T is never above 0, so it adds
// where dC' and dH' differ in sign. dC' is the entry's C' less the colour's,
// above 0 for an entry of more chroma than 1.5 times the colour's; dH' takes
// the sign of the entry's hue less the colour's, the shorter way round.
bool rotation_adds(const HueArc& wanted_arc, double wanted_chroma, const HueArc& cell_arc, double least_chroma,
                   double most_chroma) {
    if (!wanted_arc.known || !cell_arc.known) return false;
    const bool more = least_chroma - 2 * chroma_margin > 1.5 * wanted_chroma * (1 + 1e-9);
    const bool less = wanted_chroma > 1.5 * (most_chroma + 2 * chroma_margin) * (1 + 1e-9);
    if (!more && !less) return false;
    double start = cell_arc.low - wanted_arc.low;
    start -= 360 * std::floor(start / 360);
    // The cell's hues all turn the colour's one way by less than 180 degrees.
    const bool counterclockwise = start > wanted_arc.span && start + cell_arc.span < 179;
    const bool clockwise = start > 181 + wanted_arc.span && start + cell_arc.span < 360;
    return (more && clockwise) || (less && counterclockwise);
}

// Each cell's arc of stretched hues, for the square of the cell (cells at
// the plane's edge, open outwards, have none).
const std::array<HueArc, chroma_cells>& cell_arcs() {
    static const std::array<HueArc, chroma_cells> arcs = [] {
        std::array<HueArc, chroma_cells> made{};
        for (std::size_t cell = 0; cell < chroma_cells; ++cell) {
            const auto [a_low, a_high, b_low, b_high] = cell_square(cell);
            if (!std::isfinite(a_low + a_high + b_low + b_high)) continue;
            // Squares within a margin of the grey axis have every hue.
            if (a_low <= 1 && a_high >= -1 && b_low <= 1 && b_high >= -1) continue;
            made[cell] = arc_of({{a_low, b_low}, {a_low, b_high}, {a_high, b_low}, {a_high, b_high}});
        }
        return made;
    }();
    return arcs;
}

// 1 + G at a mean C*ab: the stretch of a*, from 1.5 at grey down towards 1
// (its limit where a cell open outwards makes the mean infinite).
double stretch_at(double mean_chroma) {
    return std::isfinite(mean_chroma) ? 1.5 - 0.5 * ciede2000_chroma_weight(mean_chroma) : 1;
}

// R_C at a mean C', growing with C' up to 2.
double rotation_at(double mean_chroma_prime) {
    return std::isfinite(mean_chroma_prime) ? 2 * ciede2000_chroma_weight(mean_chroma_prime) : 2;
}

// What bounds CIEDE2000's chroma and hue terms between a colour and every
// entry of one cell. With p = dC' / S_C and q = dH' / S_H they are
// p^2 + q^2 + R_T p q, at least (1 - |R_T| / 2)(p^2 + q^2); S_H is never above
// S_C, and dC'^2 + dH'^2 is the squared distance in the (a', b*) plane, at
// least (least_stretch da)^2 + db^2.
struct CellReach {
    double least_stretch = 1;      // 1 + G at its least
    double most_stretch = 1.5;     // 1 + G at its most
    double turn = 0.8660255;       // sin(2 dtheta) at its most: |R_T| <= R_C turn
    double share = 0;              // 1 - |R_T| / 2 at its least
    double share_over_weight = 0;  // share / S_C^2, S_C at its most
    double most_hue_weight = 2;    // T at its most
};

CellReach cell_reach(double wanted_chroma, const HueArc& wanted_arc, std::size_t cell, const HueArc& cell_arc) {
    const CellSquare square = cell_square(cell);
    const double a_near = std::clamp(0.0, square.a_low, square.a_high);
    const double b_near = std::clamp(0.0, square.b_low, square.b_high);
    const double least_chroma = std::sqrt(a_near * a_near + b_near * b_near);
    const double a_far = std::max(std::fabs(square.a_low), std::fabs(square.a_high));
    const double b_far = std::max(std::fabs(square.b_low), std::fabs(square.b_high));
    const double most_chroma = std::sqrt(a_far * a_far + b_far * b_far);
    const double margin = 2 * chroma_margin;
    const double least_mean = std::max(0.0, (wanted_chroma + least_chroma) / 2 - margin);
    const double most_mean = (wanted_chroma + most_chroma) / 2 + margin;
    CellReach reach;
    // G falls as the mean C*ab grows; C' = |((1 + G) a*, b*)| is at most
    // (1 + G) C*ab.
    reach.least_stretch = stretch_at(most_mean);
    reach.most_stretch = stretch_at(least_mean);
    const double most_mean_prime = reach.most_stretch * most_mean;
    reach.turn = rotation_adds(wanted_arc, wanted_chroma, cell_arc, least_chroma, most_chroma)
                     ? 0
                     : most_turn(wanted_arc, cell_arc);
    reach.share = std::max(0.0, 1 - rotation_at(most_mean_prime) * reach.turn / 2) * (1 - 1e-6);
    const double most_weight = 1 + 0.045 * most_mean_prime;
    reach.share_over_weight = std::isfinite(most_weight) ? reach.share / (most_weight * most_weight) : 0;
    reach.most_hue_weight = most_hue_weight(wanted_arc, cell_arc);
    return reach;
}

// Whether the entry with the table's colour lab could be within reach of
// the colour, by bounds that need no hue angle, cheapest first.
bool within_reach(const Lab& wanted, double wanted_chroma, const Lab& lab, const CellReach& terms,
                  double most_lightness_weight, double reach_squared) {
    const double lightness = std::max(0.0, std::fabs(lab.lightness - wanted.lightness) - lightness_margin) /
                             most_lightness_weight;
    const double lightness_term = lightness * lightness;
    const double da = terms.least_stretch * std::max(0.0, std::fabs(lab.a - wanted.a) - 2 * chroma_margin);
    const double db = std::max(0.0, std::fabs(lab.b - wanted.b) - 2 * chroma_margin);
    // First with the cell's S_C at its most: no square root.
    if (lightness_term + terms.share_over_weight * (da * da + db * db) > reach_squared) return false;
    // Then with S_C at its most for this entry's C*ab.
    const double chroma = std::sqrt(lab.a * lab.a + lab.b * lab.b);
    const double mean_prime = terms.most_stretch * ((wanted_chroma + chroma) / 2 + 2 * chroma_margin);
    const double weight = 1 + 0.045 * mean_prime;
    // p^2 + q^2 >= (dC'^2 + dH'^2) / S_C^2, S_H being at most S_C.
    double plane = (da * da + db * db) / (weight * weight);
    if (lightness_term + terms.share * plane > reach_squared) return false;
    // Between saturated colours S_H may be half S_C or less; where dC' is
    // small, as between colours of about the same chroma, most of the
    // distance is dH', over S_H alone. |dC'| is at most the larger gap of one
    // chroma stretched as far as it goes over the other.
    if (weight > 1.5) {
        const double most_chroma_gap =
            std::max({0.0, terms.most_stretch * (chroma + 2 * chroma_margin) - wanted_chroma,
                      terms.most_stretch * wanted_chroma - (chroma - 2 * chroma_margin)});
        const double hue_weight = 1 + 0.015 * mean_prime * terms.most_hue_weight;
        plane = std::max(plane, (da * da + db * db - most_chroma_gap * most_chroma_gap) / (hue_weight * hue_weight));
        if (lightness_term + terms.share * plane > reach_squared) return false;
    }
    if (terms.turn == 0) return true;
    // R_T is never above 0, so the rotation term adds where dC' and dH'
    // differ in sign. dC' (the entry's C' less the colour's) is surely above
    // 0 for an entry of more than most_stretch times the colour's C*ab, and
    // below 0 for one of less than its share of it; dH' takes the sign of the
    // turn from the colour's hue to the entry's, the cross product's.
    const double cross = wanted.a * lab.b - lab.a * wanted.b;
    const double cross_margin = 2 * chroma_margin * (std::fabs(wanted.a) + std::fabs(wanted.b)) + 1e-9;
    const bool more = chroma - 2 * chroma_margin > terms.most_stretch * wanted_chroma * (1 + 1e-12);
    const bool less = wanted_chroma > terms.most_stretch * (chroma + 2 * chroma_margin) * (1 + 1e-12);
    if ((more && cross < -cross_margin) || (less && cross > cross_margin)) {
        return lightness_term + (1 - 1e-6) * plane <= reach_squared;
    }
    // |R_T| at its most for this entry's C'.
    const double turn = rotation_at(mean_prime) * terms.turn;
    if (lightness_term + (1 - turn / 2) * (1 - 1e-6) * plane > reach_squared) return false;
    // p^2 + q^2 - turn p q with q small beside a colour of little chroma:
    // |dH'| <= 2 sqrt(C1' C2'), C' between C*ab and most_stretch C*ab, and
    // S_H at least 1 + 0.015 C' T at the least mean C' and T; while |dC'| is
    // at least the gap between one C*ab and the other stretched.
    const double least_hue_weight =
        1 + 0.015 * std::max(0.0, (wanted_chroma + chroma) / 2 - chroma_margin) * hue_weights().least;
    const double most_hue = 2 * terms.most_stretch * std::sqrt(wanted_chroma * (chroma + 2 * chroma_margin)) /
                            least_hue_weight;
    const double least_chroma_gap =
        std::max({0.0, chroma - 2 * chroma_margin - terms.most_stretch * wanted_chroma,
                  wanted_chroma - terms.most_stretch * (chroma + 2 * chroma_margin)});
    const double p = std::max(least_chroma_gap / weight, std::sqrt(std::max(0.0, plane - most_hue * most_hue)));
    // The least over q in 0..most_hue, which grows with p.
    const double least = turn * p / 2 <= most_hue ? p * p * (1 - turn * turn / 4)
                                                  : p * p + most_hue * most_hue - turn * p * most_hue;
    return lightness_term + least * (1 - 1e-6) <= reach_squared;
}

// The count nearest among the places whose bounds come within reach;
// fewer when fewer do. Every place left out is farther than reach.
// Where one colour's search stands: the count nearest of the places worked
// out so far, farthest on top, and a mark on each place worked out.
struct Held {
    std::vector<Candidate> nearest;
    std::vector<char> worked;
    std::vector<std::size_t> worked_places;
};

// Works out the place exactly and keeps it if it is among the count nearest.
void work_out(EntryPool& pool, const Lab& wanted, std::size_t count, std::size_t place, Held& held) {
    const auto farther = [&pool](const Candidate& a, const Candidate& b) { return nearer(pool, a, b); };
    held.worked[place] = 1;
    held.worked_places.push_back(place);
    const Candidate candidate{place, lab_difference(wanted, exact_lab(pool, place))};
    if (held.nearest.size() < count) {
        held.nearest.push_back(candidate);
        std::push_heap(held.nearest.begin(), held.nearest.end(), farther);
    } else if (nearer(pool, candidate, held.nearest.front())) {
        std::pop_heap(held.nearest.begin(), held.nearest.end(), farther);
        held.nearest.back() = candidate;
        std::push_heap(held.nearest.begin(), held.nearest.end(), farther);
    }
}

// Works out every place not yet worked out whose bounds could put it among
// the count nearest, as long as it stays within reach: afterwards every
// place left out is farther than reach or than the farthest held.
void look_within(EntryPool& pool, const Lab& wanted, std::size_t count, const std::vector<char>& taken,
                 double reach, Held& held, std::vector<std::pair<double, std::size_t>>& bounds) {
    const double wanted_chroma = std::sqrt(wanted.a * wanted.a + wanted.b * wanted.b);
    HueArc wanted_arc;
    if (wanted_chroma > 0) wanted_arc = arc_of({{wanted.a, wanted.b}});
    const std::array<HueArc, chroma_cells>& arcs = cell_arcs();
    // No entry farther in L* than lightness_reach is within reach: S_L grows
    // with the mean L*'s distance from 50 and is at most 1.75; a window
    // narrowed to what its own S_L allows holds for the narrower one too.
    double lightness_reach = reach * 1.75 * 1.001 + lightness_margin;
    double most_lightness_weight = 1.75;
    for (int narrowing = 0; narrowing < 2; ++narrowing) {
        const double farthest_mean = std::max(std::fabs(wanted.lightness - lightness_reach / 2 - 50),
                                              std::fabs(wanted.lightness + lightness_reach / 2 - 50));
        most_lightness_weight = lightness_weight(50 + farthest_mean) * 1.001;
        lightness_reach = reach * most_lightness_weight + lightness_margin;
    }
    const double reach_squared = reach * reach * (1 + 1e-9);
    const double loosest_base = 1 + 0.0675 * (wanted_chroma + 4 * chroma_margin);
    bounds.clear();
    for (std::size_t cell = 0; cell < chroma_cells; ++cell) {
        const std::size_t start = pool.cell_start[cell], end = pool.cell_start[cell + 1];
        if (start == end) continue;
        const CellSquare square = cell_square(cell);
        const double a_gap = std::max(0.0, std::max(square.a_low - wanted.a, wanted.a - square.a_high) - 2 * chroma_margin);
        const double b_gap = std::max(0.0, std::max(square.b_low - wanted.b, wanted.b - square.b_high) - 2 * chroma_margin);
        // Most cells are far: the search's loosest bound of a cell passes
        // them over before the closer one is worked out.
        const double distance = std::sqrt(a_gap * a_gap + b_gap * b_gap);
        if (0.366025 * distance / (loosest_base + 0.03375 * distance) * (1 - 1e-6) - 1e-9 > reach) continue;
        const CellReach terms = cell_reach(wanted_chroma, wanted_arc, cell, arcs[cell]);
        const double stretched_gap = terms.least_stretch * a_gap;
        const double cell_bound = terms.share_over_weight * (stretched_gap * stretched_gap + b_gap * b_gap);
        if (cell_bound > reach_squared) continue;
        // What the cell's chroma and hue terms leave of the reach, in L*.
        const double cell_lightness_reach =
            std::min(lightness_reach, std::sqrt(reach_squared - cell_bound) * most_lightness_weight + lightness_margin);
        // The cell's places run in order of L*.
        std::size_t low = start, high = end;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (table_lab(pool, middle).lightness < wanted.lightness - cell_lightness_reach) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        for (std::size_t place = low; place < end; ++place) {
            const Lab lab = table_lab(pool, place);
            if (lab.lightness > wanted.lightness + cell_lightness_reach) break;
            if (taken[place] || held.worked[place]) continue;
            if (!within_reach(wanted, wanted_chroma, lab, terms, most_lightness_weight, reach_squared)) continue;
            const double bound = ciede2000_floor(wanted, exact_lab(pool, place));
            if (bound <= reach) bounds.emplace_back(bound, place);
        }
    }
    // Worked out exactly in order of bound, until no place left can come
    // nearer than the farthest held.
    std::sort(bounds.begin(), bounds.end());
    for (const auto& [bound, place] : bounds) {
        if (held.nearest.size() == count && bound > held.nearest.front().cost) break;
        work_out(pool, wanted, count, place, held);
    }
}

// The colours in a chain, each next the nearest left to the last (by the
// distance in CIELAB): one after another, two colours near each other reach
// about as far for their nearest entries, so each one's reach is guessed
// well from the last one's.
std::vector<std::size_t> chain_order(const std::vector<Lab>& colours) {
    std::vector<std::size_t> order;
    std::vector<char> chained(colours.size(), 0);
    std::size_t last = 0;
    for (std::size_t k = 0; k < colours.size(); ++k) {
        if (k > 0) {
            double least = std::numeric_limits<double>::infinity();
            const Lab from = colours[last];
            for (std::size_t i = 0; i < colours.size(); ++i) {
                if (chained[i]) continue;
                const double dl = colours[i].lightness - from.lightness;
                const double da = colours[i].a - from.a, db = colours[i].b - from.b;
                const double distance = dl * dl + da * da + db * db;
                if (distance < least) {
                    least = distance;
                    last = i;
                }
            }
        }
        chained[last] = 1;
        order.push_back(last);
    }
    return order;
}

}  // namespace

std::vector<std::vector<Candidate>> nearest_entries_of_each(EntryPool& pool, const std::vector<Lab>& wanted,
                                                            std::size_t count, const std::vector<char>& taken) {
    std::vector<std::vector<Candidate>> found(wanted.size());
    if (count == 0) return found;
    std::size_t untaken = 0;
    for (const char mark : taken) untaken += mark == 0 ? 1 : 0;
    count = std::min(count, untaken);
    if (count == 0) return found;
    std::vector<std::pair<double, std::size_t>> bounds;
    Held held;
    held.worked.assign(pool.entries.size(), 0);
    double reach = 8;
    for (const std::size_t i : chain_order(wanted)) {
        // The colours lie close together: each one's reach is guessed from
        // the last one's farthest, and widened where that was not enough;
        // what was worked out for the narrower reach is kept.
        held.nearest.clear();
        for (;;) {
            look_within(pool, wanted[i], count, taken, reach, held, bounds);
            if (held.nearest.size() == count && held.nearest.front().cost <= reach) break;
            reach = held.nearest.size() == count ? held.nearest.front().cost : reach * 1.5;
        }
        for (const std::size_t place : held.worked_places) held.worked[place] = 0;
        held.worked_places.clear();
        std::sort(held.nearest.begin(), held.nearest.end(),
                  [&pool](const Candidate& a, const Candidate& b) { return nearer(pool, a, b); });
        found[i] = held.nearest;
        reach = found[i].back().cost * 1.02 + 0.01;
    }
    return found;
}
