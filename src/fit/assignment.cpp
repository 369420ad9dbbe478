#include "fit/assignment.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Stands for a pair that is not among the choices: larger than any sum of
// real costs, small enough to keep the potentials' arithmetic exact to well
// below the costs' own precision.
constexpr double excluded = 1e9;
constexpr double infinity = std::numeric_limits<double>::infinity();

// Two columns at a time in the compiler's vectors (SSE2, NEON or WebAssembly
// SIMD; scalar code elsewhere; wider vectors than the target's come out
// slower than scalar code): the same subtractions and comparisons as one
// column at a time, so the same doubles.
constexpr std::size_t lanes = 2;
using Doubles = double __attribute__((vector_size(lanes * sizeof(double))));
using Marks = std::int64_t __attribute__((vector_size(lanes * sizeof(double))));
// Each step keeps this many runs of least so far, over columns in turn, so
// that a vector's comparison with its run's least need not wait for the
// vector before it.
constexpr std::size_t runs = 4;
constexpr std::size_t block = lanes * runs;

// Where mark is all ones, first; where it is 0, second. A macro, as a
// function would pass the vectors by value.
#define TONEMILL_SELECT(mark, first, second) (((first) & (mark)) | ((second) & ~(mark)))

struct Closest {
    double least = infinity;
    std::size_t column = 0;
};

// One step of the search from the column `from`, whose row has `row_cost`
// and `row_potential`: lowers each column's least by the last step's delta,
// takes the row's reduced cost where it is less, and finds the least, the
// first such column on a tie. A column already reached has a least of +inf
// and a v of -inf, so that it stays at +inf and is never closest: no test
// of its own in the loop, and no branch the processor could mispredict.
// Columns 1 to width, width a multiple of block.
Closest step_over_columns(const double* row_cost, double row_potential, double lowered, const double* v,
                          double* least, std::int64_t* way, std::int64_t from, std::size_t width) {
    Marks best[runs];  // the bits of each run's least so far
    Marks best_column[runs];
    Marks column[runs];
    for (std::size_t run = 0; run < runs; ++run) {
        best[run] = reinterpret_cast<Marks>(Doubles{} + infinity);
        best_column[run] = Marks{};
        column[run] = Marks{1, 2} + static_cast<std::int64_t>(run * lanes);
    }
    const Marks step = Marks{} + static_cast<std::int64_t>(block);
    const Marks from_here = Marks{} + from;
    // memcpy is how a vector is read from and written to columns that need
    // not be aligned.
    for (std::size_t first = 1; first <= width; first += block) {
        for (std::size_t run = 0; run < runs; ++run) {
            const std::size_t j = first + run * lanes;
            Doubles least_before, cost_here, v_here;
            Marks way_before;
            std::memcpy(&least_before, least + j, sizeof least_before);
            std::memcpy(&cost_here, row_cost + j, sizeof cost_here);
            std::memcpy(&v_here, v + j, sizeof v_here);
            std::memcpy(&way_before, way + j, sizeof way_before);
            const Doubles lowered_least = least_before - lowered;
            const Doubles reduced = cost_here - row_potential - v_here;
            const Marks closer = reduced < lowered_least;
            const Marks least_here = TONEMILL_SELECT(closer, reinterpret_cast<Marks>(reduced),
                                                     reinterpret_cast<Marks>(lowered_least));
            const Marks way_here = TONEMILL_SELECT(closer, from_here, way_before);
            std::memcpy(least + j, &least_here, sizeof least_here);
            std::memcpy(way + j, &way_here, sizeof way_here);
            const Marks better = reinterpret_cast<Doubles>(least_here) < reinterpret_cast<Doubles>(best[run]);
            best[run] = TONEMILL_SELECT(better, least_here, best[run]);
            best_column[run] = TONEMILL_SELECT(better, column[run], best_column[run]);
            column[run] += step;
        }
    }
    // Each lane holds the first of its least; of equal ones the lowest
    // column is the first in a scan one column at a time.
    Closest closest;
    for (std::size_t run = 0; run < runs; ++run) {
        const Doubles run_best = reinterpret_cast<Doubles>(best[run]);
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const auto lane_column = static_cast<std::size_t>(best_column[run][lane]);
            if (run_best[lane] < closest.least || (run_best[lane] == closest.least && lane_column < closest.column)) {
                closest.least = run_best[lane];
                closest.column = lane_column;
            }
        }
    }
    return closest;
}

#undef TONEMILL_SELECT

// The distinct columns in increasing order, and the place among them of
// each choice's column, row after row. Found through a hash of the columns
// seen, not a sort of every choice: a crowded palette's 65536 choices fall
// on a few hundred columns, and sorting them all took as long as the solve.
struct ColumnPlaces {
    std::vector<std::size_t> columns;
    std::vector<std::uint32_t> place_of_choice;
};

