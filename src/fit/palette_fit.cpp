#include "fit/palette_fit.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <tuple>

#include "fit/assignment.hpp"
#include "fit/colour_difference.hpp"
#include "fit/reachable_entries.hpp"

namespace {

// Candidates to start with: most colours take one of their nearest few.
constexpr std::size_t first_candidates = 2;
// A row whose choices did not prove the assignment takes this many times as
// many. In a crowded palette (256 colours that want the same few entries)
// every row needs a hundred or more, and each round costs a whole solve:
// doubling took 8 to 10 rounds; eight times takes 4 or 5, and costs less
// than four or sixteen times (docs/performance.md).
constexpr std::size_t growth = 8;

// Fewer rows than this are never taken as crowded.
constexpr std::size_t crowded_rows = 64;
// A box of CIELAB this wide across holds a few hundred entries: as many
// colours within one all want the same ones. Every crowded palette of the
// benchmark is under 17 across, a real 256-colour palette over 250.
constexpr double crowded_extent = 30;

// Slack for the rounding of the assignment's potentials.
constexpr double potential_slack = 1e-9;

std::tuple<std::int32_t, std::int32_t, std::int32_t> key_of(const Colour& colour) {
    return {colour.red, colour.green, colour.blue};
}

Colour clamped(const Colour& colour) {
    return {std::clamp(colour.red, 0, 255), std::clamp(colour.green, 0, 255), std::clamp(colour.blue, 0, 255)};
}

// Every reachable entry, once per process: the CIELAB colours it gathers
// serve the later fits too.
EntryPool& reachable_entry_pool() {
    static EntryPool pool = reachable_pool();
    return pool;
}

// The diagonal of the colours' box in CIELAB.
double lab_extent(const std::vector<Lab>& colours) {
    if (colours.empty()) return 0;
    Lab least = colours.front(), most = colours.front();
    for (const Lab& colour : colours) {
        least = {std::min(least.lightness, colour.lightness), std::min(least.a, colour.a), std::min(least.b, colour.b)};
        most = {std::max(most.lightness, colour.lightness), std::max(most.a, colour.a), std::max(most.b, colour.b)};
    }
    const double lightness = most.lightness - least.lightness, a = most.a - least.a, b = most.b - least.b;
    return std::sqrt(lightness * lightness + a * a + b * b);
}

std::size_t distinct_columns(const std::vector<std::vector<Choice>>& choices) {
    std::vector<std::size_t> columns;
    for (const auto& row : choices) {
        for (const Choice& choice : row) columns.push_back(choice.column);
    }
    std::sort(columns.begin(), columns.end());
    return static_cast<std::size_t>(std::unique(columns.begin(), columns.end()) - columns.begin());
}

}  // namespace

std::vector<Candidate> assign_entries(EntryPool& pool, const std::vector<Lab>& wanted, const std::vector<char>& taken) {
    const std::size_t rows = wanted.size();
    // A colour never needs more than its rows nearest untaken entries: were
    // it given one farther off, one of those would be free for it, no dearer.
    std::vector<std::size_t> counts(rows, std::min(first_candidates, rows));
    // Each colour's search goes on from where the last round left it,
    // started when first needed.
    std::vector<NearestSearch> searches(rows);
    std::vector<char> started(rows, 0);
    std::vector<std::vector<Candidate>> nearest(rows);
    // A row whose list holds all it will ever need: all rows of its nearest
    // and the one after, or every untaken entry.
    std::vector<char> complete(rows, 0);
    // Many colours packed into a small part of CIELAB crowd the same few
    // entries, whatever their nearest: each will need all rows of them.
    bool crowded = rows >= crowded_rows && lab_extent(wanted) < crowded_extent;
    if (crowded) std::fill(counts.begin(), counts.end(), rows);
    // Each row's choices; those of a row that takes all rows of its nearest
    // and has them never change again, and its list is let go once they are
    // made: a crowded palette would hold both in full.
    std::vector<std::vector<Choice>> choices(rows);
    std::vector<char> settled(rows, 0);
    for (;;) {
        // Rows that take all at once find their nearest together, sharing
        // the work of entries near several of them.
        std::vector<std::size_t> taking_all;
        for (std::size_t i = 0; i < rows; ++i) {
            if (counts[i] == rows && !complete[i]) taking_all.push_back(i);
        }
        if (!taking_all.empty()) {
            std::vector<Lab> colours;
            for (const std::size_t i : taking_all) colours.push_back(wanted[i]);
            std::vector<std::vector<Candidate>> found = nearest_entries_of_each(pool, colours, rows + 1, taken);
            for (std::size_t k = 0; k < taking_all.size(); ++k) {
                nearest[taking_all[k]] = std::move(found[k]);
                complete[taking_all[k]] = 1;
            }
        }
        for (std::size_t i = 0; i < rows; ++i) {
            if (settled[i]) continue;
            // One more than the row may take: its cost bounds every entry
            // left out.
            if (!complete[i] && !started[i]) {
                searches[i] = start_search(pool, wanted[i]);
                started[i] = 1;
            }
            Candidate next;
            while (!complete[i] && nearest[i].size() < counts[i] + 1) {
                if (next_nearest(pool, searches[i], taken, next)) {
                    nearest[i].push_back(next);
                } else {
                    complete[i] = 1;
                }
            }
            choices[i].clear();
            choices[i].reserve(std::min(counts[i], nearest[i].size()));
            for (std::size_t c = 0; c < std::min(counts[i], nearest[i].size()); ++c) {
                choices[i].push_back({nearest[i][c].place, nearest[i][c].cost});
            }
            if (counts[i] >= rows && complete[i]) {
                settled[i] = 1;
                std::vector<Candidate>().swap(nearest[i]);
            }
        }
        // Colours that share so few nearest entries among them crowd the
        // same entries: the solve is not worth making before they have
        // taken all they will need.
        if (!crowded && rows >= crowded_rows && distinct_columns(choices) * 4 < rows) {
            crowded = true;
            std::fill(counts.begin(), counts.end(), rows);
            continue;
        }
        const Assignment assignment = least_cost_assignment(choices);
        // The potentials prove the assignment least over all entries when no
        // entry left out of a row's choices costs less than its potential
        // (every column's own value is at most 0).
        std::vector<std::size_t> unproven;
        for (std::size_t i = 0; i < rows; ++i) {
            if (counts[i] >= rows || nearest[i].size() <= counts[i]) continue;
            if (assignment.row_potential[i] <= nearest[i][counts[i]].cost + potential_slack) continue;
            unproven.push_back(i);
        }
        // Where most rows are unproven the colours crowd the same entries,
        // and nearly every row ends up needing all rows of its nearest:
        // each solve passes over them all again, so from then on a row that
        // is unproven takes all at once.
        crowded = crowded || (unproven.size() * 2 > rows && rows >= crowded_rows);
        for (const std::size_t i : unproven) counts[i] = crowded ? rows : std::min(counts[i] * growth, rows);
        if (!unproven.empty()) continue;
        // A row on a column outside its choices would have a potential of
        // about 1e9, above the cost of every entry, so it would have grown
        // until it has rows choices; and then one of them is free for it, which
        // the least-cost assignment would have taken instead.
        assert(assignment.complete);
        std::vector<Candidate> assigned(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            assigned[i].place = assignment.column_of_row[i];
            for (const Choice& choice : choices[i]) {
                if (choice.column == assigned[i].place) assigned[i].cost = choice.cost;
            }
        }
        return assigned;
    }
}

