// One step of the assignment's shortest-path search: a pass over a dense
// row of columns that lowers each column's least, takes the row's reduced
// cost where it is less and finds the closest column, then the update of
// the potentials reached so far. Done on vectors, with the same
// subtractions and comparisons as one column at a time, so the same
// doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Closest {
    double least = 0;
    std::size_t column = 0;
};

// The columns a step passes over at once: rows are padded to a multiple of
// it.
inline constexpr std::size_t column_block = 16;

// Over columns 1 to width (a multiple of column_block): least[j] becomes
// least[j] - lowered, or row_cost[j] - row_potential - v[j] where that is
// less, and then way[j] becomes from. Gives the least of the new least and
// its column, the lowest on a tie. A column with a least of +inf and a v of
// -inf stays at +inf and is never the closest, unless all are.
using ColumnPass = Closest (*)(const double* row_cost, double row_potential, double lowered, const double* v,
                               double* least, std::int64_t* way, std::int64_t from, std::size_t width);

// Adds delta to each of count row potentials and takes it from each of
// count column potentials.
using PotentialUpdate = void (*)(double* row_potentials, double* column_potentials, std::size_t count, double delta);

struct SearchStep {
    ColumnPass pass = nullptr;
    PotentialUpdate update = nullptr;
};

// The fastest step this processor runs.
SearchStep search_step();

// Every step this processor runs, the fastest last: all give the same.
std::vector<SearchStep> search_steps();