ColumnPlaces column_places(const std::vector<std::vector<Choice>>& choices) {
    // Columns in the order first seen; the table holds 1 + that order, 0
    // for a free slot, and is kept at most half full.
    std::vector<std::size_t> seen;
    std::vector<std::uint32_t> seen_of_choice;
    unsigned bits = 8;
    std::vector<std::uint32_t> table(std::size_t{1} << bits, 0);
    const auto slot_of = [&](std::size_t column) {
        const std::size_t mask = table.size() - 1;
        auto slot = static_cast<std::size_t>((std::uint64_t{column} * 0x9E3779B97F4A7C15u) >> (64 - bits));
        while (table[slot] != 0 && seen[table[slot] - 1] != column) slot = (slot + 1) & mask;
        return slot;
    };
    for (const auto& row : choices) {
        for (const Choice& choice : row) {
            const std::size_t slot = slot_of(choice.column);
            if (table[slot] == 0) {
                seen.push_back(choice.column);
                table[slot] = static_cast<std::uint32_t>(seen.size());
                if (seen.size() * 2 > table.size()) {
                    ++bits;
                    table.assign(std::size_t{1} << bits, 0);
                    for (std::size_t k = 0; k < seen.size(); ++k) table[slot_of(seen[k])] = static_cast<std::uint32_t>(k + 1);
                }
            }
            seen_of_choice.push_back(table[slot_of(choice.column)] - 1);
        }
    }
    std::vector<std::uint32_t> by_column(seen.size());
    for (std::size_t k = 0; k < seen.size(); ++k) by_column[k] = static_cast<std::uint32_t>(k);
    std::sort(by_column.begin(), by_column.end(), [&](std::uint32_t a, std::uint32_t b) { return seen[a] < seen[b]; });
    ColumnPlaces places;
    std::vector<std::uint32_t> place_of_seen(seen.size());
    for (std::size_t place = 0; place < seen.size(); ++place) {
        places.columns.push_back(seen[by_column[place]]);
        place_of_seen[by_column[place]] = static_cast<std::uint32_t>(place);
    }
    for (const std::uint32_t k : seen_of_choice) places.place_of_choice.push_back(place_of_seen[k]);
    return places;
}

}  // namespace

Assignment least_cost_assignment(const std::vector<std::vector<Choice>>& choices) {
    const std::size_t rows = choices.size();
    Assignment result;
    result.column_of_row.assign(rows, 0);
    result.row_potential.assign(rows, 0);
    result.complete = true;
    if (rows == 0) return result;

    // The columns that some row may take, numbered from 1 in a dense matrix;
    // 0 is where each row's search starts.
    const ColumnPlaces places = column_places(choices);
    const std::vector<std::size_t>& columns = places.columns;
    // Too few columns: make up the rest with ones no row may take.
    const std::size_t width = std::max(columns.size(), rows);
    // The steps pass over whole vectors of columns; those past width count
    // as reached from the start, so that no step ever picks one.
    const std::size_t stride = 1 + (width + block - 1) / block * block;
    std::vector<double> cost((rows + 1) * stride, excluded);
    const auto at = [&](std::size_t row, std::size_t column) -> double& { return cost[row * stride + column]; };
    const std::uint32_t* place = places.place_of_choice.data();
    for (std::size_t i = 0; i < rows; ++i) {
        for (const Choice& choice : choices[i]) at(i + 1, std::size_t{*place++} + 1) = choice.cost;
    }

    std::vector<double> u(rows + 1, 0), v(stride, 0);
    std::fill(v.begin() + static_cast<std::ptrdiff_t>(width) + 1, v.end(), -infinity);
    std::vector<std::size_t> row_of_column(width + 1, 0);
    std::vector<std::int64_t> way(stride, 0);
    std::vector<double> least(stride);
    // The columns reached in a row's search, in order, with their v and
    // their rows' u: the potentials change only there, so they are kept
    // side by side for the update after each step and put back at the end.
    std::vector<std::size_t> reached;
    std::vector<double> reached_u, reached_v;
    for (std::size_t i = 1; i <= rows; ++i) {
        // Dijkstra over reduced costs from row i until a free column.
        row_of_column[0] = i;
        std::size_t column = 0;
        std::fill(least.begin(), least.end(), infinity);
        reached.clear();
        reached_u.clear();
        reached_v.clear();
        // Each step lowers every unreached column's least by the step's
        // delta: done in the next step's pass over the columns, not a pass of
        // its own, in the same order of operations.
        double lowered = 0;
        do {
            const std::size_t row = row_of_column[column];
            reached.push_back(column);
            reached_u.push_back(u[row]);
            reached_v.push_back(v[column]);
            least[column] = infinity;
            v[column] = -infinity;
            const Closest closest = step_over_columns(&cost[row * stride], u[row], lowered, v.data(), least.data(),
                                                      way.data(), static_cast<std::int64_t>(column), stride - 1);
            const double delta = closest.least;
            for (std::size_t k = 0; k < reached.size(); ++k) {
                reached_u[k] += delta;
                reached_v[k] -= delta;
            }
            lowered = delta;
            column = closest.column;
        } while (row_of_column[column] != 0);
        for (std::size_t k = 0; k < reached.size(); ++k) {
            u[row_of_column[reached[k]]] = reached_u[k];
            v[reached[k]] = reached_v[k];
        }
        // Flip the path back to row i.
        do {
            const auto previous = static_cast<std::size_t>(way[column]);
            row_of_column[column] = row_of_column[previous];
            column = previous;
        } while (column != 0);
    }

    for (std::size_t j = 1; j <= width; ++j) {
        const std::size_t row = row_of_column[j];
        if (row == 0) continue;
        if (j > columns.size() || at(row, j) >= excluded) {
            result.complete = false;
            result.column_of_row[row - 1] = j <= columns.size() ? columns[j - 1] : 0;
        } else {
            result.column_of_row[row - 1] = columns[j - 1];
        }
    }
    for (std::size_t i = 0; i < rows; ++i) result.row_potential[i] = u[i + 1];
    return result;
}
