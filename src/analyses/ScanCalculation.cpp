/*
 * Runs a parameter scan: one integration for each scan value, of either a parameter or an initial
 * value, spread over the given workers. When a RunDone callback takes the runs as they finish, the
 * calculation data hold a window of at most four runs per worker, reused batch by batch. Otherwise
 * they hold every run. PrepareRun writes each run's start row into its slot, a worker integrates
 * it, and its rows are copied back. After each batch the runs are checked in order: from the first
 * that did not complete, every later run is discarded with status -1 and its rows after the first
 * set to missing.
 */
#include "analyses/ScanCalculation.h"

#include "analyses/ParallelRuns.h"
#include "platform/NumberFormat.h"

#include <cmath>
#include <mutex>

namespace kr {

namespace {

// The species (not amounts) that live in the compartment at state column `compartment`.
std::vector<int> SpeciesOfCompartment(const TMathematicalModel& model, int compartment) {
    std::vector<int> columns;
    // Empty unless the model has compartments and the target is a valid column whose
    // CompartmentIndex is -1, the mark of a compartment column.
    if (!model.HasCompartments || compartment <= 0 ||
        compartment >= static_cast<int>(model.CompartmentIndex.size()) ||
        model.CompartmentIndex[compartment] != -1)
        return columns;
    for (int j = 1; j < static_cast<int>(model.CompartmentIndex.size()); ++j)
        if (model.CompartmentIndex[j] == compartment &&
            !(j < static_cast<int>(model.IsAmount.size()) && model.IsAmount[j]))
            columns.push_back(j);
    return columns;
}

} // namespace

double ScanBaseValue(const TConfigurationDataset& dataset, const TScanConditions& conditions) {
    const TMathematicalModel& model = dataset.Model;
    int index = conditions.TargetIndex;
    // A parameter scan takes its base from ParameterValues; an index out of range gives 0.
    if (conditions.ScanTargetKind != ScanTarget::InitialValue)
        return index >= 0 && index < static_cast<int>(model.ParameterValues.size())
                   ? model.ParameterValues[index]
                   : 0.0;
    // An initial-value target is a 1-based state column into Variables (column 0 is time); a value
    // that does not parse gives 0.
    if (index < 1 || index > static_cast<int>(model.Variables.size())) return 0.0;
    return ParseNumber(CurrentValue(*model.Variables[index - 1])).value_or(0.0);
}

namespace {

// What every run of one scan shares: whether an initial value is scanned, the target and
// the species that live in a scanned compartment.
struct TScanPlan {
    bool Initial = false;
    int Target = 0;
    std::vector<int> Species;
};

// Row 0 of scan run `run` in run `slot` of the calculation data, every later row missing:
// the scheme's initial values (species of a scanned compartment as amounts in its initial
// size), then the scanned initial value (those amounts back to concentrations in it).
void PrepareRun(TConfigurationDataset& dataset, const TScanConditions& conditions,
                const TScanPlan& plan, int slot, int run) {
    TCalculationData& data = dataset.CalcData;
    WriteInitialValues(dataset, slot);
    if (!plan.Species.empty()) {
        // Example: a concentration of 3 in a compartment of initial size 2 becomes the amount 6. A
        // scanned size of 4 then turns it back into the concentration 1.5.
        double size = data.GetCalcValue(slot, plan.Target, 0);
        for (int j : plan.Species)
            if (size != 1.0) data.SetCalcValue(slot, j, data.GetCalcValue(slot, j, 0) * size, 0);
    }
    // Column 0, the time, keeps its rows.
    for (int c = 1; c < data.StateCount(); ++c)
        for (int row = 1; row < data.RowCount; ++row)
            data.SetCalcValue(slot, c, MissingValue, row);
    // A parameter scan keeps the scheme's row 0; its value reaches the worker as a parameter
    // instead.
    if (!plan.Initial) return;
    double size = conditions.ScanValues[run];
    data.SetCalcValue(slot, plan.Target, size, 0);
    for (int j : plan.Species)
        if (size != 1.0) data.SetCalcValue(slot, j, data.GetCalcValue(slot, j, 0) / size, 0);
}

} // namespace

TScanOutcome ScanCalculation(TConfigurationDataset& dataset, const TScanConditions& conditions,
                             std::vector<std::unique_ptr<TModelRun>>& workers,
                             const TScanRunOptions& options) {
    TCalculationData& data = dataset.CalcData;
    const TMathematicalModel& model = dataset.Model;
    const int runs = static_cast<int>(conditions.ScanValues.size());
    // Example: 10 runs with FirstRun 3 and EndRun -1 give the slice [3, 10).
    const int first = std::clamp(options.FirstRun, 0, runs);
    const int end = options.EndRun < 0 ? runs : std::clamp(options.EndRun, first, runs);
    TScanPlan plan;
    plan.Initial = conditions.ScanTargetKind == ScanTarget::InitialValue;
    plan.Target = conditions.TargetIndex;
    if (plan.Initial) plan.Species = SpeciesOfCompartment(model, plan.Target);

    // Handed over run by run, the data hold a window of runs at a time; kept, every run.
    const bool streaming = static_cast<bool>(options.RunDone);
    const int workerCount = std::max(static_cast<int>(workers.size()), 1);
    // Example: 2 workers streaming 20 runs give a window of 8 and batches of 8, 8 and 4.
    const int window = streaming ? std::clamp(end - first, 1, 4 * workerCount) : runs;
    data.RunCount = std::max(window, 1);
    data.ColumnCount = model.ReactantCount + 1;
    data.ColumnNames = model.VariableNames;
    data.AllocateCalcData();
    data.CalcMode = CalcModeKind::ParameterScan;
    // Kept runs are all prepared at once, including those outside the slice, which keep just their
    // start rows.
    if (!streaming)
        for (int r = 0; r < runs; ++r)
            PrepareRun(dataset, conditions, plan, r, r);

    TScanOutcome outcome;
    // -1 marks a run that was not integrated or was discarded.
    outcome.RunStatus.assign(static_cast<size_t>(runs), -1);
    std::mutex progressLock;
    int done = 0;
    for (int start = first; start < end; start += window) {
        const int stop = std::min(end, start + window);
        auto slotOf = [&](int r) { return streaming ? r - start : r; };
        if (streaming)
            for (int r = start; r < stop; ++r)
                PrepareRun(dataset, conditions, plan, slotOf(r), r);
        std::vector<int> errorCodes(static_cast<size_t>(stop - start), 10);
        // After a failed run nothing more is integrated.
        if (outcome.FailedRun < 0)
            ParallelFor(stop - start, static_cast<int>(workers.size()), [&](int w, int i) {
                const int r = start + i, slot = slotOf(r);
                TModelRun& worker = *workers[static_cast<size_t>(w)];
                worker.AbortFlag = options.Abort;
                // The start row comes from the run's slot. Each task writes only its own slot,
                // RunStatus[r] and errorCodes[i], so only the progress count needs the lock.
                std::vector<double> row(static_cast<size_t>(data.StateCount()));
                for (int c = 0; c < data.StateCount(); ++c)
                    row[c] = data.GetCalcValue(slot, c, 0);
                std::vector<std::pair<int, double>> parameters;
                if (!plan.Initial) parameters.push_back({plan.Target, conditions.ScanValues[r]});
                int status = worker.Run(row, parameters, data.DataEndTime, data.PlotPoints);
                const TCalculationData& result = worker.Data();
                for (int c = 0; c < data.StateCount(); ++c)
                    for (int k = 0; k < data.RowCount; ++k)
                        data.SetCalcValue(slot, c, result.GetCalcValue(0, c, k), k);
                outcome.RunStatus[r] = status;
                errorCodes[static_cast<size_t>(i)] = worker.ErrorCode();
                std::lock_guard lock(progressLock);
                ++done;
                if (options.Progress)
                    options.Progress(static_cast<int>(std::lround(100.0 * done / (end - first))));
            });
        // As one run after another: the first failure stops the scan.
        for (int r = start; r < stop; ++r) {
            if (outcome.FailedRun >= 0) {
                outcome.RunStatus[r] = -1;
                for (int c = 0; c < data.StateCount(); ++c)
                    for (int k = 1; k < data.RowCount; ++k)
                        data.SetCalcValue(slotOf(r), c, MissingValue, k);
            } else {
                // Status follows each run checked, so it ends as 0 when every run completed, and
                // otherwise as the status of the failed run.
                outcome.Status = static_cast<CalcStatusKind>(outcome.RunStatus[r]);
                if (outcome.RunStatus[r] != 0) {
                    outcome.FailedRun = r;
                    outcome.ErrorCode = errorCodes[static_cast<size_t>(r - start)];
                }
            }
            // RunDone receives every run of the batch in order, discarded ones included, before
            // the next batch reuses the slots.
            if (streaming) options.RunDone(r, slotOf(r), outcome.RunStatus[r]);
        }
    }
    data.CalcStatus = outcome.Status;
    data.CalcErrorCode = outcome.ErrorCode;
    return outcome;
}

} // namespace kr
