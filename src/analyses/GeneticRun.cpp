/*
 * Runs the trials of one slice of the estimation and combines their results. Each trial reseeds
 * the generator, samples and evaluates a whole population and optionally refines its elite. It
 * then calls AlternateGeneration until the elite meets Allowance or MaxGeneration is reached, and
 * appends its elite, best point and success to the conditions' trial lists. FinishTrials turns
 * those lists into the estimate once every trial has run.
 */
#include "analyses/GeneticAlgorithm.h"

#include "platform/Errors.h"
#include "results/CalculationData.h"

#include <algorithm>
#include <string>

namespace kr {

void TGeneticAlgorithm::Run(std::vector<double>& best, double& bestFitness) {
    TOptConditions& c = context_.Conditions;
    TEstimationReport& report = context_.Report;
    c.SuccessCount = 0;
    const int size = c.EffectivePopulation();
    // Parents are drawn from the first size - 1 individuals with no two neighbours equal,
    // which needs at least three to choose from.
    if (size < 4) throw Error("The population must hold at least 4 individuals.");
    std::vector<std::vector<double>> elites;
    c.TrialElites.clear();
    c.TrialBests.clear();
    c.TrialBestFitness.clear();
    c.TrialSuccess.clear();
    bestFitness = MissingValue;
    // Each trial draws from its own seed, so that any slice of the trials gives the elites
    // the whole estimation gets for them.
    const std::uint32_t seed = context_.Random.Seed();
    // Trials are 1-based and FirstTrial counts those already done: FirstTrial 2, EndTrial 5 and
    // TrialCount 10 run trials 3, 4 and 5. A negative EndTrial runs to TrialCount.
    const int endTrial = c.EndTrial < 0 ? c.TrialCount : std::min(c.EndTrial, c.TrialCount);
    for (int t = c.FirstTrial + 1; t <= endTrial; ++t) {
        // The base seed was read before the loop, so reseeding here does not shift the seeds of
        // later trials.
        context_.Random.SetSeed(TrialSeed(seed, t));
        report.Trial(t, c.TrialCount);
        report.ClearStatus();
        report.StatusLine("Generating initial population:");
        // Every value is drawn first, so the draws do not depend on the evaluations.
        Population.assign(size, std::vector<double>(n_));
        for (auto& individual : Population)
            for (int k = 0; k < n_; ++k)
                individual[k] = SampleInitialValue(c.Unknowns[k].Minimum, c.Unknowns[k].Maximum,
                                                   context_.Random);
        Fitness = context_.Fitness.EvaluateAll(Population);
        Refinable.assign(size, true);
        report.StatusMark("End");
        bool allFailed = true;
        for (double f : Fitness)
            allFailed = allFailed && f == c.FailureFitness;
        if (allFailed) {
            report.StatusLine("\r\nCalculation error in all individual !!");
            throw Error("Estimation has been aborted !!");
        }
        // Any negative bound rules out log10 space, so offspring are then built on the raw values.
        LinearSpace = false;
        for (const TUnknownKineticVariable& u : c.Unknowns)
            LinearSpace = LinearSpace || u.Minimum < 0 || u.Maximum < 0;

        int index = IndexOfBest(Fitness, size);
        std::vector<double> elite = Population[index];
        double f = Fitness[index];
        std::vector<double> trialBest = elite;
        double trialBestFitness = f;
        // The lambda captures elite and f by reference, so it must run after they change. best
        // spans the whole slice, while trialBest covers only this trial.
        auto keepBest = [&] {
            if (bestFitness == MissingValue || f < bestFitness) {
                best = elite;
                bestFitness = f;
            }
            if (f < trialBestFitness) {
                trialBest = elite;
                trialBestFitness = f;
            }
        };
        keepBest();
        report.Generation(0, elite, f);
        // Refinable is still all true at this point, so in hybrid mode the initial elite is always
        // searched. Fitness[index] changes only on improvement.
        if (hybrid_ && Refinable[index]) {
            report.ClearStatus();
            report.StatusLine("Elite individual fitness: " + FitnessText(f) + "\r\n");
            Refinable[index] = LocalPowellSearch(Population[index], Fitness[index]);
            if (Fitness[index] < f) {
                elite = Population[index];
                f = Fitness[index];
                keepBest();
                report.Generation(0, elite, f);
            }
        }
        ExpansionRate = 1.0;
        int g = 0;
        while (f > c.Allowance && g < c.MaxGeneration) {
            report.ClearStatus();
            AlternateGeneration();
            index = IndexOfBest(Fitness, size);
            elite = Population[index];
            f = Fitness[index];
            keepBest();
            ++g;
            report.Generation(g, elite, f);
        }
        // Offspring take the parents' slots even when worse, so the final elite can be worse than
        // trialBest. The estimate and the trial's success both use the final elite.
        elites.push_back(elite);
        c.TrialElites.push_back(elite);
        c.TrialBests.push_back(trialBest);
        c.TrialBestFitness.push_back(trialBestFitness);
        c.TrialSuccess.push_back(f <= c.Allowance);
        if (f <= c.Allowance) ++c.SuccessCount;
        if (c.TrialCount != 1) {
            report.ClearStatus();
            report.StatusLine("Trial: " + std::to_string(t) + " has completed." + "\r\n");
        }
    }
    // A partial slice stops here; the combined estimate waits until WholeTrials holds.
    if (!c.WholeTrials()) return;
    FinishTrials(context_);
}

// Counts successes from TrialSuccess rather than Run's running count. It evaluates the mean of the
// elites with keep set, so the dataset holds that point's time courses, and sets EstimationOutcome
// to 1 when no trial succeeded.
void FinishTrials(TEstimationContext& context) {
    TOptConditions& c = context.Conditions;
    TrialStatistics(c.TrialElites, c.EstimatedValues, c.StandardDeviations);
    c.SuccessCount =
        static_cast<int>(std::count(c.TrialSuccess.begin(), c.TrialSuccess.end(), true));
    c.FinalFitness = context.Fitness.Evaluate(c.EstimatedValues, true);
    c.EstimationOutcome = c.SuccessCount == 0 ? 1 : 0;
    context.Report.Generation(0, c.EstimatedValues, c.FinalFitness);
}

} // namespace kr
