#include "quantise/palette_packing.hpp"

#include <algorithm>
#include <deque>
#include <iterator>

namespace {

// Reorderings tried with each heuristic; each costs about as much as the
// first, and past a few dozen they seldom find a smaller packing.
constexpr std::size_t reorderings = 32;
// How many times overload-and-remove may take a set back out of a palette,
// per set and in all, before it places the rest plainly: it need not
// settle, and on art that no packing holds it would go round for long.
constexpr std::size_t evictions_per_set = 8;
constexpr std::size_t most_evictions = 4096;
// The exact search runs over at most this many sets, and gives up past this
// many placements, keeping what the heuristics found.
constexpr std::size_t most_searched_sets = 24;
constexpr std::size_t most_search_steps = 100000;

// A generator of our own (a 64-bit linear congruential one, the high bits
// taken): the same reorderings on every platform.
struct Shuffler {
    std::uint64_t state;
    std::size_t below(std::size_t bound) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::size_t>((state >> 33) % bound);
    }
};

// The colours two ascending sets share.
std::size_t shared_colours(const ColourSet& first, const ColourSet& second) {
    std::size_t shared = 0;
    for (std::size_t i = 0, j = 0; i < first.size() && j < second.size();) {
        if (first[i] < second[j]) ++i;
        else if (second[j] < first[i]) ++j;
        else ++shared, ++i, ++j;
    }
    return shared;
}

ColourSet set_union(const ColourSet& first, const ColourSet& second) {
    ColourSet joined;
    joined.reserve(first.size() + second.size());
    std::set_union(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(joined));
    return joined;
}

bool inside(const ColourSet& inner, const ColourSet& outer) {
    return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

// A packing in the making: the sets in each palette, and its colours.
struct Group {
    std::vector<std::size_t> members;
    ColourSet colours;
};

// Each set, in this order, into the first palette with room for it; with
// best_fit, into the one with room that shares most of its colours. Given
// up, with one palette past limit, as soon as it needs that many.
std::vector<Group> fit_in_order(const std::vector<ColourSet>& sets, const std::vector<std::size_t>& order,
                                std::size_t capacity, bool best_fit, std::size_t limit) {
    std::vector<Group> groups;
    for (const std::size_t s : order) {
        if (groups.size() > limit) break;
        std::size_t chosen = groups.size();
        std::size_t most_shared = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (union_size(groups[g].colours, sets[s]) > capacity) continue;
            const std::size_t shared = shared_colours(groups[g].colours, sets[s]);
            if (chosen == groups.size() || (best_fit && shared > most_shared)) {
                chosen = g;
                most_shared = shared;
            }
            if (!best_fit) break;
        }
        if (chosen == groups.size()) groups.push_back({});
        groups[chosen].members.push_back(s);
        groups[chosen].colours = set_union(groups[chosen].colours, sets[s]);
    }
    return groups;
}

