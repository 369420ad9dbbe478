/*
 * Tests least_cost_assignment, which gives each row one column from its own list of Choice pairs,
 * never the same column twice, at the least total cost. It reports complete as false when no such
 * assignment exists and returns a potential for each row. Results are checked against a
 * hand-worked case, an exhaustive search on small random cases, and plain_search, a dense form of
 * the potential-based shortest augmenting path method, which must agree bit for bit.
 */
#include "fit/assignment.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

// If a row listed the same column twice, both of those costs would be added.
double total_of(const std::vector<std::vector<Choice>>& choices, const Assignment& assignment) {
    double total = 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        for (const Choice& choice : choices[i]) {
            if (choice.column == assignment.column_of_row[i]) total += choice.cost;
        }
    }
    return total;
}

// Every way of giving each row one of its choices, no column twice.
double brute_force(const std::vector<std::vector<Choice>>& choices, std::size_t row, std::vector<std::size_t>& used) {
    // Once every row is placed, nothing more is added.
    if (row == choices.size()) return 0;
    // Infinity survives when no unused choice is left, and it carries up the recursion. So
    // infinity at the top means no complete assignment exists.
    double best = std::numeric_limits<double>::infinity();
    for (const Choice& choice : choices[row]) {
        if (std::find(used.begin(), used.end(), choice.column) != used.end()) continue;
        used.push_back(choice.column);
        best = std::min(best, choice.cost + brute_force(choices, row + 1, used));
        used.pop_back();
    }
    return best;
}

// The search one column at a time over a dense matrix, each step's delta
// taken off every unreached column and added to the reached rows' and
// columns' potentials as it comes: the plain form of the same algorithm.
Assignment plain_search(const std::vector<std::vector<Choice>>& choices) {
    const std::size_t rows = choices.size();
    // Distinct column ids are sorted and deduplicated, then numbered from 1: {12, 10, 11} gives 10
    // as 1, 11 as 2 and 12 as 3.
    std::vector<std::size_t> columns;
    for (const auto& row : choices) {
        for (const Choice& choice : row) columns.push_back(choice.column);
    }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    // Making the matrix at least as wide as the rows gives every row somewhere to go. Columns past
    // columns.size() are dummies.
    const std::size_t width = std::max(columns.size(), rows);
    // Row 0 and column 0 are sentinels. A cost of 1e9 marks missing pairs and dummy columns.
    std::vector<std::vector<double>> cost(rows + 1, std::vector<double>(width + 1, 1e9));
    for (std::size_t i = 0; i < rows; ++i) {
        for (const Choice& choice : choices[i]) {
            cost[i + 1][1 + std::lower_bound(columns.begin(), columns.end(), choice.column) - columns.begin()] =
                choice.cost;
        }
    }
    const double infinity = std::numeric_limits<double>::infinity();
    // u and v are the row and column potentials. row_of_column[j] is the row held by column j,
    // with 0 meaning free. way[j] is the column before j on the path being grown.
    std::vector<double> u(rows + 1, 0), v(width + 1, 0);
    std::vector<std::size_t> row_of_column(width + 1, 0), way(width + 1, 0);
    for (std::size_t i = 1; i <= rows; ++i) {
        // The new row is parked on the sentinel column, so the search starts from it.
        row_of_column[0] = i;
        std::size_t column = 0;
        // least[j] is the smallest reduced cost found so far for reaching column j.
        std::vector<double> least(width + 1, infinity);
        std::vector<char> used(width + 1, 0);
        do {
            used[column] = 1;
            const std::size_t row = row_of_column[column];
            double delta = infinity;
            std::size_t next = 0;
            for (std::size_t j = 1; j <= width; ++j) {
                if (used[j]) continue;
                const double reduced = cost[row][j] - u[row] - v[j];
                if (reduced < least[j]) {
                    least[j] = reduced;
                    way[j] = column;
                }
                // The comparison is strict, so on a tie the lowest j is taken.
                if (least[j] < delta) {
                    delta = least[j];
                    next = j;
                }
            }
            // Reached rows gain delta and reached columns lose it, which keeps the path's reduced
            // costs at zero. v only ever decreases, so it stays at 0 or below.
            for (std::size_t j = 0; j <= width; ++j) {
                if (used[j]) {
                    u[row_of_column[j]] += delta;
                    v[j] -= delta;
                } else {
                    least[j] -= delta;
                }
            }
            column = next;
        } while (row_of_column[column] != 0);
        // Walking back along way shifts each row one column forward, matching the new row.
        do {
            const std::size_t previous = way[column];
            row_of_column[column] = row_of_column[previous];
            column = previous;
        } while (column != 0);
    }
    Assignment result;
    result.column_of_row.assign(rows, 0);
    result.complete = true;
    for (std::size_t j = 1; j <= width; ++j) {
        const std::size_t row = row_of_column[j];
        if (row == 0) continue;
        // A row left on a dummy column or on a 1e9 pair makes the result incomplete. Dummy columns
        // are reported as column 0.
        result.complete = result.complete && j <= columns.size() && cost[row][j] < 1e9;
        result.column_of_row[row - 1] = j <= columns.size() ? columns[j - 1] : 0;
    }
    // The sentinel u[0] is dropped, leaving one potential per real row.
    result.row_potential.assign(u.begin() + 1, u.end());
    return result;
}

