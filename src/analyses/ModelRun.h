#pragma once

#include "analyses/TimeCourse.h"
#include "platform/Interaction.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kr {

// Makes the compiled-model source of one worker (each worker compiles into its own
// folder), or null to interpret. Called once per worker, from one thread at a time.
using TCompiledSourceFactory = std::function<std::unique_ptr<TCompiledModelSource>(int worker)>;

// One worker of the analyses that run the model many times: its own copy of the derived
// model and run conditions (the run state of signals, rules and events), interpreter,
// optional compiled functions, integrator and calculation data. This is the only place where the
// analyses drive the integrator, so a change of the engine's run interface is met here alone.
class TModelRun {
public:
    // Takes the derived model, run conditions and numerical settings of `source` (derived
    // and prepared). Raises Error when a term of the model does not parse.
    TModelRun(const TConfigurationDataset& source, TCompiledModelSource* compiled);
    ~TModelRun();
    TModelRun(const TModelRun&) = delete;
    TModelRun& operator=(const TModelRun&) = delete;

    // Runs once from `initialRow` (one value per state column, the time first) with the
    // given parameters set (`ParameterValues` index, value) up to `endTime`, recording
    // `plotPoints` output intervals into run 0 of Data(). `timeBudget` is the estimation's
    // fastest-run time of the sheet (null outside estimations). Returns 0 completed,
    // 1 calculation error, 2 aborted (the abort flag was raised during the run).
    int Run(const std::vector<double>& initialRow,
            const std::vector<std::pair<int, double>>& parameters, double endTime, int plotPoints,
            double* timeBudget = nullptr);

    const TCalculationData& Data() const { return dataset_->CalcData; }
    TConfigurationDataset& Dataset() { return *dataset_; }
    int ErrorCode() const;
    int TimeOuts() const;
    int CheckModelFailures() const;

    // Work of the Gear method over every run of this worker so far (zero for the
    // fixed-step methods): steps, right-hand-side evaluations and Jacobians.
    struct TWork {
        long long Steps = 0, Evaluations = 0, Jacobians = 0;
    };
    const TWork& Work() const { return work_; }

    // Raised by any thread; every running simulation then ends as aborted.
    std::atomic<bool>* AbortFlag = nullptr;
    // Progress of a serial run in percent (the workers of a parallel batch report none).
    std::function<void(int)> Progress;

private:
    RecordingInteraction messages_;
    std::unique_ptr<TConfigurationDataset> dataset_;
    std::unique_ptr<TModelFunctions> interpreter_;
    std::unique_ptr<TModelFunctions> compiled_;
    TWork work_;
};

// The workers of one analysis, made serially (compiling is not thread-safe).
std::vector<std::unique_ptr<TModelRun>> MakeModelRuns(const TConfigurationDataset& source,
                                                      int count,
                                                      const TCompiledSourceFactory& compiled);

} // namespace kr