PaletteFit fit_palette(const std::vector<Colour>& colours, const std::vector<bool>& kept) {
    EntryPool& pool = reachable_entry_pool();
    PaletteFit fit;
    fit.entries.assign(colours.size(), 0);
    fit.colours.assign(colours.size(), Colour{});
    std::vector<char> taken(pool.entries.size(), 0);

    // Kept colours first: their entries are no longer free.
    using Key = std::tuple<std::int32_t, std::int32_t, std::int32_t>;
    std::map<Key, std::size_t> kept_of_numbers;  // by the numbers as written
    std::map<Key, std::size_t> kept_of_colour;   // by the colour as compared
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (!kept[i]) continue;
        fit.entries[i] = pack_colour(colours[i].red, colours[i].green, colours[i].blue);
        fit.colours[i] = colours[i];
        kept_of_numbers.try_emplace(key_of(colours[i]), i);
        kept_of_colour.try_emplace(key_of(clamped(colours[i])), i);
        // Few colours are kept: a plain search beats an index of the pool.
        const auto place = std::find(pool.entries.begin(), pool.entries.end(), fit.entries[i]);
        if (place != pool.entries.end()) taken[static_cast<std::size_t>(place - pool.entries.begin())] = 1;
    }

    // A copy of a kept colour, number for number, is that colour. One that
    // is the same colour only once clamped shares its entry too, but as a
    // colour in 0..255 that packs to it (itself clamped where that does),
    // never with numbers outside 0..255 written for the kept colour alone;
    // when no colour in 0..255 packs to the entry, it is fitted like the
    // others.
    std::vector<char> shared(colours.size(), 0);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (kept[i]) continue;
        const auto copy = kept_of_numbers.find(key_of(colours[i]));
        const auto same = kept_of_colour.find(key_of(clamped(colours[i])));
        const Colour own = clamped(colours[i]);
        if (copy != kept_of_numbers.end()) {
            fit.entries[i] = fit.entries[copy->second];
            fit.colours[i] = fit.colours[copy->second];
        } else if (same == kept_of_colour.end()) {
            continue;
        } else if (pack_colour(own.red, own.green, own.blue) == fit.entries[same->second]) {
            fit.entries[i] = fit.entries[same->second];
            fit.colours[i] = own;
        } else if (is_reachable(fit.entries[same->second])) {
            fit.entries[i] = fit.entries[same->second];
            fit.colours[i] = reachable_colour(fit.entries[i]);
        } else {
            continue;
        }
        shared[i] = 1;
    }

    // One row per distinct colour that is neither kept nor shares a kept
    // colour's entry.
    std::map<Key, std::size_t> row_of_colour;
    std::vector<Colour> row_colours;
    std::vector<std::size_t> row_of(colours.size(), 0);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (kept[i] || shared[i]) continue;
        const auto [row, added] = row_of_colour.try_emplace(key_of(clamped(colours[i])), row_colours.size());
        if (added) row_colours.push_back(clamped(colours[i]));
        row_of[i] = row->second;
    }

    const std::vector<Candidate> assigned = assign_entries(pool, lab_colours(row_colours), taken);
    std::vector<Colour> wanted;
    std::vector<Colour> encoded;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (!kept[i] && !shared[i]) {
            fit.entries[i] = pool.entries[assigned[row_of[i]].place];
            fit.colours[i] = reachable_colour(fit.entries[i]);
        }
        wanted.push_back(clamped(colours[i]));
        encoded.push_back(decode_entry(fit.entries[i]));
    }
    fit.differences = colour_differences(wanted, encoded);
    return fit;
}
