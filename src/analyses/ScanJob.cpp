/*
 * Runs a whole parameter scan in a fixed order. It prepares the model, refuses models with
 * unknowns, fills the targets and lets the caller's fillConditions choose, then computes scan
 * values from the base value and works out this job's slice of runs. Next it builds the workers
 * and runs ScanCalculation, either directly or through job.Calculate. Last it records mode,
 * status, error code and elapsed time in the dataset's calculation data. Each early stop returns
 * with only Stopped set and leaves the calculation data untouched.
 */
#include "analyses/ScanJob.h"

#include "analyses/TimeCourse.h"

#include <algorithm>
#include <chrono>

namespace kr {

std::string ScanOutcomeText(const TScanOutcome& outcome) {
    return CalculationStatusText(outcome.Status, outcome.ErrorCode);
}

TScanJobOutcome RunScanJob(TConfigurationDataset& dataset, TScanConditions& conditions,
                           const std::function<bool(TScanConditions&)>& fillConditions,
                           const TScanJob& job) {
    TScanJobOutcome outcome;
    if (!PrepareAnalysisModel(dataset)) {
        outcome.Stopped = TJobStop::Model;
        return outcome;
    }
    if (dataset.CountUnknowns() > 0) {
        outcome.Stopped = TJobStop::Unsuitable;
        return outcome;
    }
    FillScanTargets(dataset.Model, conditions);
    if (!fillConditions(conditions)) {
        outcome.Stopped = TJobStop::Conditions;
        return outcome;
    }
    ComputeScanValues(conditions, ScanBaseValue(dataset, conditions));

    const long long runs = static_cast<long long>(conditions.ScanValues.size());
    // Runs are split into Parts contiguous, nearly equal slices: 11 runs in 3 parts give [0,3),
    // [3,7) and [7,11). The product is taken in long long.
    const int parts = std::max(job.Parts, 1), part = std::clamp(job.Part, 1, parts);
    TScanRunOptions run;
    run.FirstRun = static_cast<int>((part - 1) * runs / parts);
    run.EndRun = static_cast<int>(part * runs / parts);
    run.Abort = job.Abort;
    run.Progress = job.ScanProgress;
    run.RunDone = job.RunDone;
    outcome.FirstRun = run.FirstRun;
    outcome.EndRun = run.EndRun;
    // At least one worker, and no more than the slice has runs.
    const int workerCount = std::clamp(job.Workers, 1, std::max(run.EndRun - run.FirstRun, 1));

    if (job.Starting && !job.Starting(run.FirstRun, run.EndRun, static_cast<bool>(job.Compiled))) {
        outcome.Stopped = TJobStop::Conditions;
        return outcome;
    }
    // Timing starts before the workers are built, so their construction counts toward CalcTime.
    const auto start = std::chrono::steady_clock::now();
    auto workers = MakeModelRuns(dataset, workerCount, job.Compiled);
    for (auto& worker : workers)
        worker->Progress = job.RunProgress;
    // outcome.Runs is read right after, so this relies on the calculation having finished when
    // job.Calculate returns.
    auto calculation = [&] { outcome.Runs = ScanCalculation(dataset, conditions, workers, run); };
    if (job.Calculate)
        job.Calculate(calculation);
    else
        calculation();

    TCalculationData& data = dataset.CalcData;
    data.CalcMode = CalcModeKind::ParameterScan;
    data.CalcStatus = outcome.Runs.Status;
    data.CalcErrorCode = outcome.Runs.ErrorCode;
    // Elapsed milliseconds are truncated to 32 bits.
    data.CalcTime =
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
    outcome.CalcTime = data.CalcTime;
    outcome.Text = ScanOutcomeText(outcome.Runs);
    return outcome;
}

} // namespace kr
