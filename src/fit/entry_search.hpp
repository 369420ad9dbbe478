// The entries nearest to a colour by CIELAB difference (CIEDE2000), found
// without bringing every entry's encoded colour to CIELAB through Little CMS:
// a committed table lists the reachable entries by cell of the a*b* plane
// and in order of lightness within each, with their CIELAB colours to
// 256ths. CIEDE2000 is never below its lightness term, |dL| / S_L, nor below
// a bound from the distance in the a*b* plane, so a search walks outwards in
// lightness in each cell only while those terms could still beat what it
// holds, and converts exactly only the entries whose bound of the whole
// difference could.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/colour_packing.hpp"
#include "fit/colour_difference.hpp"

// The a*b* plane in square cells of 16 by 16, 16 of them each way from -128:
// the table lists each cell's entries together, so that a search passes over
// whole cells too far in chroma.
inline constexpr std::size_t chroma_cells = 256;
std::size_t chroma_cell(const Lab& colour);

// A cell's square in the a*b* plane, open outwards (infinite) at the
// plane's edges.
struct CellSquare {
    double a_low, a_high, b_low, b_high;
};
CellSquare cell_square(std::size_t cell);

// One reachable entry and its encoded colour's CIELAB, each value in 256ths:
// a row of the committed table.
struct EntryLabRow {
    std::uint16_t entry;
    std::int16_t lightness;
    std::int16_t a;
    std::int16_t b;
};

// The committed table's rows.
extern const EntryLabRow* const entry_lab_table;

// The entries a fit chooses among, in the table's order. Their exact CIELAB
// colours are worked out only when a search needs them, and kept for later
// searches.
struct EntryPool {
    std::vector<std::int32_t> entries;
    std::vector<std::uint16_t> rows;       // each one's row in the table
    std::vector<std::uint16_t> lab_slot;   // 1 + its place in lab, 0 before it has one
    std::vector<Lab> lab;
    std::vector<std::uint32_t> cell_start;  // where each cell's places begin; one more for the end
};

// Places in the pool count from 0 in its own order, not the order given.
// Every entry given must be reachable.
EntryPool entry_pool(const std::vector<std::int32_t>& entries);

// Every reachable entry.
EntryPool reachable_pool();

struct Candidate {
    std::size_t place = 0;  // in the pool
    double cost = 0;        // CIEDE2000 between the colour and the entry's encoded colour
};

// A search for the entries nearest to one colour that can be taken up again
// where it stopped: a fit asks each colour for more entries only when its
// first ones were not enough, and the entries it has are not found twice.
struct NearestSearch {
    Lab wanted;
    double wanted_chroma = 0;
    // Two walks per cell of the a*b* plane, up and down in lightness from
    // the wanted colour's, each with its cell's bound. A cell is opened, its
    // walks set out, only when its bound comes to be the least: most cells
    // never are.
    struct Walk {
        std::size_t next;   // up: the next place; down: one past it
        std::size_t limit;  // up: the cell's end; down: its start
        bool up;
        bool opened;
        double cell_bound;
    };
    std::vector<Walk> walks;
    // The walks by the least difference any entry left in them can have,
    // least on top.
    struct Step {
        double bound;
        std::size_t walk;
    };
    std::vector<Step> steps;
    // Entries walked past, least bound of the whole difference on top; each
    // is converted exactly only when no entry left has a smaller bound. A
    // bound from the table's colour is made close (from the entry's exact
    // colour) before that.
    struct Pending {
        double bound;
        std::size_t place;
        bool close;
    };
    std::vector<Pending> pending;
    // Entries converted but not yet given out, nearest on top.
    std::vector<Candidate> converted;
};

NearestSearch start_search(const EntryPool& pool, const Lab& wanted);

// The next entry by CIEDE2000 from the search's colour, nearest first, equal
// ones in order of entry; false when none is left. Places marked in taken
// (one mark per place) are passed over; a search keeps the same marks
// throughout.
bool next_nearest(EntryPool& pool, NearestSearch& search, const std::vector<char>& taken, Candidate& next);

// The count entries nearest to wanted by CIEDE2000, nearest first, equal
// ones in order of entry; fewer when the pool has fewer. Places marked in
// taken (one mark per place) are passed over.
std::vector<Candidate> nearest_entries(EntryPool& pool, const Lab& wanted, std::size_t count,
                                       const std::vector<char>& taken);

// nearest_entries for each of several colours, at once: the colours'
// nearest entries are found among the entries near all of them, each
// converted and bounded once. Far cheaper than a search each where the
// colours lie close together and each wants many entries.
std::vector<std::vector<Candidate>> nearest_entries_of_each(EntryPool& pool, const std::vector<Lab>& wanted,
                                                            std::size_t count, const std::vector<char>& taken);

// Converts the entry at a place to CIELAB through Little CMS and keeps it.
void convert_place(EntryPool& pool, std::size_t place);

// The exact CIELAB colour (Little CMS's) of the entry at a place: converted
// on first use and kept in the pool for every later search.
inline const Lab& exact_lab(EntryPool& pool, std::size_t place) {
    if (pool.lab_slot[place] == 0) convert_place(pool, place);
    return pool.lab[pool.lab_slot[place] - 1u];
}

// Nearer by CIEDE2000, then by entry: the order searches give entries in.
inline bool nearer(const EntryPool& pool, const Candidate& a, const Candidate& b) {
    return a.cost < b.cost || (a.cost == b.cost && pool.entries[a.place] < pool.entries[b.place]);
}

// CIEDE2000's weight S_L of the lightness difference at a mean L*.
double lightness_weight(double mean_lightness);

// The table's CIELAB colour of the entry at a place: L* within
// lightness_margin of Little CMS's value for the entry's encoded colour, a*
// and b* within chroma_margin (checked by the tests on each platform).
inline Lab table_lab(const EntryPool& pool, std::size_t place) {
    const EntryLabRow& row = entry_lab_table[pool.rows[place]];
    return {row.lightness / 256.0, row.a / 256.0, row.b / 256.0};
}
inline constexpr double lightness_margin = 0.004;
inline constexpr double chroma_margin = 0.004;

// A lower bound of lab_difference(first, second) from the colours' CIELAB
// values give or take the margins above: the lightness term, and the chroma
// and hue terms' least share, whatever the rotation term and weights.
double least_difference(const Lab& first, const Lab& second);
