#include "fit/palette_fit.hpp"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "driver/palette_reader.hpp"
#include "fit/colour_difference.hpp"
#include "fit/reachable_entries.hpp"
#include "textio/files.hpp"

namespace {

constexpr double same_total = 1e-7;

std::vector<bool> none_kept(std::size_t count) { return std::vector<bool>(count, false); }

std::tuple<int, int, int> key_of(const Colour& c) { return {c.red, c.green, c.blue}; }

Colour clamped(const Colour& c) {
    return {std::clamp(c.red, 0, 255), std::clamp(c.green, 0, 255), std::clamp(c.blue, 0, 255)};
}

// CIEDE2000 from each colour to every entry in entries, by a full scan.
std::vector<std::vector<double>> cost_matrix(const std::vector<Colour>& colours, const std::vector<std::int32_t>& entries) {
    std::vector<Colour> encoded;
    for (const std::int32_t entry : entries) encoded.push_back(decode_entry(entry));
    std::vector<Colour> wanted;
    for (const Colour& colour : colours) wanted.push_back(clamped(colour));
    const std::vector<Lab> entry_labs = lab_colours(encoded);
    const std::vector<Lab> wanted_labs = lab_colours(wanted);
    std::vector<std::vector<double>> cost(colours.size(), std::vector<double>(entries.size()));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        for (std::size_t j = 0; j < entries.size(); ++j) cost[i][j] = lab_difference(wanted_labs[i], entry_labs[j]);
    }
    return cost;
}

std::vector<std::int32_t> all_reachable() {
    std::vector<std::int32_t> entries;
    for (const ReachableEntry& item : reachable_entries()) entries.push_back(item.entry);
    return entries;
}

double sum_of(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) sum += value;
    return sum;
}

// An assignment solver of another kind: successive shortest augmenting paths
// found by Bellman-Ford over the residual graph (no potentials), each row
// choosing among its rows-count nearest columns of a full cost matrix.
double independent_least_total(const std::vector<std::vector<double>>& cost) {
    const std::size_t rows = cost.size();
    const std::size_t columns = cost.front().size();
    std::vector<std::vector<std::size_t>> arcs(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        std::vector<std::size_t> order(columns);
        for (std::size_t j = 0; j < columns; ++j) order[j] = j;
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(std::min(rows, columns)),
                          order.end(), [&](std::size_t a, std::size_t b) { return cost[i][a] < cost[i][b]; });
        arcs[i].assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(std::min(rows, columns)));
    }
    constexpr double none = std::numeric_limits<double>::infinity();
    std::vector<std::size_t> row_of_column(columns, rows);  // rows: free
    std::vector<std::size_t> column_of_row(rows, columns);  // columns: none yet
    for (std::size_t start = 0; start < rows; ++start) {
        // Distances along alternating paths from row start, with a queue of
        // rows whose distance fell (Bellman-Ford); arcs back to a column's
        // row cost minus its cost.
        std::vector<double> distance(columns, none), row_distance(rows, none);
        std::vector<std::size_t> from_row(columns, rows);
        std::deque<std::size_t> queue{start};
        std::vector<char> queued(rows, 0);
        row_distance[start] = 0;
        queued[start] = 1;
        while (!queue.empty()) {
            const std::size_t i = queue.front();
            queue.pop_front();
            queued[i] = 0;
            for (const std::size_t j : arcs[i]) {
                const double through = row_distance[i] + cost[i][j];
                if (j == column_of_row[i] || through >= distance[j] - 1e-12) continue;
                distance[j] = through;
                from_row[j] = i;
                const std::size_t holder = row_of_column[j];
                if (holder < rows && through - cost[holder][j] < row_distance[holder] - 1e-12) {
                    row_distance[holder] = through - cost[holder][j];
                    if (!queued[holder]) queue.push_back(holder);
                    queued[holder] = 1;
                }
            }
        }
        std::size_t end = columns;
        for (std::size_t j = 0; j < columns; ++j) {
            if (row_of_column[j] == rows && distance[j] != none && (end == columns || distance[j] < distance[end])) end = j;
        }
        // Walk back: each column goes to the row it was reached from, which
        // gives up the column it held.
        for (std::size_t j = end; j != columns;) {
            const std::size_t i = from_row[j];
            const std::size_t previous = column_of_row[i];
            row_of_column[j] = i;
            column_of_row[i] = j;
            j = previous;
        }
    }
    double total = 0;
    for (std::size_t j = 0; j < columns; ++j) {
        if (row_of_column[j] < rows) total += cost[row_of_column[j]][j];
    }
    return total;
}

