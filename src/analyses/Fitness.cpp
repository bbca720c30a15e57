/*
 * Scores a point of unknown values: each experiment sheet is simulated with those parameter
 * values, and the result is the mean relative deviation from the nonzero measurements, as a
 * percentage. EvaluateOn does the work on one worker, with AccumulateDeviation comparing one
 * sheet. Evaluate runs serially on worker 0 against the shared log. EvaluateAll spreads points
 * over the workers with one log per point and merges the logs afterwards.
 */
#include "analyses/Fitness.h"

#include "analyses/ParallelRuns.h"
#include "platform/Errors.h"

#include <cmath>

namespace kr {

void AccumulateDeviation(const TOptConditions& conditions, int sheet,
                         const TCalculationData& simulated, int run, double& sum, int& count) {
    // The cursor j restarts for each column and only moves forward, so it relies on measured times
    // that do not decrease.
    const auto& exp = conditions.ExpValues[sheet];
    const int lastRow = simulated.RowCount - 1;
    for (int a = 1; a < simulated.ColumnCount && a < static_cast<int>(exp.size()); ++a) {
        // For example, with simulated times 0, 1, 2, 3, t = 1.5 stops at j = 2 and interpolates
        // between times 1 and 2. t = 5 stops at j = 3 and extends the line through times 2 and 3.
        int j = 1;
        for (int r = 1; r < conditions.ExpRowCounts[sheet]; ++r) {
            const double e = exp[a][r];
            // Zero and missing measurements are skipped, since the deviation divides by the
            // measurement.
            if (e == MissingValue || e == 0.0) continue;
            const double t = exp[0][r];
            // The cursor stops at the last row: a time at or after it is compared with
            // the line through the last two rows.
            while (j < lastRow && simulated.GetCalcValue(run, 0, j) <= t)
                ++j;
            const double t0 = simulated.GetCalcValue(run, 0, j - 1);
            const double t1 = simulated.GetCalcValue(run, 0, j);
            const double y0 = simulated.GetCalcValue(run, a, j - 1);
            const double y1 = simulated.GetCalcValue(run, a, j);
            const double y = t1 == t0 ? y0 : y0 + (y1 - y0) / (t1 - t0) * (t - t0);
            sum += std::fabs(y - e) / e;
            count += 1;
        }
    }
}

TFitnessEvaluator::TFitnessEvaluator(TConfigurationDataset& dataset, TOptConditions& conditions,
                                     std::vector<std::unique_ptr<TModelRun>>& workers,
                                     std::atomic<bool>* abort)
    : dataset_(dataset), conditions_(conditions), workers_(workers), abort_(abort) {
    // One entry per worker and per sheet. Its address goes to that worker's Run for that sheet, so
    // each worker keeps its own values.
    fastest_.assign(workers_.size(),
                    std::vector<double>(conditions_.ExpValues.size(), 42'500'000.0));
}

double TFitnessEvaluator::EvaluateOn(int w, const std::vector<double>& values, TOptLog& log,
                                     bool keep) {
    TModelRun& worker = *workers_[static_cast<size_t>(w)];
    worker.AbortFlag = abort_;
    // When set, Objective replaces the whole sheet simulation below.
    if (Objective) return Objective(worker, values, log);
    TCalculationData& data = dataset_.CalcData;
    const auto& unknowns = conditions_.Unknowns;
    std::vector<std::pair<int, double>> parameters;
    for (size_t k = 0; k < unknowns.size(); ++k) {
        // A negative value for an unknown that may not be negative fails without any simulation.
        if (!unknowns[k].AllowMinusQuantity && values[k] < 0) {
            ++log.Failures;
            return conditions_.FailureFitness;
        }
        parameters.push_back({unknowns[k].ParameterIndex, values[k]});
    }
    double sum = 0.0;
    int count = 0;
    std::vector<double> row(static_cast<size_t>(data.StateCount()));
    for (int s = 0; s < static_cast<int>(conditions_.ExpValues.size()); ++s) {
        ++log.Evaluations;
        // Row 0 of run s in the calculation data holds the sheet's initial state.
        for (int c = 0; c < data.StateCount(); ++c)
            row[c] = data.GetCalcValue(s, c, 0);
        // The worker's counters are cumulative, so only the growth during this run is added to the
        // log.
        const int timeOuts = worker.TimeOuts(), stability = worker.CheckModelFailures();
        int status = worker.Run(row, parameters, conditions_.ExpEndTimes[s], data.PlotPoints,
                                &fastest_[static_cast<size_t>(w)][s]);
        log.SlowCutOffs += worker.TimeOuts() - timeOuts;
        log.StabilityFailures += worker.CheckModelFailures() - stability;
        // The kept time courses are copied before the status is checked, so they are kept even
        // from a failed or aborted run.
        if (keep) {
            const TCalculationData& result = worker.Data();
            for (int c = 0; c < data.StateCount(); ++c)
                for (int k = 0; k < data.RowCount; ++k)
                    data.SetCalcValue(s, c, result.GetCalcValue(0, c, k), k);
            data.CalcStatus = static_cast<CalcStatusKind>(status);
        }
        if (status == 2) {
            throw AbortError("Optimization has been aborted !!");
        }
        if (status == 1) {
            ++log.Failures;
            return conditions_.FailureFitness;
        }
        AccumulateDeviation(conditions_, s, worker.Data(), 0, sum, count);
    }
    // For example, two measurements off by 10% and 30% give (0.1 + 0.3) / 2 * 100 = 20.
    return sum / count * 100.0;
}

double TFitnessEvaluator::Evaluate(const std::vector<double>& values, bool keep) {
    // The progress hook is attached to worker 0 only for this one evaluation.
    workers_.front()->Progress = Progress;
    double f = EvaluateOn(0, values, conditions_.Log, keep);
    workers_.front()->Progress = {};
    if (OnEvaluation) OnEvaluation();
    return f;
}

std::vector<double> TFitnessEvaluator::EvaluateAll(const std::vector<std::vector<double>>& points) {
    const int n = static_cast<int>(points.size());
    std::vector<double> fitness(static_cast<size_t>(n));
    // Each point gets its own log, so parallel evaluations never write to a shared one. The logs
    // are merged in point order afterwards.
    std::vector<TOptLog> logs(static_cast<size_t>(n));
    ParallelFor(n, static_cast<int>(workers_.size()),
                [&](int w, int i) { fitness[i] = EvaluateOn(w, points[i], logs[i], false); });
    for (const TOptLog& log : logs) {
        conditions_.Log.Add(log);
        // OnEvaluation is called once per point, only after the whole batch has finished.
        if (OnEvaluation) OnEvaluation();
    }
    return fitness;
}

// Adds every counter of another log into this one.
void TOptLog::Add(const TOptLog& o) {
    Evaluations += o.Evaluations;
    Failures += o.Failures;
    StabilityFailures += o.StabilityFailures;
    SlowCutOffs += o.SlowCutOffs;
    Refinements += o.Refinements;
    SearchesWithoutMove += o.SearchesWithoutMove;
    SearchesOutside += o.SearchesOutside;
    GenerationsUnrefined += o.GenerationsUnrefined;
}

} // namespace kr
