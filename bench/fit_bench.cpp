// The fit's least-cost assignment on a crowded palette: 256 colours that all
// want the same few hundred entries, each row with its 256 nearest as
// choices, as a fit solves them once it has found the palette crowded.
#include <benchmark/benchmark.h>

#include <vector>

#include "fit/assignment.hpp"
#include "fit/colour_difference.hpp"
#include "fit/entry_search.hpp"

namespace {

// The first 256 colours of a 7 x 7 x 6 block from 168 117 146, red slowest,
// as bench/fit.sh writes its blocks.
std::vector<std::vector<Choice>> crowded_choices() {
    std::vector<Colour> colours;
    for (int red = 0; red < 7; ++red) {
        for (int green = 0; green < 7; ++green) {
            for (int blue = 0; blue < 6; ++blue) colours.push_back({168 + red, 117 + green, 146 + blue});
        }
    }
    colours.resize(256);
    EntryPool pool = reachable_pool();
    const std::vector<char> taken(pool.entries.size(), 0);
    std::vector<std::vector<Choice>> choices;
    for (const Lab& colour : lab_colours(colours)) {
        std::vector<Choice>& row = choices.emplace_back();
        for (const Candidate& candidate : nearest_entries(pool, colour, 256, taken)) {
            row.push_back({candidate.place, candidate.cost});
        }
    }
    return choices;
}

void CrowdedAssignment(benchmark::State& state) {
    const std::vector<std::vector<Choice>> choices = crowded_choices();
    for (auto _ : state) benchmark::DoNotOptimize(least_cost_assignment(choices));
}
BENCHMARK(CrowdedAssignment)->Unit(benchmark::kMillisecond);

}  // namespace
