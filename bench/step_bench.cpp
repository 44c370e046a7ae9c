// The step rule alone: single steps along the trajectories of a fixed set
// of starts, each step depending on the one before, as in the walks.
//
//   build-test/bench/step_bench
//
// STEP_HEADER names the header that defines step(), so that the same
// measurement can be built against an earlier version of it.
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>

#ifndef STEP_HEADER
#define STEP_HEADER "../common/walk.h"
#endif
#include STEP_HEADER

using value = std::decay_t<decltype(step((uint64_t)1))>;

static void step_chain(benchmark::State &state)
{
    std::mt19937_64 rng(1);
    std::uniform_int_distribution<int> start(1, state.range(0));
    std::vector<value> starts(1000);
    for (auto &s : starts)
        s = (value)start(rng);
    int64_t steps = 0;
    for (auto _ : state) {
        for (value s : starts) {
            value x = s;
            for (int i = 0; i < 100; i++)  // stays on the trajectory (1 cycles)
                x = step(x);
            benchmark::DoNotOptimize(x);
        }
        steps += 100 * (int64_t)starts.size();
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(step_chain)->Arg(1000000)->Arg(2147483647);

BENCHMARK_MAIN();
