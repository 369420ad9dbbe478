// The least-cost assignment of rows to columns, each row to a column of its
// own, over the few columns each row may take.
#pragma once

#include <cstddef>
#include <vector>

struct Choice {
    std::size_t column = 0;
    double cost = 0;
};

struct Assignment {
    std::vector<std::size_t> column_of_row;
    // Dual values: row_potential[i] + v[j] <= cost of (i, j) for every choice,
    // with equality on the chosen ones, and v[j] <= 0 for every column, 0 for
    // the columns no row took. So a column that is not among row i's choices
    // but costs at least row_potential[i] would not lower the total.
    std::vector<double> row_potential;
    // False when the choices admit no assignment; a row then holds a column
    // that is not among its choices.
    bool complete = false;
};

// Rows with their choices (columns as any numbers, each at most once per
// row). Shortest augmenting paths over the columns that some row may take.
Assignment least_cost_assignment(const std::vector<std::vector<Choice>>& choices);
