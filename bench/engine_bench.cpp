// Derivation and interpreted time courses of a large synthetic network.
#include "SyntheticModel.h"

#include "analyses/TimeCourse.h"
#include "platform/Interaction.h"

#include <benchmark/benchmark.h>

namespace kr {
namespace {

// Builds the scheme once from range(0) species and range(1) reactions; only DeriveModel is inside
// the timed loop, so every iteration derives from the same scheme.
void BM_DeriveLargeModel(benchmark::State& state) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    bench::BuildSyntheticScheme(dataset.Scheme, static_cast<int>(state.range(0)),
                                static_cast<int>(state.range(1)));
    for (auto _ : state) {
        bool ok = dataset.DeriveModel();
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_DeriveLargeModel)->Args({500, 1000})->Unit(benchmark::kMillisecond);

void BM_InterpretedGearRun(benchmark::State& state) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    bench::BuildSyntheticScheme(dataset.Scheme, static_cast<int>(state.range(0)),
                                static_cast<int>(state.range(1)));
    dataset.Numerical.UseRandSeed = true;
    for (auto _ : state) {
        // Each iteration runs t = 0..10 with 100 output points; a run that does not complete marks
        // the benchmark with the outcome's text.
        TTimeCourseOutcome outcome = RunTimeCourse(dataset, {10.0, 100});
        if (outcome.Status != CalcStatusKind::Completed) state.SkipWithError(outcome.Text.c_str());
    }
}
// Iterations(1): each size is run exactly once, since one run of the larger network is already
// slow.
BENCHMARK(BM_InterpretedGearRun)
    ->Args({50, 100})
    ->Args({500, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
} // namespace kr