// Overload-and-remove: each set goes to the palette that shares most of its
// colours even when that overfills it; an overfilled palette then gives up
// the sets that least share its other colours, which go round again and
// avoid the palette that gave them up. Past the eviction budget the rest go
// in plainly. Given up, with one palette past limit, as soon as it needs
// that many. Each palette counts its members' colours in a table, so that a
// member's own colours are found without going over the others.
std::vector<Group> overload_and_remove(const std::vector<ColourSet>& sets, const std::vector<std::size_t>& order,
                                       std::size_t capacity, std::size_t limit) {
    ColourSet every;
    for (const std::size_t s : order) every.insert(every.end(), sets[s].begin(), sets[s].end());
    std::sort(every.begin(), every.end());
    every.erase(std::unique(every.begin(), every.end()), every.end());
    std::vector<std::vector<std::size_t>> dense(sets.size());
    for (const std::size_t s : order) {
        for (const std::int32_t colour : sets[s]) {
            dense[s].push_back(static_cast<std::size_t>(std::lower_bound(every.begin(), every.end(), colour) - every.begin()));
        }
    }
    struct Counted {
        std::vector<std::size_t> members;
        std::vector<std::uint32_t> counts;  // members holding each colour
        std::size_t colours = 0;
    };
    std::vector<Counted> groups;
    const auto shared = [&](const Counted& group, std::size_t s) {
        std::size_t count = 0;
        for (const std::size_t c : dense[s]) count += group.counts[c] > 0 ? 1 : 0;
        return count;
    };
    std::deque<std::size_t> waiting(order.begin(), order.end());
    std::vector<std::size_t> refused_by(sets.size(), static_cast<std::size_t>(-1));
    std::size_t budget = std::min(evictions_per_set * order.size(), most_evictions);
    while (!waiting.empty() && groups.size() <= limit) {
        const std::size_t s = waiting.front();
        waiting.pop_front();
        std::size_t chosen = groups.size();
        std::size_t most_shared = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (g == refused_by[s]) continue;
            const std::size_t common = shared(groups[g], s);
            const bool fits = groups[g].colours + dense[s].size() - common <= capacity;
            if (budget == 0 && !fits) continue;
            if (common > most_shared || (chosen == groups.size() && fits)) {
                chosen = g;
                most_shared = common;
            }
        }
        if (chosen == groups.size()) groups.push_back({{}, std::vector<std::uint32_t>(every.size(), 0), 0});
        Counted& group = groups[chosen];
        group.members.push_back(s);
        for (const std::size_t c : dense[s]) group.colours += group.counts[c]++ == 0 ? 1 : 0;
        while (group.colours > capacity) {
            // The member with the most colours that no other member has, as
            // a share of its size; the latest of equals.
            std::size_t worst = 0;
            double worst_share = -1;
            for (std::size_t m = 0; m < group.members.size(); ++m) {
                const std::vector<std::size_t>& own = dense[group.members[m]];
                std::size_t alone = 0;
                for (const std::size_t c : own) alone += group.counts[c] == 1 ? 1 : 0;
                const double share = own.empty() ? 0 : static_cast<double>(alone) / static_cast<double>(own.size());
                if (share >= worst_share) {
                    worst = m;
                    worst_share = share;
                }
            }
            const std::size_t evicted = group.members[worst];
            group.members.erase(group.members.begin() + static_cast<std::ptrdiff_t>(worst));
            for (const std::size_t c : dense[evicted]) group.colours -= --group.counts[c] == 0 ? 1 : 0;
            refused_by[evicted] = chosen;
            waiting.push_back(evicted);
            // Once spent, no set overfills a palette again, so this ends.
            if (budget > 0) --budget;
        }
    }
    // Given up: as many palettes as show that it failed.
    if (!waiting.empty()) return std::vector<Group>(limit + 1);
    std::vector<Group> packed;
    for (const Counted& group : groups) {
        if (group.members.empty()) continue;
        packed.push_back({group.members, {}});
        for (std::size_t c = 0; c < every.size(); ++c) {
            if (group.counts[c] > 0) packed.back().colours.push_back(every[c]);
        }
    }
    return packed;
}

// Branch and bound over the sets in this order: each into a palette with
// room, or into a new one while that can still beat the best. Better groups
// replace best; false when it gave up before the search was done.
struct ExactSearch {
    const std::vector<ColourSet>& sets;
    const std::vector<std::size_t>& order;
    std::size_t capacity;
    std::size_t least_possible;
    std::vector<Group>& best;
    std::vector<Group> groups;
    std::size_t steps = 0;

    bool place(std::size_t at) {
        if (best.size() <= least_possible) return true;
        if (at == order.size()) {
            best = groups;
            return true;
        }
        const std::size_t s = order[at];
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (union_size(groups[g].colours, sets[s]) > capacity) continue;
            if (++steps > most_search_steps) return false;
            const ColourSet kept = groups[g].colours;
            groups[g].members.push_back(s);
            groups[g].colours = set_union(kept, sets[s]);
            const bool done = place(at + 1);
            groups[g].members.pop_back();
            groups[g].colours = kept;
            if (!done) return false;
        }
        if (groups.size() + 1 < best.size()) {
            if (++steps > most_search_steps) return false;
            groups.push_back({{s}, sets[s]});
            const bool done = place(at + 1);
            groups.pop_back();
            if (!done) return false;
        }
        return true;
    }
};