// Palettes of random colours, each followed by a few near copies so that
// colours compete for the same entries.
std::vector<Colour> crowded_palette(std::mt19937& random, std::size_t count) {
    std::uniform_int_distribution<int> component(0, 255), nudge(-3, 3);
    std::vector<Colour> colours;
    while (colours.size() < count) {
        const Colour base{component(random), component(random), component(random)};
        const std::size_t copies = 1 + random() % 6;
        for (std::size_t c = 0; c < copies && colours.size() < count; ++c) {
            colours.push_back(clamped({base.red + nudge(random), base.green + nudge(random), base.blue + nudge(random)}));
        }
    }
    return colours;
}

std::vector<Colour> distinct_of(const std::vector<Colour>& colours) {
    std::set<std::tuple<int, int, int>> seen;
    std::vector<Colour> distinct;
    for (const Colour& colour : colours) {
        if (seen.insert(key_of(colour)).second) distinct.push_back(colour);
    }
    return distinct;
}

// A palette of greys: grey k packs to luma k with both chroma fields at 8,
// which decodes to grey k again, so every colour has an entry that shows it
// exactly and the least total is 0.
TEST(FitPalette, ColoursShownExactlyStayAsTheyAre) {
    std::vector<Colour> greys;
    for (int k = 0; k < 16; ++k) greys.push_back({k * 17, k * 17, k * 17});
    const PaletteFit fit = fit_palette(greys, none_kept(greys.size()));
    for (std::size_t i = 0; i < greys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fit.entries[i], greys[i].red * 256 + 0x88);
        EXPECT_EQ(key_of(fit.colours[i]), key_of(greys[i]));
        EXPECT_EQ(fit.differences[i], 0);
    }
}

