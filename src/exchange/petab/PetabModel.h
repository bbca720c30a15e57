#pragma once

#include "analyses/ModelRun.h"
#include "engine/ConfigurationDataset.h"
#include "exchange/petab/PetabProblem.h"
#include "expression/CompiledTerm.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

namespace kr::petab {

// Writes values into an SBML document: a parameter's value, a compartment's size, a
// species' initial amount or concentration (whichever it gives).
void WriteValues(pugi::xml_document& document, const std::map<std::string, double>& values);

// What one evaluation of a problem gives: per measurement the simulated observable (on
// its linear scale) and the standard deviation (or Laplace scale) of its noise.
struct TSimulation {
    bool Ok = false;
    std::string Failure; // why a simulation did not complete
    std::vector<double> Values, Sigmas;
    int Runs = 0; // integrator runs
};

// A problem bound to its model: the SBML model imported with every parameter as a symbol
// and derived once; every id of the tables resolved to a model quantity or a parameter;
// formulas translated and compiled. Read-only after construction, so one instance serves
// every worker of an estimation.
class TPetabModel {
public:
    // Raises TPetabError (file, row, column) for a fault of the problem, Error for a model
    // the import or derivation refuses.
    TPetabModel(TProblem problem, TConfigurationDataset& dataset);

    const TProblem& Problem() const { return problem_; }
    const TConfigurationDataset& Dataset() const { return dataset_; }

    // Values of the parameter table (linear scale), in table order.
    std::vector<double> NominalValues() const;

    // Simulates every measurement with the parameters `values` (linear scale, table
    // order) on `worker`, each condition (with its pre-equilibration) run once for all
    // the observables read from it.
    TSimulation Simulate(const std::vector<double>& values, TModelRun& worker) const;

    // The experiments: each distinct pre-equilibration and simulation condition pair.
    int ExperimentCount() const { return static_cast<int>(experiments_.size()); }

    // Per measurement: whether its noise changes with the estimated parameters (its formula
    // reads the model, the observable, or an estimated parameter directly or through the
    // measurement's noise or observable parameters).
    std::vector<bool> NoiseVaries() const;

private:
    struct TCompiledObservable {
        TCompiledTerm Formula, Noise;
        int ObservableParameterCount = 0, NoiseParameterCount = 0;
        // What the noise formula reads: the model's quantities or the observable, the
        // parameter table's entries, the placeholders (observable ones, then noise ones).
        bool NoiseReadsModel = false;
        std::set<int> NoiseParameters, NoiseObservablePlaceholders, NoisePlaceholders;
    };
    struct TSetting {
        std::string Name;    // the quantity's id
        int State = 0;       // the state the condition sets
        double Number = 0.0; // its value, or
        int Parameter = -1;  // the parameter table entry it takes
    };
    struct TExperiment {
        int Preequilibration = -1, Condition = 0; // condition indices
        std::vector<double> Times;                // distinct finite times, ascending
        bool SteadyState = false;                 // a measurement at time inf
        std::vector<int> Measurements;
    };

    void BindParameters();
    void BindConditions();
    void CompileObservables();
    void GroupExperiments();
    std::optional<int> Resolve(const std::string& id, const std::string& observable,
                               bool noise) const;
    // The initial values given by the model's initial assignments when the parameters
    // and the condition's quantities take their values here.
    void ResolveAssignments(int condition, const std::vector<double>& values,
                            std::vector<double>& row) const;
    void Apply(const std::vector<TSetting>& settings, const std::vector<double>& values,
               std::vector<double>& row) const;
    // Runs from `row` to a steady state; the row becomes the state reached. False when
    // the model fails or does not settle.
    bool RunToSteadyState(TModelRun& worker, std::vector<double>& row, int& runs,
                          std::string& failure) const;

    TProblem problem_;
    TConfigurationDataset& dataset_;
    int stateCount_ = 0;                // n: X[1..n] are the model's quantities
    std::map<std::string, int> states_; // SBML id -> state index
    std::vector<int> parameterState_;   // per table parameter: its state, or -1
    std::vector<double> baseRow_;       // the model's initial values
    std::vector<std::vector<TSetting>> conditionSettings_;
    std::vector<TCompiledObservable> observables_;
    std::vector<int> measurementObservable_;
    int parameterBase_ = 0, placeholderBase_ = 0, noisePlaceholderBase_ = 0, observableSlot_ = 0,
        slotCount_ = 0;
    std::vector<TExperiment> experiments_;
    std::string document_;                  // the SBML document with the parameter table's values
    std::set<std::string> assignmentReads_; // ids the initial assignments read
    std::vector<std::string> assignmentTargets_;
    std::set<int> conditionResolves_; // conditions that set what an initial assignment reads
    bool estimateResolves_ = false;   // an estimated parameter is read by one
};

// The negative log-likelihood of the measurements given simulated values and noise,
// with the density of each measurement on its observable's transformation.
double NegativeLogLikelihood(const TProblem& problem, const std::vector<double>& simulated,
                             const std::vector<double>& sigmas);
// The negative log-likelihood of normal noise as half a sum of squares and a constant: per
// measurement the residual (measured - simulated) / sigma on the observable's
// transformation, and where the noise varies (`noiseVaries`) one more, sqrt(2 log sigma +
// NoiseResidualOffset), whose half square is log sigma up to a constant. The offset keeps
// it real for sigma above exp(-25); a point with a smaller sigma counts as failed.
inline constexpr double NoiseResidualOffset = 50.0;
// Empty when every observable has normal noise; else why the objective is not a sum of
// squares.
std::string SumOfSquaresRefusal(const TProblem& problem);
// The residuals of the measurements that have a value; false when one is not finite.
// `constant`: the negative log-likelihood less half their sum of squares.
bool Residuals(const TProblem& problem, const std::vector<double>& simulated,
               const std::vector<double>& sigmas, const std::vector<bool>& noiseVaries,
               std::vector<double>& residuals, double& constant);

// The sum of squared residuals on each observable's transformation.
double SumOfSquaredResiduals(const TProblem& problem, const std::vector<double>& simulated);

} // namespace kr::petab
