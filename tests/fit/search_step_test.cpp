#include "fit/search_step.hpp"

#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The step one column at a time, reached columns skipped by a test of their
// own, as a plain search does it.
Closest plain_step(const std::vector<double>& row_cost, double row_potential, double lowered,
                   const std::vector<double>& v, std::vector<double>& least, std::vector<std::int64_t>& way,
                   std::int64_t from, const std::vector<char>& reached) {
    Closest closest{infinity, 0};
    for (std::size_t j = 1; j < least.size(); ++j) {
        if (reached[j]) continue;
        double least_here = least[j] - lowered;
        const double reduced = row_cost[j] - row_potential - v[j];
        if (reduced < least_here) {
            least_here = reduced;
            way[j] = from;
        }
        least[j] = least_here;
        if (least_here < closest.least) closest = {least_here, j};
    }
    return closest;
}

bool same_bits(double first, double second) { return std::memcmp(&first, &second, sizeof first) == 0; }

// Searches of several steps, each from the column the last one found, as the
// assignment makes them: every step the processor runs gives the plain
// step's least (to the bit, signed zeros too), way and closest column, the
// lowest of equal ones. Costs from a few values make ties in every pass.
TEST(SearchStep, PassSameAsOneColumnAtATime) {
    std::mt19937 random(2024);
    const double values[] = {0.0, -0.0, 0.5, 1.0, 1.0 + 0x1p-52, 3.0, 1e9};
    for (const SearchStep step : search_steps()) {
        for (int search = 0; search < 300; ++search) {
            SCOPED_TRACE(search);
            const std::size_t width = column_block * (1 + random() % 3);
            const bool few_values = search % 2 == 0;
            const auto cost = [&] {
                return few_values ? values[random() % std::size(values)] : std::ldexp(double(random()), -30);
            };
            // Within a search only the reached columns' v change, and the
            // steps no longer read them: the steps here have them at -inf.
            std::vector<double> v(width + 1), plain_least(width + 1, infinity), least(width + 1, infinity);
            for (double& value : v) value = -cost();
            std::vector<double> v_here = v;
            std::vector<std::int64_t> plain_way(width + 1, 0), way(width + 1, 0);
            std::vector<char> reached(width + 1, 0);
            std::size_t column = 0;
            double lowered = 0;
            const std::size_t steps = 1 + random() % 8;
            for (std::size_t taken = 0; taken < steps; ++taken) {
                std::vector<double> row_cost(width + 1);
                for (double& value : row_cost) value = cost();
                const double row_potential = cost();
                reached[column] = 1;
                v_here[column] = -infinity;
                least[column] = infinity;
                const Closest expected = plain_step(row_cost, row_potential, lowered, v, plain_least, plain_way,
                                                    static_cast<std::int64_t>(column), reached);
                const Closest closest = step.pass(row_cost.data(), row_potential, lowered, v_here.data(), least.data(),
                                                  way.data(), static_cast<std::int64_t>(column), width);
                ASSERT_EQ(closest.column, expected.column);
                ASSERT_TRUE(same_bits(closest.least, expected.least));
                ASSERT_EQ(way, plain_way);
                for (std::size_t j = 1; j <= width; ++j) {
                    if (!reached[j]) {
                        ASSERT_TRUE(same_bits(least[j], plain_least[j])) << j;
                    }
                }
                lowered = closest.least;
                column = closest.column;
            }
        }
    }
}

// Every update gives the sums of a plain loop, for counts that do and do not
// fill whole vectors.
TEST(SearchStep, UpdateSameAsOneAtATime) {
    std::mt19937 random(99);
    for (const SearchStep step : search_steps()) {
        for (std::size_t count = 0; count < 40; ++count) {
            std::vector<double> rows(count), columns(count);
            for (std::size_t k = 0; k < count; ++k) {
                rows[k] = std::ldexp(double(random()), -20) - 2000;
                columns[k] = k % 3 ? -std::ldexp(double(random()), -25) : 0.0;
            }
            std::vector<double> plain_rows = rows, plain_columns = columns;
            const double delta = count % 2 ? std::ldexp(double(random()), -29) : 0.0;
            for (std::size_t k = 0; k < count; ++k) {
                plain_rows[k] += delta;
                plain_columns[k] -= delta;
            }
            step.update(rows.data(), columns.data(), count, delta);
            for (std::size_t k = 0; k < count; ++k) {
                EXPECT_TRUE(same_bits(rows[k], plain_rows[k]));
                EXPECT_TRUE(same_bits(columns[k], plain_columns[k]));
            }
        }
    }
}

}  // namespace