// 100 100 100 and 101 100 100 both pack to 0x6488 (luma 100 and 100.299,
// chroma 127.83 and 128.50 round to field 8), which shows 100 100 100. Apart,
// the least total is the better of giving one colour its nearest entry and
// the other its second nearest, worked out here from a scan of every entry.
TEST(FitPalette, TwoColoursThatMergeEndApartAtTheLeastTotal) {
    const std::vector<Colour> colours = {{100, 100, 100}, {101, 100, 100}};
    ASSERT_EQ(pack_colour(100, 100, 100), 0x6488);
    ASSERT_EQ(pack_colour(101, 100, 100), 0x6488);
    const std::vector<std::int32_t> entries = all_reachable();
    const auto two_nearest = [&](const Colour& colour) {
        const std::vector<double> costs = cost_matrix({colour}, entries).front();
        std::vector<std::size_t> order(costs.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::partial_sort(order.begin(), order.begin() + 2, order.end(),
                          [&](std::size_t a, std::size_t b) { return costs[a] < costs[b]; });
        return std::vector<std::pair<std::int32_t, double>>{{entries[order[0]], costs[order[0]]},
                                                             {entries[order[1]], costs[order[1]]}};
    };
    const auto first = two_nearest(colours[0]);
    const auto second = two_nearest(colours[1]);
    ASSERT_EQ(first[0].first, 0x6488);
    ASSERT_EQ(first[0].second, 0);
    const double least = first[0].first != second[0].first
                             ? first[0].second + second[0].second
                             : std::min(first[0].second + second[1].second, first[1].second + second[0].second);

    const PaletteFit fit = fit_palette(colours, none_kept(2));
    EXPECT_NE(fit.entries[0], fit.entries[1]);
    EXPECT_NEAR(sum_of(fit.differences), least, same_total);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(pack_colour(fit.colours[i].red, fit.colours[i].green, fit.colours[i].blue), fit.entries[i]);
}

TEST(FitPalette, KeptColoursHoldTheirEntriesAndTheRestFitAround) {
    const std::vector<Colour> colours = {{100, 100, 100}, {101, 100, 100}, {-5, 300, 0}, {101, 100, 100}, {0, 255, 0}};
    // 101 100 100 kept: it holds 0x6488, so 100 100 100 must move.
    const PaletteFit fit = fit_palette(colours, {false, true, false, false, false});
    EXPECT_EQ(fit.entries[1], 0x6488);
    EXPECT_EQ(key_of(fit.colours[1]), key_of(colours[1]));
    EXPECT_NE(fit.entries[0], 0x6488);
    EXPECT_GT(fit.differences[0], 0);
    // A copy of a kept colour shares its entry and its numbers.
    EXPECT_EQ(fit.entries[3], 0x6488);
    EXPECT_EQ(key_of(fit.colours[3]), key_of(colours[1]));
    // -5 300 0 is wanted as 0 255 0, so it and 0 255 0 are one colour.
    EXPECT_EQ(fit.entries[2], fit.entries[4]);
    EXPECT_EQ(key_of(fit.colours[2]), key_of(fit.colours[4]));

    // A kept colour keeps numbers outside 0..255; two kept colours that pack
    // alike stay together.
    const PaletteFit both = fit_palette(colours, {true, true, true, false, false});
    EXPECT_EQ(both.entries[0], 0x6488);
    EXPECT_EQ(both.entries[1], 0x6488);
    EXPECT_EQ(key_of(both.colours[2]), key_of(colours[2]));
    // 0 255 0 is -5 300 0 once clamped, but no colour in 0..255 packs to the
    // entry that -5 300 0 packs to: it is fitted like the others.
    EXPECT_FALSE(is_reachable(both.entries[2]));
    EXPECT_NE(both.entries[4], both.entries[2]);
    EXPECT_TRUE(is_reachable(both.entries[4]));
}

// A colour that equals a kept one only once clamped shares its entry, but
// never the numbers outside 0..255 written for the kept colour: it takes a
// colour in 0..255 that packs to that entry. Copies, number for number, keep
// the numbers. Where no colour in 0..255 packs to the kept colour's entry,
// the colour is fitted like any other.
TEST(FitPalette, OnlyCopiesOfAKeptColourShareItsNumbers) {
    constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    // 1e30 -1e30 1e300 as the palette reader gives it.
    const Colour huge{least, least, least};
    const Colour magenta_beyond{most, least, most};
    ASSERT_FALSE(is_reachable(pack_colour(most, least, most)));
    struct Case {
        const char* name;
        std::vector<Colour> colours;
        std::vector<bool> kept;
    };
    const std::vector<Case> cases = {
        {"black and white just outside",
         {{-1, 0, 0}, {10, 20, 30}, {0, 0, 0}, {256, 256, 256}, {255, 255, 255}, {-1, 0, 0}, huge, {0, 0, 0},
          {40, 40, 40}, {-7, 0, -3}, {300, 255, 999}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}, {9, 9, 9}},
         {true, false, false, true, false, false, false, false, false, false, false, false, false, false, false,
          false}},
        {"a kept colour far outside", {huge, {0, 0, 0}, {-1, 0, 0}, huge, {1, 1, 1}, {0, 0, 0}}, {true, false, false, false, false, false}},
        {"a kept entry no colour in 0..255 gives", {magenta_beyond, {255, 0, 255}, {255, 0, 256}, magenta_beyond},
         {true, false, false, false}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const PaletteFit fit = fit_palette(item.colours, item.kept);
        for (std::size_t i = 0; i < item.colours.size(); ++i) {
            SCOPED_TRACE(i);
            const Colour& colour = item.colours[i];
            const Colour& fitted = fit.colours[i];
            std::size_t copy_of = item.colours.size(), same_as = item.colours.size();
            for (std::size_t k = item.colours.size(); k-- > 0;) {
                if (!item.kept[k]) continue;
                if (key_of(item.colours[k]) == key_of(colour)) copy_of = k;
                if (key_of(clamped(item.colours[k])) == key_of(clamped(colour))) same_as = k;
            }
            if (copy_of < item.colours.size()) {
                EXPECT_EQ(key_of(fitted), key_of(colour));
                EXPECT_EQ(fit.entries[i], pack_colour(colour.red, colour.green, colour.blue));
                continue;
            }
            EXPECT_EQ(key_of(fitted), key_of(clamped(fitted)));
            EXPECT_EQ(pack_colour(fitted.red, fitted.green, fitted.blue), fit.entries[i]);
            if (same_as == item.colours.size()) continue;
            const std::int32_t kept_entry = fit.entries[same_as];
            if (is_reachable(kept_entry)) {
                EXPECT_EQ(fit.entries[i], kept_entry);
            } else {
                EXPECT_NE(fit.entries[i], kept_entry);
                EXPECT_TRUE(is_reachable(fit.entries[i]));
            }
        }
    }
}

// The fit over small pools of entries against the independent solver, for
// crowded palettes of 16 and 256 colours, some with kept colours.
TEST(FitPalette, AgreesWithAnIndependentSolver) {
    const std::vector<std::int32_t> reachable = all_reachable();
    std::mt19937 random(2024);
    // 240 palettes of 16 colours and 40 of 256 (the independent solver is
    // slow, and the suite also runs under emulation).
    for (int round = 0; round < 280; ++round) {
        SCOPED_TRACE(round);
        const std::size_t count = round % 7 == 6 ? 256 : 16;
        const std::vector<Colour> colours = distinct_of(crowded_palette(random, count));
        // Entries near the colours as well as far: a pool of entries that
        // some colour packs to, their neighbours, and a random rest.
        std::set<std::int32_t> chosen;
        for (const Colour& colour : colours) {
            const std::int32_t entry = pack_colour(colour.red, colour.green, colour.blue);
            for (const std::int32_t near : {entry, entry + 1, entry - 1, entry + 16, entry + 256}) {
                if (is_reachable(near) && random() % 2 == 0) chosen.insert(near);
            }
        }
        while (chosen.size() < colours.size() + 40) chosen.insert(reachable[random() % reachable.size()]);
        const std::vector<std::int32_t> entries(chosen.begin(), chosen.end());
        EntryPool pool = entry_pool(entries);
        std::vector<char> taken(pool.entries.size(), 0);
        for (std::size_t i = 0; i < 10; ++i) taken[random() % taken.size()] = 1;

        const std::vector<Lab> wanted = lab_colours(colours);
        const std::vector<Candidate> assigned = assign_entries(pool, wanted, taken);
        std::set<std::size_t> places;
        double total = 0;
        for (std::size_t i = 0; i < assigned.size(); ++i) {
            ASSERT_FALSE(taken[assigned[i].place]);
            places.insert(assigned[i].place);
            total += assigned[i].cost;
        }
        ASSERT_EQ(places.size(), colours.size());

        std::vector<std::int32_t> free_entries;
        for (std::size_t p = 0; p < pool.entries.size(); ++p) {
            if (!taken[p]) free_entries.push_back(pool.entries[p]);
        }
        EXPECT_NEAR(total, independent_least_total(cost_matrix(colours, free_entries)), same_total);
    }
}

// Reads a palette the way tonemill does; empty when it refuses the header.
std::vector<Colour> read_palette(const std::string& path) {
    const std::int32_t number = file_free_number();
    file_open(path, FileMode::input, number);
    String line;
    const std::int32_t count = read_palette_header(number, line);
    std::vector<Colour> colours;
    for (std::int32_t i = 0; i < count; ++i) colours.push_back(read_palette_colour(number, line));
    file_close(number);
    return colours;
}

// The examples and the palettes from the wild (paths from the source
// directory, where ctest runs this test).
TEST(FitPalette, RealPalettesFitWithinTheRules) {
    std::vector<std::string> paths = {"examples/dusk.pal", "examples/harbour.pal"};
    for (const auto& item : std::filesystem::directory_iterator("tests/e2e/cases")) {
        const std::string name = item.path().filename().string();
        if (name.rfind("wild-", 0) != 0) continue;
        for (const auto& file : std::filesystem::directory_iterator(item.path() / "in")) {
            paths.push_back(file.path().generic_string());
        }
    }
    const std::vector<std::int32_t> reachable = all_reachable();
    int fitted = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::vector<Colour> colours = read_palette(path);
        if (colours.empty()) continue;
        ++fitted;
        const PaletteFit fit = fit_palette(colours, none_kept(colours.size()));
        std::map<std::tuple<int, int, int>, std::int32_t> entry_of_colour;
        std::set<std::int32_t> today;
        std::vector<Colour> wanted, encoded_today;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const Colour& f = fit.colours[i];
            EXPECT_EQ(pack_colour(f.red, f.green, f.blue), fit.entries[i]) << i;
            EXPECT_EQ(key_of(f), key_of(reachable_colour(fit.entries[i]))) << i;
            const auto [place, added] = entry_of_colour.try_emplace(key_of(clamped(colours[i])), fit.entries[i]);
            EXPECT_EQ(place->second, fit.entries[i]) << i;
            if (added) today.insert(pack_colour(colours[i].red, colours[i].green, colours[i].blue));
            wanted.push_back(clamped(colours[i]));
            encoded_today.push_back(decode_entry(pack_colour(colours[i].red, colours[i].green, colours[i].blue)));
        }
        std::set<std::int32_t> fitted_entries;
        for (const auto& [colour, entry] : entry_of_colour) fitted_entries.insert(entry);
        EXPECT_EQ(fitted_entries.size(), entry_of_colour.size());
        // Copies of a colour count once in the least total, as in the fit.
        const std::vector<double> before = colour_differences(wanted, encoded_today);
        double fitted_total = 0, today_total = 0;
        std::set<std::tuple<int, int, int>> counted;
        std::vector<Colour> distinct;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            if (!counted.insert(key_of(wanted[i])).second) continue;
            fitted_total += fit.differences[i];
            today_total += before[i];
            distinct.push_back(wanted[i]);
        }
        if (today.size() == entry_of_colour.size()) {
            EXPECT_LE(fitted_total, today_total + same_total);
        }
        // And the least total over every reachable entry, by the independent solver.
        EXPECT_NEAR(fitted_total, independent_least_total(cost_matrix(distinct, reachable)), same_total);
    }
    EXPECT_GE(fitted, 5);
}

}  // namespace
