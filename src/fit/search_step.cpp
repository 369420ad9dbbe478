#include "fit/search_step.hpp"

#include <cstring>
#include <limits>

// The wider steps only on x86 outside Windows: there MinGW's GCC may keep
// AVX values on the stack with aligned moves that the Windows stack does not
// promise alignment for, and a Windows build runs the pairs.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define TONEMILL_WIDE_STEPS 1
#endif

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Vectors of doubles and of marks, all ones where a comparison holds.
template <std::size_t lanes>
struct Vectors;
template <>
struct Vectors<2> {
    using Doubles = double __attribute__((vector_size(16)));
    using Marks = std::int64_t __attribute__((vector_size(16)));
};
template <>
struct Vectors<4> {
    using Doubles = double __attribute__((vector_size(32)));
    using Marks = std::int64_t __attribute__((vector_size(32)));
};
template <>
struct Vectors<8> {
    using Doubles = double __attribute__((vector_size(64)));
    using Marks = std::int64_t __attribute__((vector_size(64)));
};

// Where mark is all ones, first; where it is 0, second: no branch for the
// processor to mispredict. A macro, as a function would pass the vectors by
// value, which GCC warns ties the code to one ABI.
#define TONEMILL_SELECT(mark, first, second) (((first) & (mark)) | ((second) & ~(mark)))

// Lanes columns to a vector, of the width the target's registers hold: GCC
// takes a wider one apart lane by lane through memory, five times slower
// than scalar code. The pass keeps runs of least so far over vectors in
// turn, so that a vector's comparison with its run's least need not wait
// for the vector before it.
template <std::size_t lanes>
[[gnu::always_inline]] inline Closest pass_in_vectors(const double* row_cost, double row_potential, double lowered,
                                                      const double* v, double* least, std::int64_t* way,
                                                      std::int64_t from, std::size_t width) {
    using Vector = typename Vectors<lanes>::Doubles;
    using Mark = typename Vectors<lanes>::Marks;
    constexpr std::size_t runs = column_block / lanes;
    Mark best[runs];  // the bits of each run's least so far
    Mark best_column[runs];
    Mark column[runs];
    for (std::size_t run = 0; run < runs; ++run) {
        best[run] = reinterpret_cast<Mark>(Vector{} + infinity);
        best_column[run] = Mark{};
        for (std::size_t lane = 0; lane < lanes; ++lane)
            column[run][lane] = static_cast<std::int64_t>(1 + run * lanes + lane);
    }
    const Mark step = Mark{} + static_cast<std::int64_t>(column_block);
    const Mark from_here = Mark{} + from;
    // memcpy reads and writes vectors at columns that need not be aligned.
    for (std::size_t first = 1; first <= width; first += column_block) {
        for (std::size_t run = 0; run < runs; ++run) {
            const std::size_t j = first + run * lanes;
            Vector least_before, cost_here, v_here;
            Mark way_before;
            std::memcpy(&least_before, least + j, sizeof least_before);
            std::memcpy(&cost_here, row_cost + j, sizeof cost_here);
            std::memcpy(&v_here, v + j, sizeof v_here);
            std::memcpy(&way_before, way + j, sizeof way_before);
            const Vector lowered_least = least_before - lowered;
            const Vector reduced = cost_here - row_potential - v_here;
            const Mark closer = reduced < lowered_least;
            const Mark least_here =
                TONEMILL_SELECT(closer, reinterpret_cast<Mark>(reduced), reinterpret_cast<Mark>(lowered_least));
            const Mark way_here = TONEMILL_SELECT(closer, from_here, way_before);
            std::memcpy(least + j, &least_here, sizeof least_here);
            std::memcpy(way + j, &way_here, sizeof way_here);
            const Mark better = reinterpret_cast<Vector>(least_here) < reinterpret_cast<Vector>(best[run]);
            best[run] = TONEMILL_SELECT(better, least_here, best[run]);
            best_column[run] = TONEMILL_SELECT(better, column[run], best_column[run]);
            column[run] += step;
        }
    }
    // Each lane holds the first of its least; of equal ones the lowest
    // column is the first in a pass one column at a time.
    Closest closest{infinity, 0};
    for (std::size_t run = 0; run < runs; ++run) {
        const Vector run_best = reinterpret_cast<Vector>(best[run]);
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

// A loop the compiler makes into vectors of the target's width.
[[gnu::always_inline]] inline void update_potentials(double* row_potentials, double* column_potentials,
                                                     std::size_t count, double delta) {
    for (std::size_t k = 0; k < count; ++k) {
        row_potentials[k] += delta;
        column_potentials[k] -= delta;
    }
}

// Two columns to a vector: SSE2, NEON and WebAssembly SIMD have them, and
// other targets get scalar code.
Closest pass_in_pairs(const double* row_cost, double row_potential, double lowered, const double* v, double* least,
                      std::int64_t* way, std::int64_t from, std::size_t width) {
    return pass_in_vectors<2>(row_cost, row_potential, lowered, v, least, way, from, width);
}
void update_in_pairs(double* row_potentials, double* column_potentials, std::size_t count, double delta) {
    update_potentials(row_potentials, column_potentials, count, delta);
}

#ifdef TONEMILL_WIDE_STEPS
// Four to a vector where the processor has AVX2 and eight where it has
// AVX-512, chosen when the program runs, as the builds target every x86-64:
// on a crowded palette the pass takes half the time in fours and a third in
// eights.
[[gnu::target("avx2")]] Closest pass_in_fours(const double* row_cost, double row_potential, double lowered,
                                              const double* v, double* least, std::int64_t* way, std::int64_t from,
                                              std::size_t width) {
    return pass_in_vectors<4>(row_cost, row_potential, lowered, v, least, way, from, width);
}
[[gnu::target("avx2")]] void update_in_fours(double* row_potentials, double* column_potentials, std::size_t count,
                                             double delta) {
    update_potentials(row_potentials, column_potentials, count, delta);
}

[[gnu::target("avx512f")]] Closest pass_in_eights(const double* row_cost, double row_potential, double lowered,
                                                  const double* v, double* least, std::int64_t* way, std::int64_t from,
                                                  std::size_t width) {
    return pass_in_vectors<8>(row_cost, row_potential, lowered, v, least, way, from, width);
}
[[gnu::target("avx512f")]] void update_in_eights(double* row_potentials, double* column_potentials, std::size_t count,
                                                 double delta) {
    update_potentials(row_potentials, column_potentials, count, delta);
}
#endif

}  // namespace

SearchStep search_step() { return search_steps().back(); }

std::vector<SearchStep> search_steps() {
    std::vector<SearchStep> steps = {{pass_in_pairs, update_in_pairs}};
#ifdef TONEMILL_WIDE_STEPS
    if (__builtin_cpu_supports("avx2")) steps.push_back({pass_in_fours, update_in_fours});
    if (__builtin_cpu_supports("avx512f")) steps.push_back({pass_in_eights, update_in_eights});
#endif
    return steps;
}
