#include "fit/entry_search.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

double lightness_weight(double lightness) {
    const double offset = (lightness - 50) * (lightness - 50);
    return 1 + 0.015 * offset / std::sqrt(20 + offset);
}

namespace {

#include "fit/entry_lab_table.inc"

constexpr std::size_t table_rows = std::size(entry_lab_rows);

}  // namespace

const EntryLabRow* const entry_lab_table = entry_lab_rows;

// One colour at a time: converting the neighbours of an entry in the same
// call would mostly convert entries that the bounds pass over.
void convert_place(EntryPool& pool, std::size_t place) {
    pool.lab.push_back(lab_colour(decode_entry(pool.entries[place])));
    pool.lab_slot[place] = static_cast<std::uint16_t>(pool.lab.size());
}

namespace {

// least_difference with both colours' C*ab given.
double bounded_difference(const Lab& first, double chroma_first, const Lab& second, double chroma_second) {
    const double lightness = std::max(0.0, std::fabs(first.lightness - second.lightness) - lightness_margin);
    const double weight = lightness_weight((first.lightness + second.lightness) / 2) * 1.001;
    const double da = std::max(0.0, std::fabs(first.a - second.a) - 2 * chroma_margin);
    const double db = std::max(0.0, std::fabs(first.b - second.b) - 2 * chroma_margin);
    // The most that C', the mean chroma after a* is stretched by 1 + G, can
    // be: G is at most its value at the least mean chroma C*.
    const double margin = 2 * chroma_margin;
    const double least_mean = std::max(0.0, (chroma_first + chroma_second) / 2 - margin);
    const double most_mean = (chroma_first + chroma_second) / 2 + margin;
    const auto seventh = [](double c) { return c * c * c * c * c * c * c; };
    const double twenty_five = 6103515625.0;  // 25 to the 7th
    const double most_stretch = 1.5 - 0.5 * std::sqrt(seventh(least_mean) / (seventh(least_mean) + twenty_five));
    const double most_mean_prime = most_stretch * most_mean;
    // S_C = 1 + 0.045 C' and S_H = 1 + 0.015 C' T with T below 1.93: S_C
    // bounds both.
    const double chroma_weight = 1 + 0.045 * most_mean_prime;
    // The rotation term takes at most R_C sin 60 degrees of the two terms'
    // sum, R_C growing with C'. It turns only blues: where both colours'
    // b* is above 0, their hues and so their mean hue lie within 0..180
    // degrees, at least 95 from the blue at 275 where the rotation peaks,
    // and it takes less than a millionth.
    const bool both_above = first.b > chroma_margin && second.b > chroma_margin;
    const double rotation = 2 * std::sqrt(seventh(most_mean_prime) / (seventh(most_mean_prime) + twenty_five));
    const double turned = both_above ? 2e-6 : rotation * 0.8660255;
    // da' = (1 + G) da, G at least its value at the most mean chroma C*;
    // and dC'^2 + dH'^2 = da'^2 + db^2.
    const double least_stretch = 1.5 - 0.5 * std::sqrt(seventh(most_mean) / (seventh(most_mean) + twenty_five));
    const double stretched = least_stretch * da;
    const double apart = (stretched * stretched + db * db) / (chroma_weight * chroma_weight);
    // With p = dC'/S_C and q = dH'/S_H, the chroma and hue terms with the
    // rotation are p^2 + q^2 + R_T p q, at least (1 - r/2)(p^2 + q^2) for
    // |R_T| <= r, and at least s^2 - r s |q| for s^2 = p^2 + q^2 >= apart.
    // |dH'| = 2 sqrt(C1' C2') |sin(dh'/2)| and S_H >= 1 (T > 0.07), so |q| is
    // small beside a colour of little chroma: there the turn hardly counts.
    const double most_hue = 2 * most_stretch * std::sqrt((chroma_first + margin) * (chroma_second + margin));
    const double least_apart = std::sqrt(apart);
    double turned_apart = (1 - turned / 2) * apart;
    if (least_apart >= turned * most_hue / 2) {
        turned_apart = std::max(turned_apart, apart - turned * most_hue * least_apart);
    }
    const double squared = (lightness / weight) * (lightness / weight) + turned_apart;
    return std::max(0.0, std::sqrt(squared) * (1 - 1e-6) - 1e-9);
}

}  // namespace

