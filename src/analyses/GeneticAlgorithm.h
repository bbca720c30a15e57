#pragma once

#include "analyses/EstimationMethod.h"

#include <cstdint>
#include <vector>

namespace kr {

struct TPowellRules;

// Indices sorted by ascending fitness (exchange sort: position j is swapped with any
// later position that holds a strictly smaller value).
std::vector<int> RankByFitness(const std::vector<double>& fitness, int count);
// Index of the smallest value; on ties the last such index.
int IndexOfBest(const std::vector<double>& fitness, int count);

// The decimal exponents initial sampling draws from for bounds L < U (both non-zero):
// t from U, u from L, and for bounds of both signs t = max(t, u), u = t - 4.
struct TSamplingExponents {
    int T = 0, U = 0;
};
TSamplingExponents SamplingExponents(double minimum, double maximum);
// One initial value strictly between the bounds.
double SampleInitialValue(double minimum, double maximum, TRandomGenerator& random);

// The adapted expansion rate: alpha * sqrt(1 - c + c * lcdp / lavg) with c = 1 / (5n),
// never below 1.
double UpdateExpansionRate(double alpha, int n, double lcdp, double lavg);

// Mean and sample standard deviation (0 for one value) of each component of the elites.
void TrialStatistics(const std::vector<std::vector<double>>& elites, std::vector<double>& mean,
                     std::vector<double>& deviation);

// The seed of trial `trial` (1-based) of an estimation seeded with `seed`; trial 1 keeps it.
inline std::uint32_t TrialSeed(std::uint32_t seed, int trial) {
    return seed + 0x9E3779B9u * static_cast<std::uint32_t>(trial - 1);
}

// The whole estimation from the elites of every trial (TrialElites, TrialSuccess): their
// mean and deviation, the success count, the fitness of the mean and the outcome.
void FinishTrials(TEstimationContext& context);

// The real-coded genetic algorithm with a minimal generation gap: n + 1 parents drawn at
// random, offspring by multi-parent normal crossover around their ranking-weighted centre
// with an adaptive expansion rate, the best offspring in the parents' places. The
// offspring of a generation (and the initial population) are drawn first and evaluated
// together on all workers.
class TGeneticAlgorithm {
public:
    // `localRules` (null: the method's own) are the rules of the hybrid method's local
    // searches and must outlive the run.
    TGeneticAlgorithm(TEstimationContext& context, bool hybrid,
                      const TPowellRules* localRules = nullptr);

    // The trials of the slice; for all of them also sets EstimatedValues, StandardDeviations,
    // FinalFitness, SuccessCount and EstimationOutcome. `best`/`bestFitness` follow the best elite
    // for an abort.
    void Run(std::vector<double>& best, double& bestFitness);

    bool AlternateGeneration();
    // Draws and evaluates the offspring of the parents; false after 1000 failed draws
    // of one offspring.
    bool MakeOffspring(const std::vector<std::vector<double>>& parents,
                       const std::vector<double>& parentFitness,
                       std::vector<std::vector<double>>& offspring,
                       std::vector<double>& offspringFitness);
    bool LocalPowellSearch(std::vector<double>& x, double& f);

    std::vector<std::vector<double>> Population;
    std::vector<double> Fitness;
    std::vector<bool> Refinable;
    bool LinearSpace = false;
    double ExpansionRate = 1.0;

private:
    TEstimationContext& context_;
    bool hybrid_;
    const TPowellRules* localRules_;
    int n_;
};

} // namespace kr
