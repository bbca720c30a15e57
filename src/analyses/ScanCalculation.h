#pragma once

#include "analyses/ModelRun.h"
#include "analyses/ScanConditions.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kr {

// Outcome of each run of a scan: 0 completed, 1 calculation error, 2 aborted, -1 not
// integrated (after a failed run, or outside the computed slice).
struct TScanOutcome {
    std::vector<int> RunStatus;
    int FailedRun = -1;                                // the run whose failure stopped the scan
    CalcStatusKind Status = CalcStatusKind::Completed; // of the last integrated run
    int ErrorCode = 10;                                // of the failed run
};

// Options of one scan calculation.
struct TScanRunOptions {
    int FirstRun = 0; // the slice of runs to compute: [FirstRun, EndRun)
    int EndRun = -1;  // -1: every run
    std::atomic<bool>* Abort = nullptr;
    std::function<void(int percent)> Progress; // "Scanning progress:", from any worker
    // When set, each run of the slice is handed over in run order once it and every run
    // before it are settled: run `run` is in run `slot` of the dataset's calculation data
    // until RunDone returns, and the data hold only a small window of runs. Without it the
    // data hold every run of the scan (run r in run r).
    std::function<void(int run, int slot, int status)> RunDone;
};

// Runs the scan on a dataset whose model is derived and whose run conditions are
// prepared: sizes the calculation data (one run per scan value, or a window of runs when
// they are handed over), writes the initial values, applies the compartment and
// preparation passes, and integrates the runs of the slice on the workers, in parallel.
// Results equal those of one run after another: a failed run stops the scan, so every
// later run keeps only its row 0.
TScanOutcome ScanCalculation(TConfigurationDataset& dataset, const TScanConditions& conditions,
                             std::vector<std::unique_ptr<TModelRun>>& workers,
                             const TScanRunOptions& options = {});

// The base value of a Sensitivity range: the parameter's value or the variable's initial
// value.
double ScanBaseValue(const TConfigurationDataset& dataset, const TScanConditions& conditions);

} // namespace kr