TEST(LeastCostAssignment, WorkedByHand) {
    // Each row's cheapest is column 11 or 10; the least is 1 + 2 + 2 = 5 with
    // rows 0, 1, 2 on columns 11, 10, 12 (greedy by row gives 1 + 2 + 4).
    const std::vector<std::vector<Choice>> choices = {
        {{10, 4}, {11, 1}, {12, 3}},
        {{10, 2}, {11, 0}, {12, 5}},
        {{10, 3}, {11, 2}, {12, 2}},
    };
    const Assignment assignment = least_cost_assignment(choices);
    EXPECT_TRUE(assignment.complete);
    EXPECT_EQ(assignment.column_of_row, (std::vector<std::size_t>{11, 10, 12}));
    EXPECT_DOUBLE_EQ(total_of(choices, assignment), 5);
}

// Both rows offer only column 7, so one row must go without.
TEST(LeastCostAssignment, TooFewChoicesAreReported) {
    const Assignment assignment = least_cost_assignment({{{7, 1}}, {{7, 2}}});
    EXPECT_FALSE(assignment.complete);
}

// Small random instances with ties and missing pairs against every
// assignment there is; the potentials never exceed a choice's cost.
TEST(LeastCostAssignment, AgreesWithBruteForce) {
    // Fixed seeds keep each failing round reproducible, and SCOPED_TRACE names it.
    std::mt19937 random(12345);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const std::size_t rows = 1 + random() % 6;
        const std::size_t columns = rows + random() % 4;
        std::vector<std::vector<Choice>> choices(rows);
        for (auto& row : choices) {
            for (std::size_t j = 0; j < columns; ++j) {
                // Each pair is present with probability 2/3. Costs from 0 to 4 make ties common.
                if (random() % 3 != 0) row.push_back({100 + j, static_cast<double>(random() % 5)});
            }
        }
        std::vector<std::size_t> used;
        const double best = brute_force(choices, 0, used);
        const Assignment assignment = least_cost_assignment(choices);
        // Complete must hold exactly when the exhaustive search found a finite best.
        ASSERT_EQ(assignment.complete, best != std::numeric_limits<double>::infinity());
        if (!assignment.complete) continue;
        EXPECT_DOUBLE_EQ(total_of(choices, assignment), best);
        for (std::size_t i = 0; i < rows; ++i) {
            for (const Choice& choice : choices[i]) {
                // v is at most 0, so u alone bounds the reduced cost's sign.
                const bool taken_by_other =
                    std::find(assignment.column_of_row.begin(), assignment.column_of_row.end(), choice.column) !=
                    assignment.column_of_row.end();
                // For a column that no row holds, the check is that the row potential is no more
                // than the cost, with 1e-9 allowed for rounding.
                if (!taken_by_other) {
                    EXPECT_LE(assignment.row_potential[i], choice.cost + 1e-9);
                }
            }
        }
    }
}

// The same columns and the same potentials to the bit as the plain search,
// on rows with one choice, a few, every column, too few columns, and costs
// that tie.
TEST(LeastCostAssignment, SameDoublesAsThePlainSearch) {
    std::mt19937 random(777);
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(round);
        const std::size_t rows = 1 + random() % 70;
        // Every fifth round has only 1 to rows columns, so some rows may find none. With 5 rows,
        // that round has 1 to 5 columns and the others have 5 to 11.
        const std::size_t columns = round % 5 == 0 ? 1 + random() % rows : rows + random() % (rows + 2);
        std::vector<std::vector<Choice>> choices(rows);
        for (auto& row : choices) {
            std::vector<std::size_t> order(columns);
            // Column ids 50, 53, 56 and on are shuffled per row, so each row takes a random subset
            // in random order.
            for (std::size_t j = 0; j < columns; ++j) order[j] = 50 + 3 * j;
            std::shuffle(order.begin(), order.end(), random);
            const std::size_t count =
                std::min<std::size_t>(columns, round % 3 == 0 ? 1 + random() % 3 : 1 + random() % columns);
            for (std::size_t c = 0; c < count; ++c) {
                // Odd rounds use integer costs below 4, which tie. Even rounds scale a 32-bit
                // random value by 2^-27, giving fractions below 32, so rounding differs between
                // any two orders of arithmetic.
                const double cost = round % 2 ? static_cast<double>(random() % 4) : std::ldexp(double(random()), -27);
                row.push_back({order[c], cost});
            }
        }
        const Assignment expected = plain_search(choices);
        const Assignment assignment = least_cost_assignment(choices);
        ASSERT_EQ(assignment.complete, expected.complete);
        ASSERT_EQ(assignment.column_of_row, expected.column_of_row);
        // The potentials are compared byte for byte rather than within a tolerance, so both
        // searches must do the same operations in the same order.
        const std::size_t bytes = rows * sizeof(double);
        ASSERT_EQ(std::memcmp(assignment.row_potential.data(), expected.row_potential.data(), bytes), 0);
    }
}

}  // namespace
