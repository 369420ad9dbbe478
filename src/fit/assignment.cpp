#include "fit/assignment.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "fit/search_step.hpp"

namespace {

// Stands for a pair that is not among the choices: larger than any sum of
// real costs, small enough to keep the potentials' arithmetic exact to well
// below the costs' own precision.
constexpr double excluded = 1e9;
constexpr double infinity = std::numeric_limits<double>::infinity();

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
        // The product's top bits: neighbouring columns, as a colour's nearest
        // places often are, spread over the whole table.
        const std::size_t mask = table.size() - 1;
        auto slot = static_cast<std::size_t>((std::uint64_t{column} * 0x9E3779B97F4A7C15u) >> (64 - bits));
        while (table[slot] != 0 && seen[table[slot] - 1] != column) slot = (slot + 1) & mask;
        return slot;
    };
    for (const auto& row : choices) {
        for (const Choice& choice : row) {
            const std::size_t slot = slot_of(choice.column);
            if (table[slot] != 0) {
                seen_of_choice.push_back(table[slot] - 1);
                continue;
            }
            seen_of_choice.push_back(static_cast<std::uint32_t>(seen.size()));
            seen.push_back(choice.column);
            table[slot] = static_cast<std::uint32_t>(seen.size());
            if (seen.size() * 2 > table.size()) {
                ++bits;
                table.assign(std::size_t{1} << bits, 0);
                for (std::size_t k = 0; k < seen.size(); ++k)
                    table[slot_of(seen[k])] = static_cast<std::uint32_t>(k + 1);
            }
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
    const std::size_t stride = 1 + (width + column_block - 1) / column_block * column_block;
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
    const SearchStep step = search_step();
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
            // Out of the steps' reach until the search ends (see
            // search_step.hpp); its v is back in reached_v.
            least[column] = infinity;
            v[column] = -infinity;
            const Closest closest = step.pass(&cost[row * stride], u[row], lowered, v.data(), least.data(), way.data(),
                                              static_cast<std::int64_t>(column), stride - 1);
            const double delta = closest.least;
            step.update(reached_u.data(), reached_v.data(), reached.size(), delta);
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
