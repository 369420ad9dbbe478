#include "fit/entry_search.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// CIEDE2000's weight of the lightness difference at mean lightness L.
double lightness_weight(double lightness) {
    const double offset = (lightness - 50) * (lightness - 50);
    return 1 + 0.015 * offset / std::sqrt(20 + offset);
}

// One reachable entry and its encoded colour's CIELAB, each value in 256ths.
struct EntryLabRow {
    std::uint16_t entry;
    std::int16_t lightness;
    std::int16_t a;
    std::int16_t b;
};

#include "fit/entry_lab_table.inc"

constexpr std::size_t table_rows = std::size(entry_lab_rows);

Lab lab_of_row(std::size_t row) {
    const EntryLabRow& item = entry_lab_rows[row];
    return {item.lightness / 256.0, item.a / 256.0, item.b / 256.0};
}

// One colour at a time: converting the neighbours of an entry in the same
// call would mostly convert entries that the bounds pass over.
const Lab& exact_lab(EntryPool& pool, std::size_t place) {
    if (pool.lab_slot[place] == 0) {
        pool.lab.push_back(lab_colour(decode_entry(pool.entries[place])));
        pool.lab_slot[place] = static_cast<std::uint16_t>(pool.lab.size());
    }
    return pool.lab[pool.lab_slot[place] - 1u];
}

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
    const double share = both_above ? 1 - 1e-6 : 1 - rotation * 0.8660255 / 2;
    // da' = (1 + G) da, G at least its value at the most mean chroma C*;
    // and dC'^2 + dH'^2 = da'^2 + db^2.
    const double least_stretch = 1.5 - 0.5 * std::sqrt(seventh(most_mean) / (seventh(most_mean) + twenty_five));
    const double stretched = least_stretch * da;
    const double apart = (stretched * stretched + db * db) / (chroma_weight * chroma_weight);
    const double squared = (lightness / weight) * (lightness / weight) + share * apart;
    return std::max(0.0, std::sqrt(squared) * (1 - 1e-6) - 1e-9);
}

}  // namespace

Lab table_lab(const EntryPool& pool, std::size_t place) { return lab_of_row(pool.rows[place]); }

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
    pool.cell_start = cell_starts(pool);
    return pool;
}

