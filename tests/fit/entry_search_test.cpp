#include "fit/entry_search.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "fit/reachable_entries.hpp"

namespace {

std::vector<std::int32_t> all_reachable() {
    std::vector<std::int32_t> entries;
    for (const ReachableEntry& item : reachable_entries()) entries.push_back(item.entry);
    return entries;
}

// The committed table against the reachable entries and Little CMS, on
// each platform the tests run on: every reachable entry once, by cell of the
// a*b* plane and in order of the table's lightness within each, the pool's
// cells where the entries are; and the search's bounds hold only while the
// table's CIELAB colours stay within their margins of Little CMS's.
TEST(EntrySearch, TableListsEveryReachableEntryByCellAndLightnessWithinTheMargins) {
    const EntryPool pool = reachable_pool();
    std::vector<std::int32_t> listed = pool.entries;
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, all_reachable());
    ASSERT_EQ(pool.cell_start.size(), chroma_cells + 1);
    ASSERT_EQ(pool.cell_start.back(), pool.entries.size());
    for (std::size_t cell = 0; cell < chroma_cells; ++cell) {
        for (std::size_t place = pool.cell_start[cell]; place < pool.cell_start[cell + 1]; ++place) {
            ASSERT_EQ(chroma_cell(table_lab(pool, place)), cell) << place;
            if (place > pool.cell_start[cell]) {
                ASSERT_LE(table_lab(pool, place - 1).lightness, table_lab(pool, place).lightness) << place;
            }
        }
    }
    std::vector<Colour> encoded;
    for (const std::int32_t entry : pool.entries) encoded.push_back(decode_entry(entry));
    const std::vector<Lab> exact = lab_colours(encoded);
    for (std::size_t place = 0; place < pool.entries.size(); ++place) {
        const Lab lab = table_lab(pool, place);
        ASSERT_NEAR(lab.lightness, exact[place].lightness, lightness_margin) << place;
        ASSERT_NEAR(lab.a, exact[place].a, chroma_margin) << place;
        ASSERT_NEAR(lab.b, exact[place].b, chroma_margin) << place;
    }
}

// Random pairs, many of them close and many saturated blues, where the
// rotation term is largest.
TEST(EntrySearch, LeastDifferenceNeverExceedsTheDifference) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> component(0, 255), nudge(-12, 12);
    std::vector<Colour> first, second;
    for (int i = 0; i < 30000; ++i) {
        Colour a{component(random), component(random), component(random)};
        if (i % 3 == 0) a = {component(random) / 4, component(random) / 4, 128 + component(random) / 2};
        Colour b = a;
        if (i % 2 == 0) {
            b = {std::clamp(a.red + nudge(random), 0, 255), std::clamp(a.green + nudge(random), 0, 255),
                 std::clamp(a.blue + nudge(random), 0, 255)};
        } else {
            b = {component(random), component(random), component(random)};
        }
        first.push_back(a);
        second.push_back(b);
    }
    const std::vector<Lab> first_lab = lab_colours(first);
    const std::vector<Lab> second_lab = lab_colours(second);
    for (std::size_t i = 0; i < first.size(); ++i) {
        const double difference = lab_difference(first_lab[i], second_lab[i]);
        ASSERT_LE(least_difference(first_lab[i], second_lab[i]), difference) << i;
        // Either colour off by the margins, each way in turn.
        const double l = i % 2 == 0 ? lightness_margin : -lightness_margin;
        const double a = i % 4 < 2 ? chroma_margin : -chroma_margin;
        const double b = i % 8 < 4 ? chroma_margin : -chroma_margin;
        const Lab off{second_lab[i].lightness + l, second_lab[i].a + a, second_lab[i].b + b};
        ASSERT_LE(least_difference(first_lab[i], off), difference) << i;
        ASSERT_LE(least_difference(off, first_lab[i]), difference) << i;
    }
}

// The pruned search against every entry of the pool, with some entries
// taken and a few counts, for colours across the cube and at its corners.
TEST(EntrySearch, NearestEntriesAreThoseOfAFullScan) {
    EntryPool pool = entry_pool(all_reachable());
    std::vector<Colour> colours = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {128, 128, 128}};
    std::mt19937 random(11);
    std::uniform_int_distribution<int> component(0, 255);
    for (int i = 0; i < 24; ++i) colours.push_back({component(random), component(random), component(random)});
    const std::vector<Lab> wanted = lab_colours(colours);
    std::vector<Colour> encoded;
    for (const std::int32_t entry : pool.entries) encoded.push_back(decode_entry(entry));
    const std::vector<Lab> entry_labs = lab_colours(encoded);
    std::vector<char> taken(pool.entries.size(), 0);
    for (std::size_t i = 0; i < taken.size(); i += 7) taken[i] = 1;
    for (std::size_t c = 0; c < colours.size(); ++c) {
        SCOPED_TRACE(c);
        std::vector<Candidate> all;
        for (std::size_t p = 0; p < pool.entries.size(); ++p) {
            if (!taken[p]) all.push_back({p, lab_difference(wanted[c], entry_labs[p])});
        }
        std::sort(all.begin(), all.end(), [&](const Candidate& a, const Candidate& b) {
            return a.cost < b.cost || (a.cost == b.cost && pool.entries[a.place] < pool.entries[b.place]);
        });
        for (const std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{40}}) {
            const std::vector<Candidate> found = nearest_entries(pool, wanted[c], count, taken);
            ASSERT_EQ(found.size(), count);
            for (std::size_t k = 0; k < count; ++k) {
                EXPECT_EQ(pool.entries[found[k].place], pool.entries[all[k].place]) << count << " " << k;
                EXPECT_EQ(found[k].cost, all[k].cost);
            }
        }
    }
}