double least_difference(const Lab& first, const Lab& second) {
    return bounded_difference(first, std::sqrt(first.a * first.a + first.b * first.b), second,
                              std::sqrt(second.a * second.a + second.b * second.b));
}

std::size_t chroma_cell(const Lab& colour) {
    const auto index = [](double value) {
        return static_cast<std::size_t>(std::clamp(std::floor((value + 128) / 16), 0.0, 15.0));
    };
    return index(colour.a) * 16 + index(colour.b);
}

CellSquare cell_square(std::size_t cell) {
    const double infinity = std::numeric_limits<double>::infinity();
    const std::size_t column = cell / 16, row = cell % 16;
    return {column == 0 ? -infinity : -128.0 + 16.0 * static_cast<double>(column),
            column == 15 ? infinity : -112.0 + 16.0 * static_cast<double>(column),
            row == 0 ? -infinity : -128.0 + 16.0 * static_cast<double>(row),
            row == 15 ? infinity : -112.0 + 16.0 * static_cast<double>(row)};
}

namespace {

// Where each cell's places begin, from the places' table rows (which run by
// cell).
std::vector<std::uint32_t> cell_starts(const EntryPool& pool) {
    std::vector<std::uint32_t> starts(chroma_cells + 1, 0);
    std::size_t place = 0;
    for (std::size_t cell = 0; cell < chroma_cells; ++cell) {
        starts[cell] = static_cast<std::uint32_t>(place);
        // Cells hold a few hundred places at most: a binary search for
        // their end keeps the pool's making cheap.
        std::size_t high = pool.entries.size();
        while (place < high) {
            const std::size_t middle = place + (high - place) / 2;
            if (chroma_cell(table_lab(pool, middle)) <= cell) {
                place = middle + 1;
            } else {
                high = middle;
            }
        }
    }
    starts[chroma_cells] = static_cast<std::uint32_t>(pool.entries.size());
    return starts;
}

}  // namespace

EntryPool entry_pool(const std::vector<std::int32_t>& entries) {
    std::vector<char> wanted(0x10000, 0);
    for (const std::int32_t entry : entries) wanted[static_cast<std::size_t>(entry)] = 1;
    EntryPool pool;
    for (std::size_t row = 0; row < table_rows; ++row) {
        if (!wanted[entry_lab_rows[row].entry]) continue;
        pool.entries.push_back(entry_lab_rows[row].entry);
        pool.rows.push_back(static_cast<std::uint16_t>(row));
    }
    pool.lab_slot.assign(pool.entries.size(), 0);
    pool.cell_start = cell_starts(pool);
    return pool;
}

EntryPool reachable_pool() {
    EntryPool pool;
    pool.entries.reserve(table_rows);
    pool.rows.reserve(table_rows);
    for (std::size_t row = 0; row < table_rows; ++row) {
        pool.entries.push_back(entry_lab_rows[row].entry);
        pool.rows.push_back(static_cast<std::uint16_t>(row));
    }
    pool.lab_slot.assign(table_rows, 0);
    // Kept from start to end: growing it would copy and touch it twice.
    pool.lab.reserve(table_rows);
    pool.cell_start = cell_starts(pool);
    return pool;
}

