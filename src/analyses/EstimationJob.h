#pragma once

#include "analyses/AnalysisPreparation.h"
#include "analyses/Estimation.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kr {

// What a front end gives an estimation besides its conditions: workers and hooks.
struct TEstimationJob {
    int Workers = 1;
    TCompiledSourceFactory Compiled; // null: the model is interpreted
    // Abort flag, progress report, calculation bar and joined trials; the seed is set by
    // the job from the numerical values (the fixed seed, else the clock).
    TEstimationRunOptions Run;
    TCalculationRunner Calculate;
};

struct TEstimationJobOutcome {
    TJobStop Stopped = TJobStop::None;
    std::string Text;           // "Estimation has completed." and the like
    std::uint32_t CalcTime = 0; // milliseconds
    std::uint32_t Seed = 0;     // the methods' random generator started from this
};

// Parameter estimation as one job: checks the numerical values, derives the model and
// prepares its run conditions, makes the unknowns (a new number of them resets the
// population and offspring sizes), lets `fillConditions` give the experimental data, the
// method and its conditions (it returns false to stop; it may still set the job's hooks),
// and runs the method on the workers. The results stay in `conditions` and the time courses
// of the estimate in the calculation data. Stops with TJobStop::Unsuitable when the model
// has nothing to estimate. Raises Error for numerical values no run can use and for a model
// that cannot be run.
TEstimationJobOutcome RunEstimationJob(TConfigurationDataset& dataset, TOptConditions& conditions,
                                       const std::function<bool(TOptConditions&)>& fillConditions,
                                       TEstimationJob& job);

} // namespace kr
