#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kr {

// One parameter written "unknown", to be estimated.
struct TUnknownKineticVariable {
    std::string Name;     // "GA".."GZ", the mass-action step name, or "step:parameter"
    double Value = 0.0;   // initial guess of the modified Powell method
    double Minimum = 0.0; // search space of the genetic algorithm
    double Maximum = 0.0;
    bool AllowMinusQuantity = false;
    int ParameterIndex = 0; // index into ParameterValues
};

enum class EstimationMethodKind : std::uint8_t {
    ModifiedPowell = 0,
    GeneticAlgorithm = 1,
    Hybrid = 2
};

// Counters of one estimation.
struct TOptLog {
    int Evaluations = 0; // one per sheet simulated
    int Failures = 0;
    int StabilityFailures = 0;
    int SlowCutOffs = 0;
    int Refinements = 0;         // successful local refinements
    int SearchesWithoutMove = 0; // local Powell searches that ended without a move
    int SearchesOutside = 0;     // local Powell searches that left the search space
    int GenerationsUnrefined = 0;

    void Add(const TOptLog& other);
};

// The conditions and results of parameter estimation.
struct TOptConditions {
    std::vector<TUnknownKineticVariable> Unknowns;
    int UnknownCount() const { return static_cast<int>(Unknowns.size()); }

    // Experimental data: [sheet][column][row], MissingValue for an empty cell.
    std::vector<std::vector<std::vector<double>>> ExpValues;
    std::vector<int> ExpRowCounts;
    std::vector<double> ExpEndTimes;
    std::vector<std::string> ExpSheetNames;

    EstimationMethodKind EstimationMethod = EstimationMethodKind::ModifiedPowell;
    double Allowance = 10.0;
    double FailureFitness = 1e300;
    int PopulationSize = 0; // 0: 50 x n
    int MaxGeneration = 1000;
    int OffspringCount = 0; // 0: 10 x n
    int TrialCount = 1;
    // The trials this run makes: [FirstTrial, EndTrial) of TrialCount (-1: to the last). A
    // slice of the trials leaves their elites in TrialElites and TrialSuccess only; the
    // whole estimation follows from every trial's elite (TrialStatistics).
    int FirstTrial = 0;
    int EndTrial = -1;
    std::vector<std::vector<double>> TrialElites;
    // The best individual each trial of the slice ever held (an elite can leave the
    // population), for callers that report it; the estimate follows from TrialElites.
    std::vector<std::vector<double>> TrialBests;
    std::vector<double> TrialBestFitness; // the fitness of each of TrialBests
    std::vector<bool> TrialSuccess;
    bool WholeTrials() const { return FirstTrial == 0 && (EndTrial < 0 || EndTrial >= TrialCount); }

    double FinalFitness = 0.0;
    std::vector<double> EstimatedValues;
    std::vector<double> StandardDeviations;
    std::uint8_t EstimationOutcome = 0; // 0 target reached, 1 missed, 3 aborted
    int SuccessCount = 0;
    TOptLog Log;

    int EffectivePopulation() const {
        return PopulationSize > 0 ? PopulationSize : 50 * UnknownCount();
    }
    int EffectiveOffspring() const {
        return OffspringCount > 0 ? OffspringCount : 10 * UnknownCount();
    }
};

} // namespace kr