std::vector<std::size_t> largest_first(const std::vector<ColourSet>& sets, std::vector<std::size_t> places) {
    std::stable_sort(places.begin(), places.end(),
                     [&](std::size_t x, std::size_t y) { return sets[x].size() > sets[y].size(); });
    return places;
}

}  // namespace

std::size_t union_size(const ColourSet& first, const ColourSet& second) {
    return first.size() + second.size() - shared_colours(first, second);
}

std::vector<std::size_t> maximal_sets(const std::vector<ColourSet>& sets) {
    // Equal sets side by side first, so that each distinct set is compared
    // once: a screen has far fewer distinct sets than tiles.
    std::vector<std::size_t> order(sets.size());
    for (std::size_t s = 0; s < sets.size(); ++s) order[s] = s;
    std::sort(order.begin(), order.end(),
              [&](std::size_t x, std::size_t y) { return sets[x] < sets[y] || (sets[x] == sets[y] && x < y); });
    std::vector<std::size_t> distinct;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || sets[order[k]] != sets[order[k - 1]]) distinct.push_back(order[k]);
    }
    std::vector<std::size_t> kept;
    for (const std::size_t s : distinct) {
        bool covered = false;
        for (const std::size_t t : distinct) {
            covered = t != s && sets[t].size() > sets[s].size() && inside(sets[s], sets[t]);
            if (covered) break;
        }
        if (!covered) kept.push_back(s);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::vector<ColourSet> first_fit_decreasing(const std::vector<ColourSet>& sets, std::size_t capacity) {
    std::vector<std::size_t> places(sets.size());
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (sets[s].size() > capacity) return {};
        places[s] = s;
    }
    std::vector<ColourSet> palettes;
    for (const Group& group : fit_in_order(sets, largest_first(sets, places), capacity, false, sets.size())) {
        palettes.push_back(group.colours);
    }
    return palettes;
}

SetPacking pack_colour_sets(const std::vector<ColourSet>& sets, std::size_t capacity, std::size_t most_palettes) {
    SetPacking packing;
    for (const ColourSet& set : sets) {
        if (set.size() > capacity) return packing;
    }
    std::vector<std::size_t> kept = maximal_sets(sets);
    // Empty sets (tiles with no opaque pixel) need no palette.
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](std::size_t s) { return sets[s].empty(); }), kept.end());
    ColourSet every;
    for (const std::size_t s : kept) every = set_union(every, sets[s]);
    const std::size_t least_possible = std::max<std::size_t>(1, (every.size() + capacity - 1) / capacity);

    if (least_possible > most_palettes) return packing;

    // Every attempt stops once past most_palettes: on art that no packing
    // holds, most would otherwise go on to open hundreds.
    const std::vector<std::size_t> decreasing = largest_first(sets, kept);
    std::vector<Group> best = fit_in_order(sets, decreasing, capacity, false, most_palettes);
    const auto consider = [&](std::vector<Group> groups) {
        if (groups.size() < best.size()) best = std::move(groups);
    };
    consider(fit_in_order(sets, decreasing, capacity, true, most_palettes));
    consider(overload_and_remove(sets, decreasing, capacity, most_palettes));
    Shuffler shuffler{0x9E3779B97F4A7C15u};
    std::vector<std::size_t> order = kept;
    for (std::size_t round = 0; round < reorderings && best.size() > least_possible; ++round) {
        for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[shuffler.below(i)]);
        consider(fit_in_order(sets, order, capacity, false, most_palettes));
        consider(fit_in_order(sets, order, capacity, true, most_palettes));
        consider(overload_and_remove(sets, order, capacity, most_palettes));
    }
    if (best.size() > least_possible && kept.size() <= most_searched_sets) {
        ExactSearch search{sets, decreasing, capacity, least_possible, best, {}};
        search.place(0);
    }

    if (best.size() > most_palettes) return packing;
    for (const Group& group : best) packing.palettes.push_back(group.colours);
    packing.palette_of.assign(sets.size(), 0);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        for (std::size_t p = 0; p < packing.palettes.size(); ++p) {
            if (inside(sets[s], packing.palettes[p])) {
                packing.palette_of[s] = p;
                break;
            }
        }
    }
    return packing;
}
