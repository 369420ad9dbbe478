#include "fit/assignment.hpp"

#include <algorithm>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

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
    if (row == choices.size()) return 0;
    double best = std::numeric_limits<double>::infinity();
    for (const Choice& choice : choices[row]) {
        if (std::find(used.begin(), used.end(), choice.column) != used.end()) continue;
        used.push_back(choice.column);
        best = std::min(best, choice.cost + brute_force(choices, row + 1, used));
        used.pop_back();
    }
    return best;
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

TEST(LeastCostAssignment, TooFewChoicesAreReported) {
    const Assignment assignment = least_cost_assignment({{{7, 1}}, {{7, 2}}});
    EXPECT_FALSE(assignment.complete);
}

// Small random instances with ties and missing pairs against every
// assignment there is; the potentials never exceed a choice's cost.
TEST(LeastCostAssignment, AgreesWithBruteForce) {
    std::mt19937 random(12345);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const std::size_t rows = 1 + random() % 6;
        const std::size_t columns = rows + random() % 4;
        std::vector<std::vector<Choice>> choices(rows);
        for (auto& row : choices) {
            for (std::size_t j = 0; j < columns; ++j) {
                if (random() % 3 != 0) row.push_back({100 + j, static_cast<double>(random() % 5)});
            }
        }
        std::vector<std::size_t> used;
        const double best = brute_force(choices, 0, used);
        const Assignment assignment = least_cost_assignment(choices);
        ASSERT_EQ(assignment.complete, best != std::numeric_limits<double>::infinity());
        if (!assignment.complete) continue;
        EXPECT_DOUBLE_EQ(total_of(choices, assignment), best);
        for (std::size_t i = 0; i < rows; ++i) {
            for (const Choice& choice : choices[i]) {
                // v is at most 0, so u alone bounds the reduced cost's sign.
                const bool taken_by_other =
                    std::find(assignment.column_of_row.begin(), assignment.column_of_row.end(), choice.column) !=
                    assignment.column_of_row.end();
                if (!taken_by_other) {
                    EXPECT_LE(assignment.row_potential[i], choice.cost + 1e-9);
                }
            }
        }
    }
}

}  // namespace