namespace {

// No entry beyond a walk's next place in its cell is nearer than this: its
// L* lies at least the table's distance less the margin away, and the bound
// grows with that distance faster than S_L does. The small factor covers
// S_L's change across the margin and the rounding of the costs.
double side_bound(const EntryPool& pool, const NearestSearch& search, std::size_t place) {
    const double lightness = table_lab(pool, place).lightness;
    const double target = search.wanted.lightness;
    const double distance = std::max(0.0, std::fabs(lightness - target) - lightness_margin);
    return distance / (lightness_weight((lightness + target) / 2) * 1.001) - 1e-9;
}

// A bound from the distance d in the a*b* plane (less the margins). The
// entry's C*ab is at most the wanted colour's plus d, so S_C is at most
// K + 0.03375 d, K = 1 + 0.0675 (C*ab + 4 margins), and the bound of the
// whole difference at least sqrt(share) d / (K + 0.03375 d), which grows
// with d; share is the rotation term's least, or nearly 1 for two colours
// above b* = 0.
double plane_bound(const NearestSearch& search, double distance, double share_root) {
    const double reach_base = 1 + 0.0675 * (search.wanted_chroma + 4 * chroma_margin);
    return share_root * distance / (reach_base + 0.03375 * distance) * (1 - 1e-6) - 1e-9;
}

constexpr double any_share_root = 0.366025;
constexpr double above_share_root = 0.9999995;

using Step = NearestSearch::Step;
using Pending = NearestSearch::Pending;

bool later_step(const Step& a, const Step& b) { return a.bound > b.bound; }
bool later_pending(const Pending& a, const Pending& b) { return a.bound > b.bound; }

// Restores the heap after the step on top has had its bound raised.
void sift_down_top(std::vector<Step>& steps) {
    const Step moved = steps.front();
    std::size_t at = 0;
    for (;;) {
        std::size_t child = 2 * at + 1;
        if (child >= steps.size()) break;
        if (child + 1 < steps.size() && later_step(steps[child], steps[child + 1])) ++child;
        if (!later_step(moved, steps[child])) break;
        steps[at] = steps[child];
        at = child;
    }
    steps[at] = moved;
}

void push_step(NearestSearch& search, std::size_t index, double bound) {
    search.steps.push_back({bound, index});
    std::push_heap(search.steps.begin(), search.steps.end(), later_step);
}

// The cell's bound is one of the chroma and hue terms alone, the side's one
// of the lightness term alone: CIEDE2000 squared is the sum of the two.
double step_bound(const EntryPool& pool, const NearestSearch& search, std::size_t index) {
    const NearestSearch::Walk& walk = search.walks[index];
    const double cell = std::max(0.0, walk.cell_bound);
    const double side = std::max(0.0, side_bound(pool, search, walk.up ? walk.next : walk.next - 1));
    return std::sqrt(cell * cell + side * side);
}

// Sets out the walks of the cell at walks[index], from its first place at
// or above the wanted lightness.
void open_cell(const EntryPool& pool, NearestSearch& search, std::size_t index) {
    const std::size_t start = search.walks[index].next, end = search.walks[index].limit;
    std::size_t low = start, high = end;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (table_lab(pool, middle).lightness < search.wanted.lightness) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const double cell_bound = search.walks[index].cell_bound;
    search.walks[index] = {low, end, true, true, cell_bound};
    if (low < end) push_step(search, index, step_bound(pool, search, index));
    if (low > start) {
        search.walks.push_back({low, start, false, true, cell_bound});
        push_step(search, search.walks.size() - 1, step_bound(pool, search, search.walks.size() - 1));
    }
}

}  // namespace

NearestSearch start_search(const EntryPool& pool, const Lab& wanted) {
    NearestSearch search;
    search.wanted = wanted;
    search.wanted_chroma = std::sqrt(wanted.a * wanted.a + wanted.b * wanted.b);
    const bool wanted_above = wanted.b > chroma_margin;
    const double infinity = std::numeric_limits<double>::infinity();
    for (std::size_t cell = 0; cell < chroma_cells; ++cell) {
        const std::size_t start = pool.cell_start[cell], end = pool.cell_start[cell + 1];
        if (start == end) continue;
        const auto [a_low, a_high, b_low, b_high] = cell_square(cell);
        const double da = std::max(0.0, std::max(a_low - wanted.a, wanted.a - a_high) - 2 * chroma_margin);
        const double db = std::max(0.0, std::max(b_low - wanted.b, wanted.b - b_high) - 2 * chroma_margin);
        const bool above = wanted_above && b_low > chroma_margin;
        const double distance = std::sqrt(da * da + db * db);
        double cell_bound = plane_bound(search, distance, above ? above_share_root : any_share_root);
        // Beside a colour of little chroma the rotation hardly counts, as in
        // bounded_difference: |dH'| is at most 2 sqrt(C1' C2'), C' at most
        // 1.5 C*ab, here with the most C*ab of the cell's square.
        const double most_a = std::max(std::fabs(a_low), std::fabs(a_high));
        const double most_b = std::max(std::fabs(b_low), std::fabs(b_high));
        if (!above && most_a < infinity && most_b < infinity) {
            const double most_hue =
                3 * std::sqrt((search.wanted_chroma + 2 * chroma_margin) *
                              (std::sqrt(most_a * most_a + most_b * most_b) + 2 * chroma_margin));
            const double least_apart = plane_bound(search, distance, 1);
            const double turned = 2 * 0.8660255;
            if (least_apart >= turned * most_hue / 2) {
                const double squared = least_apart * least_apart - turned * most_hue * least_apart;
                cell_bound = std::max(cell_bound, std::sqrt(std::max(0.0, squared)) * (1 - 1e-6) - 1e-9);
            }
        }
        search.walks.push_back({start, end, true, false, cell_bound});
        search.steps.push_back({cell_bound, search.walks.size() - 1});
    }
    std::make_heap(search.steps.begin(), search.steps.end(), later_step);
    return search;
}