// Colours packed close together, where a fit looks for all their nearest
// entries at once: blocks of 24 colours around greys, blues (where the
// rotation term counts most), near-black, near-white, a saturated red and
// an orange at the edge of the cube (where S_H is far below S_C),
// each against a full scan, with every seventh entry taken; balls of colours
// around a grey and a near-black; and a pool with fewer entries than asked
// for.
TEST(EntrySearch, NearestEntriesOfEachAreThoseOfAFullScan) {
    EntryPool pool = entry_pool(all_reachable());
    std::vector<Colour> encoded;
    for (const std::int32_t entry : pool.entries) encoded.push_back(decode_entry(entry));
    const std::vector<Lab> entry_labs = lab_colours(encoded);
    std::vector<char> taken(pool.entries.size(), 0);
    for (std::size_t i = 0; i < taken.size(); i += 7) taken[i] = 1;
    const auto full_scan = [&](const Lab& wanted) {
        std::vector<Candidate> all;
        for (std::size_t p = 0; p < pool.entries.size(); ++p) {
            if (!taken[p]) all.push_back({p, lab_difference(wanted, entry_labs[p])});
        }
        std::sort(all.begin(), all.end(), [&](const Candidate& a, const Candidate& b) {
            return a.cost < b.cost || (a.cost == b.cost && pool.entries[a.place] < pool.entries[b.place]);
        });
        return all;
    };
    const Colour corners[] = {{125, 125, 125}, {40, 60, 200}, {103, 105, 156}, {0, 0, 0},
                              {249, 249, 249}, {200, 40, 40}, {245, 121, 98}};
    for (const Colour& corner : corners) {
        std::vector<Colour> block;
        for (int k = 0; k < 24; ++k) {
            block.push_back({std::min(255, corner.red + k % 7), std::min(255, corner.green + k / 7 % 7),
                             std::min(255, corner.blue + (k * 3) % 6)});
        }
        const std::vector<Lab> wanted = lab_colours(block);
        for (const std::size_t count : {std::size_t{3}, std::size_t{257}}) {
            const std::vector<std::vector<Candidate>> found = nearest_entries_of_each(pool, wanted, count, taken);
            ASSERT_EQ(found.size(), wanted.size());
            for (std::size_t c = 0; c < wanted.size(); ++c) {
                SCOPED_TRACE(testing::Message() << corner.red << " " << corner.green << " " << corner.blue << " colour "
                                                << c << " count " << count);
                const std::vector<Candidate> all = full_scan(wanted[c]);
                ASSERT_EQ(found[c].size(), count);
                for (std::size_t k = 0; k < count; ++k) {
                    ASSERT_EQ(pool.entries[found[c][k].place], pool.entries[all[k].place]) << k;
                    ASSERT_EQ(found[c][k].cost, all[k].cost) << k;
                }
            }
        }
    }

    // Balls of colours around a grey and a near-black, the closest crowding
    // there is, against one search each (itself against a full scan above).
    for (const int centre : {128, 24}) {
        std::vector<Colour> ball;
        for (int r = -4; r <= 4; ++r) {
            for (int g = -4; g <= 4; ++g) {
                for (int b = -4; b <= 4; ++b) {
                    if (r * r + g * g + b * b <= 16) ball.push_back({centre + r, centre + g, centre + b});
                }
            }
        }
        const std::vector<Lab> wanted = lab_colours(ball);
        const std::vector<std::vector<Candidate>> found = nearest_entries_of_each(pool, wanted, 257, taken);
        for (std::size_t c = 0; c < wanted.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "ball around " << centre << ", colour " << c);
            const std::vector<Candidate> one = nearest_entries(pool, wanted[c], 257, taken);
            ASSERT_EQ(found[c].size(), one.size());
            for (std::size_t k = 0; k < one.size(); ++k) {
                ASSERT_EQ(found[c][k].place, one[k].place) << k;
                ASSERT_EQ(found[c][k].cost, one[k].cost) << k;
            }
        }
    }

    std::vector<std::int32_t> few = all_reachable();
    few.resize(30);
    EntryPool small = entry_pool(few);
    const std::vector<Lab> wanted = lab_colours({{10, 20, 30}, {200, 100, 50}});
    const std::vector<std::vector<Candidate>> found =
        nearest_entries_of_each(small, wanted, 257, std::vector<char>(small.entries.size(), 0));
    for (std::size_t c = 0; c < wanted.size(); ++c) {
        ASSERT_EQ(found[c].size(), small.entries.size());
        for (std::size_t k = 1; k < found[c].size(); ++k) EXPECT_LE(found[c][k - 1].cost, found[c][k].cost);
    }
}

}  // namespace
