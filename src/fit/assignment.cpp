#include "fit/assignment.hpp"

#include <algorithm>
#include <limits>

namespace {

// Stands for a pair that is not among the choices: larger than any sum of
// real costs, small enough to keep the potentials' arithmetic exact to well
// below the costs' own precision.
constexpr double excluded = 1e9;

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
    std::vector<std::size_t> columns;
    for (const auto& row : choices) {
        for (const Choice& choice : row) columns.push_back(choice.column);
    }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    // Too few columns: make up the rest with ones no row may take.
    const std::size_t width = std::max(columns.size(), rows);
    std::vector<double> cost((rows + 1) * (width + 1), excluded);
    const auto at = [&](std::size_t row, std::size_t column) -> double& { return cost[row * (width + 1) + column]; };
    for (std::size_t i = 0; i < rows; ++i) {
        for (const Choice& choice : choices[i]) {
            const auto place = std::lower_bound(columns.begin(), columns.end(), choice.column) - columns.begin();
            at(i + 1, static_cast<std::size_t>(place) + 1) = choice.cost;
        }
    }

    constexpr double infinity = std::numeric_limits<double>::infinity();
    std::vector<double> u(rows + 1, 0), v(width + 1, 0);
    std::vector<std::size_t> row_of_column(width + 1, 0), way(width + 1, 0);
    std::vector<double> least(width + 1);
    std::vector<char> used(width + 1);
    std::vector<std::size_t> reached;  // the used columns, for the potentials' update
    for (std::size_t i = 1; i <= rows; ++i) {
        // Dijkstra over reduced costs from row i until a free column.
        row_of_column[0] = i;
        std::size_t column = 0;
        std::fill(least.begin(), least.end(), infinity);
        std::fill(used.begin(), used.end(), 0);
        reached.clear();
        // Each step lowers every unused column's least by the step's delta:
        // done in the next step's pass over the columns, not a pass of its
        // own, in the same order of operations.
        double lowered = 0;
        do {
            used[column] = 1;
            reached.push_back(column);
            const std::size_t row = row_of_column[column];
            const double* row_cost = &cost[row * (width + 1)];
            const double row_potential = u[row];
            double delta = infinity;
            std::size_t next = 0;
            for (std::size_t j = 1; j <= width; ++j) {
                if (used[j]) continue;
                double least_here = least[j] - lowered;
                const double reduced = row_cost[j] - row_potential - v[j];
                if (reduced < least_here) {
                    least_here = reduced;
                    way[j] = column;
                }
                least[j] = least_here;
                if (least_here < delta) {
                    delta = least_here;
                    next = j;
                }
            }
            for (const std::size_t j : reached) {
                u[row_of_column[j]] += delta;
                v[j] -= delta;
            }
            lowered = delta;
            column = next;
        } while (row_of_column[column] != 0);
        // Flip the path back to row i.
        do {
            const std::size_t previous = way[column];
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
