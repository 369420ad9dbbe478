#include "fit/reachable_entries.hpp"

#include <gtest/gtest.h>

#include "tools/reachable_sweep.hpp"

namespace {

// The committed table against tonemill's packing of every colour in the
// cube, run on each platform the tests run on.
TEST(ReachableEntries, TableIsTheSweepOfTheWholeCube) {
    const std::vector<SweptEntry> swept = sweep_reachable_entries();
    const std::vector<ReachableEntry>& table = reachable_entries();
    ASSERT_EQ(table.size(), swept.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < table.size() && mismatches < 5; ++i) {
        const bool same = table[i].entry == swept[i].entry && table[i].colour.red == swept[i].colour.red &&
                          table[i].colour.green == swept[i].colour.green && table[i].colour.blue == swept[i].colour.blue;
        EXPECT_TRUE(same) << "place " << i << ": table 0x" << std::hex << table[i].entry << " sweep 0x"
                          << swept[i].entry;
        mismatches += same ? 0 : 1;
    }
    std::size_t next = 0;
    for (std::int32_t entry = 0; entry <= 0xFFFF; ++entry) {
        const bool listed = next < swept.size() && swept[next].entry == entry;
        if (listed) ++next;
        ASSERT_EQ(is_reachable(entry), listed) << std::hex << entry;
    }
}

// What the fitted palette relies on: the colour packs to its entry, lies in
// the cube, and is the encoded colour wherever that packs back.
TEST(ReachableEntries, EachColourPacksToItsEntry) {
    for (const ReachableEntry& item : reachable_entries()) {
        const Colour& c = item.colour;
        ASSERT_EQ(pack_colour(c.red, c.green, c.blue), item.entry) << std::hex << item.entry;
        for (const std::int32_t component : {c.red, c.green, c.blue}) ASSERT_TRUE(component >= 0 && component <= 255);
        const Colour encoded = decode_entry(item.entry);
        if (pack_colour(encoded.red, encoded.green, encoded.blue) == item.entry) {
            ASSERT_TRUE(c.red == encoded.red && c.green == encoded.green && c.blue == encoded.blue)
                << std::hex << item.entry;
        }
    }
    EXPECT_FALSE(is_reachable(-1));
    EXPECT_FALSE(is_reachable(0x10000));
}

}  // namespace