bool next_nearest(EntryPool& pool, NearestSearch& search, const std::vector<char>& taken, Candidate& next) {
    const double infinity = std::numeric_limits<double>::infinity();
    const auto farther = [&pool](const Candidate& a, const Candidate& b) { return nearer(pool, b, a); };
    for (;;) {
        const double walk_bound = search.steps.empty() ? infinity : search.steps.front().bound;
        const double pending_bound = search.pending.empty() ? infinity : search.pending.front().bound;
        // Given out only when every entry left is farther: one whose bound
        // equals its cost might yet come first by its entry.
        if (!search.converted.empty() && search.converted.front().cost < std::min(walk_bound, pending_bound)) {
            std::pop_heap(search.converted.begin(), search.converted.end(), farther);
            next = search.converted.back();
            search.converted.pop_back();
            return true;
        }
        if (search.steps.empty() && search.pending.empty()) return false;
        if (pending_bound <= walk_bound) {
            const Pending least = search.pending.front();
            const std::size_t place = least.place;
            std::pop_heap(search.pending.begin(), search.pending.end(), later_pending);
            search.pending.pop_back();
            if (!least.close) {
                search.pending.push_back({ciede2000_floor(search.wanted, exact_lab(pool, place)), place, true});
                std::push_heap(search.pending.begin(), search.pending.end(), later_pending);
                continue;
            }
            search.converted.push_back({place, lab_difference(search.wanted, exact_lab(pool, place))});
            std::push_heap(search.converted.begin(), search.converted.end(), farther);
            continue;
        }
        const std::size_t index = search.steps.front().walk;
        if (!search.walks[index].opened) {
            std::pop_heap(search.steps.begin(), search.steps.end(), later_step);
            search.steps.pop_back();
            open_cell(pool, search, index);
            continue;
        }
        NearestSearch::Walk& walk = search.walks[index];
        const std::size_t place = walk.up ? walk.next++ : --walk.next;
        if (walk.next != walk.limit) {
            // The walk stays on top while its bound is still the least.
            search.steps.front().bound = step_bound(pool, search, index);
            sift_down_top(search.steps);
        } else {
            std::pop_heap(search.steps.begin(), search.steps.end(), later_step);
            search.steps.pop_back();
        }
        if (taken[place]) continue;
        // With the entry's exact CIELAB colour the bound is close enough that
        // few entries walked past are ever worked out exactly. Converting
        // an entry costs more than the bound, so one that no search has
        // converted yet first takes the table's colour and a looser bound;
        // it is converted only if that bound comes to be the least.
        if (pool.lab_slot[place] != 0) {
            search.pending.push_back({ciede2000_floor(search.wanted, exact_lab(pool, place)), place, true});
        } else {
            const Lab lab = table_lab(pool, place);
            const double chroma = std::sqrt(lab.a * lab.a + lab.b * lab.b);
            search.pending.push_back({bounded_difference(search.wanted, search.wanted_chroma, lab, chroma), place, false});
        }
        std::push_heap(search.pending.begin(), search.pending.end(), later_pending);
    }
}

std::vector<Candidate> nearest_entries(EntryPool& pool, const Lab& wanted, std::size_t count,
                                       const std::vector<char>& taken) {
    std::vector<Candidate> found;
    if (count == 0) return found;
    NearestSearch search = start_search(pool, wanted);
    Candidate next;
    while (found.size() < count && next_nearest(pool, search, taken, next)) found.push_back(next);
    return found;
}
