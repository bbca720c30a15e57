#pragma once

#include "analyses/ModelRun.h"
#include "analyses/OptConditions.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kr {

// Adds the relative deviations of one sheet to `sum` and `count`: for every column and
// measured row (neither missing nor 0) the simulated value at the measured time,
// interpolated linearly between the rows around it, is compared with the measurement
// (|y - e| / e). `simulated` holds the sheet's time course in run `run`.
void AccumulateDeviation(const TOptConditions& conditions, int sheet,
                         const TCalculationData& simulated, int run, double& sum, int& count);

// The objective of parameter estimation: the average relative deviation in percent between
// the measured and simulated time courses of every sheet. One evaluation runs on one
// worker; a batch of independent evaluations runs on all workers at once, with results
// that do not depend on the number of workers.
class TFitnessEvaluator {
public:
    TFitnessEvaluator(TConfigurationDataset& dataset, TOptConditions& conditions,
                      std::vector<std::unique_ptr<TModelRun>>& workers,
                      std::atomic<bool>* abort = nullptr);

    // EvaluateFitness on worker 0. With `keep` the simulated time courses are copied
    // into the dataset's calculation data (run s for sheet s).
    double Evaluate(const std::vector<double>& values, bool keep = false);
    // Evaluates every point; the counters add up as if one after another.
    std::vector<double> EvaluateAll(const std::vector<std::vector<double>>& points);

    // Called on the coordinating thread after each evaluation (the status "*").
    std::function<void()> OnEvaluation;
    // Progress of a serial evaluation's runs (the calculation bar).
    std::function<void(int)> Progress;
    // An objective of the caller's in place of the relative deviation from the sheets: the
    // value of a point evaluated on the given worker, counting into the log. Called from
    // the workers' threads at once, so it reads shared data only.
    std::function<double(TModelRun& worker, const std::vector<double>& values, TOptLog& log)>
        Objective;

private:
    double EvaluateOn(int worker, const std::vector<double>& values, TOptLog& log, bool keep);

    TConfigurationDataset& dataset_;
    TOptConditions& conditions_;
    std::vector<std::unique_ptr<TModelRun>>& workers_;
    std::atomic<bool>* abort_;
    std::vector<std::vector<double>> fastest_; // [worker][sheet] fastest run in ms
};

} // namespace kr
