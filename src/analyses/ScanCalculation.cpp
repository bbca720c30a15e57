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
    if (conditions.ScanTargetKind != ScanTarget::InitialValue)
        return index >= 0 && index < static_cast<int>(model.ParameterValues.size())
                   ? model.ParameterValues[index]
                   : 0.0;
    if (index < 1 || index > static_cast<int>(model.Variables.size())) return 0.0;
    return ParseNumber(CurrentValue(*model.Variables[index - 1])).value_or(0.0);
}

TScanOutcome ScanCalculation(TConfigurationDataset& dataset, const TScanConditions& conditions,
                             std::vector<std::unique_ptr<TModelRun>>& workers,
                             const TScanRunOptions& options) {
    TCalculationData& data = dataset.CalcData;
    const TMathematicalModel& model = dataset.Model;
    const int runs = static_cast<int>(conditions.ScanValues.size());
    data.RunCount = runs;
    data.ColumnCount = model.ReactantCount + 1;
    data.ColumnNames = model.VariableNames;
    data.AllocateCalcData();
    for (int r = 0; r < runs; ++r)
        WriteInitialValues(dataset, r);
    data.CalcMode = CalcModeKind::ParameterScan;

    const bool initial = conditions.ScanTargetKind == ScanTarget::InitialValue;
    const int target = conditions.TargetIndex;
    // Compartment pass: concentrations in the scanned compartment become amounts.
    std::vector<int> species = initial ? SpeciesOfCompartment(model, target) : std::vector<int>{};
    for (int r = 0; r < runs && !species.empty(); ++r) {
        double size = data.GetCalcValue(r, target, 0);
        for (int j : species)
            if (size != 1.0) data.SetCalcValue(r, j, data.GetCalcValue(r, j, 0) * size, 0);
    }
    // Preparation pass: the scanned initial value, amounts back to concentrations.
    for (int r = 0; r < runs; ++r) {
        for (int c = 1; c < data.StateCount(); ++c)
            for (int row = 1; row < data.RowCount; ++row)
                data.SetCalcValue(r, c, MissingValue, row);
        if (!initial) continue;
        double size = conditions.ScanValues[r];
        data.SetCalcValue(r, target, size, 0);
        for (int j : species)
            if (size != 1.0) data.SetCalcValue(r, j, data.GetCalcValue(r, j, 0) / size, 0);
    }

    const int first = std::clamp(options.FirstRun, 0, runs);
    const int end = options.EndRun < 0 ? runs : std::clamp(options.EndRun, first, runs);
    TScanOutcome outcome;
    outcome.RunStatus.assign(static_cast<size_t>(runs), -1);
    std::vector<int> errorCodes(static_cast<size_t>(runs), 10);
    std::mutex progressLock;
    int done = 0;
    ParallelFor(end - first, static_cast<int>(workers.size()), [&](int w, int i) {
        const int r = first + i;
        TModelRun& worker = *workers[static_cast<size_t>(w)];
        worker.AbortFlag = options.Abort;
        std::vector<double> row(static_cast<size_t>(data.StateCount()));
        for (int c = 0; c < data.StateCount(); ++c)
            row[c] = data.GetCalcValue(r, c, 0);
        std::vector<std::pair<int, double>> parameters;
        if (!initial) parameters.push_back({target, conditions.ScanValues[r]});
        int status = worker.Run(row, parameters, data.DataEndTime, data.PlotPoints);
        const TCalculationData& result = worker.Data();
        for (int c = 0; c < data.StateCount(); ++c)
            for (int k = 0; k < data.RowCount; ++k)
                data.SetCalcValue(r, c, result.GetCalcValue(0, c, k), k);
        outcome.RunStatus[r] = status;
        errorCodes[r] = worker.ErrorCode();
        std::lock_guard lock(progressLock);
        ++done;
        if (options.Progress)
            options.Progress(static_cast<int>(std::lround(100.0 * done / (end - first))));
    });

    // As one run after another: the first failure stops the scan.
    for (int r = first; r < end; ++r) {
        if (outcome.FailedRun >= 0) {
            outcome.RunStatus[r] = -1;
            for (int c = 0; c < data.StateCount(); ++c)
                for (int k = 1; k < data.RowCount; ++k)
                    data.SetCalcValue(r, c, MissingValue, k);
            continue;
        }
        outcome.Status = static_cast<CalcStatusKind>(outcome.RunStatus[r]);
        if (outcome.RunStatus[r] != 0) {
            outcome.FailedRun = r;
            outcome.ErrorCode = errorCodes[r];
        }
    }
    data.CalcStatus = outcome.Status;
    data.CalcErrorCode = outcome.ErrorCode;
    return outcome;
}

} // namespace kr
