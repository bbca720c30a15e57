#include "analyses/GeneticAlgorithm.h"

#include "platform/Errors.h"
#include "results/CalculationData.h"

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
    bestFitness = MissingValue;
    for (int t = 1; t <= c.TrialCount; ++t) {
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
        LinearSpace = false;
        for (const TUnknownKineticVariable& u : c.Unknowns)
            LinearSpace = LinearSpace || u.Minimum < 0 || u.Maximum < 0;

        int index = IndexOfBest(Fitness, size);
        std::vector<double> elite = Population[index];
        double f = Fitness[index];
        auto keepBest = [&] {
            if (bestFitness == MissingValue || f < bestFitness) {
                best = elite;
                bestFitness = f;
            }
        };
        keepBest();
        report.Generation(0, elite, f);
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
        elites.push_back(elite);
        if (f <= c.Allowance) ++c.SuccessCount;
        if (c.TrialCount != 1) {
            report.ClearStatus();
            report.StatusLine("Trial: " + std::to_string(t) + " has completed." + "\r\n");
        }
    }
    TrialStatistics(elites, c.EstimatedValues, c.StandardDeviations);
    c.FinalFitness = context_.Fitness.Evaluate(c.EstimatedValues, true);
    c.EstimationOutcome = c.SuccessCount == 0 ? 1 : 0;
    report.Generation(0, c.EstimatedValues, c.FinalFitness);
}

} // namespace kr
