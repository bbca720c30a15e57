#pragma once

#include "analyses/AnalysisPreparation.h"
#include "analyses/ScanCalculation.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace kr {

// What a front end gives a scan besides its conditions: workers, slice and hooks.
struct TScanJob {
    int Workers = 1; // at most one per run of the slice is used
    // The slice K/N of the runs this job computes (array jobs of a cluster); 1/1: every run.
    int Part = 1, Parts = 1;
    TCompiledSourceFactory Compiled; // null: the model is interpreted
    std::atomic<bool>* Abort = nullptr;
    std::function<void(int percent)> ScanProgress; // "Scanning progress:", from any worker
    std::function<void(int percent)> RunProgress;  // "Calculation progress:" of each run
    // Hands each run over in run order (see TScanRunOptions::RunDone); without it the
    // calculation data keep every run.
    std::function<void(int run, int slot, int status)> RunDone;
    // Called once the scan values and the slice are known, before the model is compiled
    // and before any run; returning false stops the job (TJobStop::Conditions).
    std::function<bool(int firstRun, int endRun, bool compiled)> Starting;
    TCalculationRunner Calculate;
};

struct TScanJobOutcome {
    TJobStop Stopped = TJobStop::None;
    TScanOutcome Runs;
    int FirstRun = 0, EndRun = 0; // the slice computed
    std::string Text;             // "Calculation has completed." and the like
    std::uint32_t CalcTime = 0;   // milliseconds
};

// The parameter scan as one job: checks the numerical values, derives the model and
// prepares its run conditions, fills the target lists, lets `fillConditions` choose the
// target, range and points (it returns false to stop), computes the scan values and runs
// the runs of the slice on the workers. Leaves the runs in the calculation data (or hands
// them over through RunDone) with the scan's status, error code and time. Raises Error for
// numerical values no run can use and for a model that cannot be run.
TScanJobOutcome RunScanJob(TConfigurationDataset& dataset, TScanConditions& conditions,
                           const std::function<bool(TScanConditions&)>& fillConditions,
                           const TScanJob& job);

// The outcome text of a scan: "Calculation has completed.", "Calculation has been
// aborted !!" or "Calculation error !!" with the cause.
std::string ScanOutcomeText(const TScanOutcome& outcome);

} // namespace kr