std::vector<Candidate> nearest_entries(EntryPool& pool, const Lab& wanted, std::size_t count,
                                       const std::vector<char>& taken) {
    const auto nearer = [&pool](const Candidate& a, const Candidate& b) {
        return a.cost < b.cost || (a.cost == b.cost && pool.entries[a.place] < pool.entries[b.place]);
    };
    // The best so far, farthest on top.
    std::vector<Candidate> best;
    if (count == 0) return best;
    const double infinity = std::numeric_limits<double>::infinity();
    const auto threshold = [&] { return best.size() == count ? best.front().cost : infinity; };
    const double target = wanted.lightness;
    const double wanted_chroma = std::sqrt(wanted.a * wanted.a + wanted.b * wanted.b);
    const bool wanted_above = wanted.b > chroma_margin;
    const auto lightness_at = [&pool](std::size_t place) {
        return entry_lab_rows[pool.rows[place]].lightness / 256.0;
    };
    // No entry beyond a walk's next place in its cell is nearer than this:
    // its L* lies at least the table's distance less the margin away, and
    // the bound grows with that distance faster than S_L does. The small
    // factor covers S_L's change across the margin and the rounding of the
    // costs.
    const auto side_bound = [&](std::size_t place) {
        const double lightness = lightness_at(place);
        const double distance = std::max(0.0, std::fabs(lightness - target) - lightness_margin);
        return distance / (lightness_weight((lightness + target) / 2) * 1.001) - 1e-9;
    };
    // A bound from the distance d in the a*b* plane (less the margins). The
    // entry's C*ab is at most the wanted colour's plus d, so S_C is at most
    // K + 0.03375 d, K = 1 + 0.0675 (C*ab + 4 margins), and the bound of the
    // whole difference at least sqrt(share) d / (K + 0.03375 d), which grows
    // with d; share is the rotation term's least, or nearly 1 for two
    // colours above b* = 0.
    const double reach_base = 1 + 0.0675 * (wanted_chroma + 4 * chroma_margin);
    const auto plane_bound = [&](double distance, double share_root) {
        return share_root * distance / (reach_base + 0.03375 * distance) * (1 - 1e-6) - 1e-9;
    };
    // The same without square roots: past the squared d where that bound
    // meets the threshold, an entry is out.
    const auto reach = [&](double limit, double share_root) {
        const double unrounded = (limit + 1e-9) / (1 - 1e-6);
        const double denominator = share_root - 0.03375 * unrounded;
        if (!(denominator > 0)) return infinity;
        const double distance = unrounded * reach_base / denominator * (1 + 1e-9);
        return distance * distance;
    };
    constexpr double any_share_root = 0.366025;
    constexpr double above_share_root = 0.9999995;

    // Two walks per cell, up and down in lightness from the target, each
    // with its cell's bound. A cell is opened, its walks set out, only when
    // its bound comes to be the least: most cells never are.
    struct Walk {
        std::size_t next;   // up: the next place; down: one past it
        std::size_t limit;  // up: the cell's end; down: its start
        bool up;
        bool opened;
        double cell_bound;
    };
    std::vector<Walk> walks;
    struct Step {
        double bound;
        std::size_t walk;
    };
    const auto later_step = [](const Step& a, const Step& b) { return a.bound > b.bound; };
    std::vector<Step> steps;
    const auto step_of = [&](std::size_t index) {
        const Walk& walk = walks[index];
        return Step{std::max(walk.cell_bound, side_bound(walk.up ? walk.next : walk.next - 1)), index};
    };
    for (std::size_t cell = 0; cell < chroma_cells; ++cell) {
        const std::size_t start = pool.cell_start[cell], end = pool.cell_start[cell + 1];
        if (start == end) continue;
        // The cell's square, open outwards at the plane's edges.
        const double a_low = cell / 16 == 0 ? -infinity : -128.0 + 16.0 * static_cast<double>(cell / 16);
        const double a_high = cell / 16 == 15 ? infinity : -112.0 + 16.0 * static_cast<double>(cell / 16);
        const double b_low = cell % 16 == 0 ? -infinity : -128.0 + 16.0 * static_cast<double>(cell % 16);
        const double b_high = cell % 16 == 15 ? infinity : -112.0 + 16.0 * static_cast<double>(cell % 16);
        const double da = std::max(0.0, std::max(a_low - wanted.a, wanted.a - a_high) - 2 * chroma_margin);
        const double db = std::max(0.0, std::max(b_low - wanted.b, wanted.b - b_high) - 2 * chroma_margin);
        const bool above = wanted_above && b_low > chroma_margin;
        const double cell_bound = plane_bound(std::sqrt(da * da + db * db), above ? above_share_root : any_share_root);
        walks.push_back({start, end, true, false, cell_bound});
        steps.push_back({cell_bound, walks.size() - 1});
    }
    std::make_heap(steps.begin(), steps.end(), later_step);
    // Sets out the walks of the cell at walks[index], from its first place
    // at or above the target's lightness.
    const auto open_cell = [&](std::size_t index) {
        const std::size_t start = walks[index].next, end = walks[index].limit;
        std::size_t low = start, high = end;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (lightness_at(middle) < target) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        const double cell_bound = walks[index].cell_bound;
        walks[index] = {low, end, true, true, cell_bound};
        if (low < end) {
            steps.push_back(step_of(index));
            std::push_heap(steps.begin(), steps.end(), later_step);
        }
        if (low > start) {
            walks.push_back({low, start, false, true, cell_bound});
            steps.push_back(step_of(walks.size() - 1));
            std::push_heap(steps.begin(), steps.end(), later_step);
        }
    };

    // Entries walked past, least bound of the whole difference on top; each
    // is converted exactly only when no entry left has a smaller bound.
    struct Pending {
        double bound;
        std::size_t place;
    };
    const auto later = [](const Pending& a, const Pending& b) { return a.bound > b.bound; };
    std::vector<Pending> pending;
    double reach_limit = -1, reach_any = infinity, reach_above = infinity;
    for (;;) {
        const double walk_bound = steps.empty() ? infinity : steps.front().bound;
        const double pending_bound = pending.empty() ? infinity : pending.front().bound;
        if (std::min(walk_bound, pending_bound) > threshold() || (steps.empty() && pending.empty())) break;
        if (pending_bound <= walk_bound) {
            const std::size_t place = pending.front().place;
            std::pop_heap(pending.begin(), pending.end(), later);
            pending.pop_back();
            const Candidate candidate{place, lab_difference(wanted, exact_lab(pool, place))};
            if (best.size() < count) {
                best.push_back(candidate);
                std::push_heap(best.begin(), best.end(), nearer);
            } else if (nearer(candidate, best.front())) {
                std::pop_heap(best.begin(), best.end(), nearer);
                best.back() = candidate;
                std::push_heap(best.begin(), best.end(), nearer);
            }
            continue;
        }
        std::pop_heap(steps.begin(), steps.end(), later_step);
        if (!walks[steps.back().walk].opened) {
            const std::size_t index = steps.back().walk;
            steps.pop_back();
            open_cell(index);
            continue;
        }
        Walk& walk = walks[steps.back().walk];
        const std::size_t place = walk.up ? walk.next++ : --walk.next;
        if (walk.next != walk.limit) {
            steps.back() = step_of(steps.back().walk);
            std::push_heap(steps.begin(), steps.end(), later_step);
        } else {
            steps.pop_back();
        }
        if (taken[place]) continue;
        const Lab lab = table_lab(pool, place);
        const double limit = threshold();
        if (limit != reach_limit) {
            reach_limit = limit;
            reach_any = reach(limit, any_share_root);
            reach_above = reach(limit, above_share_root);
        }
        const double da = std::max(0.0, std::fabs(wanted.a - lab.a) - 2 * chroma_margin);
        const double db = std::max(0.0, std::fabs(wanted.b - lab.b) - 2 * chroma_margin);
        if (da * da + db * db > (wanted_above && lab.b > chroma_margin ? reach_above : reach_any)) continue;
        const double bound =
            bounded_difference(wanted, wanted_chroma, lab, std::sqrt(lab.a * lab.a + lab.b * lab.b));
        if (bound > threshold()) continue;
        pending.push_back({bound, place});
        std::push_heap(pending.begin(), pending.end(), later);
    }
    std::sort_heap(best.begin(), best.end(), nearer);
    return best;
}
