/*
 * Runs one estimation from a dataset. It prepares the model, puts the unknowns into the conditions
 * and lets the caller's callback complete them. Then it picks the seed, makes the model runs and
 * runs RunEstimation, either here or through the job's Calculate hook.
 */
#include "analyses/EstimationJob.h"

#include <chrono>

namespace kr {

TEstimationJobOutcome RunEstimationJob(TConfigurationDataset& dataset, TOptConditions& c,
                                       const std::function<bool(TOptConditions&)>& fillConditions,
                                       TEstimationJob& job) {
    TEstimationJobOutcome outcome;
    if (!PrepareAnalysisModel(dataset)) {
        outcome.Stopped = TJobStop::Model;
        return outcome;
    }
    std::vector<TUnknownKineticVariable> unknowns = BuildUnknowns(dataset);
    if (unknowns.empty()) {
        outcome.Stopped = TJobStop::Unsuitable;
        return outcome;
    }
    // The sizes chosen for another number of unknowns no longer fit.
    if (static_cast<int>(unknowns.size()) != c.UnknownCount()) {
        c.PopulationSize = 0;
        c.OffspringCount = 0;
    }
    c.Unknowns = std::move(unknowns);
    // fillConditions runs only after Unknowns is replaced, so it sees the new unknowns and any
    // population and offspring sizes reset to 0 above.
    if (!fillConditions(c)) {
        outcome.Stopped = TJobStop::Conditions;
        return outcome;
    }
    const TNumericalSettings& n = dataset.Numerical;
    job.Run.Seed = n.UseRandSeed ? static_cast<std::uint32_t>(n.RandSeed)
                                 : static_cast<std::uint32_t>(
                                       std::chrono::steady_clock::now().time_since_epoch().count());
    outcome.Seed = job.Run.Seed;
    auto workers = MakeModelRuns(dataset, job.Workers, job.Compiled);
    auto calculation = [&] { RunEstimation(dataset, c, workers, job.Run); };
    if (job.Calculate)
        job.Calculate(calculation);
    else
        calculation();
    // The outcome is read once Calculate returns, so it reflects the conditions and calculation
    // time as the calculation left them.
    outcome.Text = EstimationOutcomeText(c);
    outcome.CalcTime = dataset.CalcData.CalcTime;
    return outcome;
}

} // namespace kr
