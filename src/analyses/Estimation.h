#pragma once

#include "analyses/EstimationMethod.h"
#include "analyses/ModelRun.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kr {

// The unknowns of a derived model in parameter order (global parameters first, then the
// parameters of the reaction-type symbols), with their ParameterValues index and
// negative-value flag. Value, Minimum and Maximum start at 0.
std::vector<TUnknownKineticVariable> BuildUnknowns(const TConfigurationDataset& dataset);

// Result of a conditions window check: an empty message when accepted.
struct TConditionCheck {
    enum class Field { None, Minimum, Maximum, Value };
    std::string Message;
    int Row = -1;
    Field Focus = Field::None;
    bool Accepted() const { return Message.empty(); }
};

// The genetic algorithm's search space, one row of texts per unknown; stores Minimum and
// Maximum when every row is sound.
struct TBoundsTexts {
    std::string Minimum, Maximum;
};
TConditionCheck AcceptSearchSpace(const std::vector<TBoundsTexts>& rows,
                                  std::vector<TUnknownKineticVariable>& unknowns);
// The modified Powell method's initial guesses; stores Value when every row is sound.
TConditionCheck AcceptInitialGuesses(const std::vector<std::string>& rows,
                                     std::vector<TUnknownKineticVariable>& unknowns);

struct TEstimationRunOptions {
    std::uint32_t Seed = 0; // the methods' random generator
    std::atomic<bool>* Abort = nullptr;
    TEstimationReport* Report = nullptr;
    std::function<void(int)> Progress; // calculation bar of serial evaluations
    // The trials were made elsewhere (the parts of an estimation split over several runs):
    // the elites in the conditions' TrialElites and TrialSuccess make the estimate.
    bool JoinTrials = false;
};

// Runs an estimation whose sheets were accepted and whose method conditions are set:
// fills row 0 of one run per sheet from the sheets, runs the chosen method and leaves the
// results in `conditions` and the time courses of the estimate in the calculation data.
// After an abort the best point found so far is kept as the estimate (its time courses
// are not simulated); after any other error the results are MissingValue.
void RunEstimation(TConfigurationDataset& dataset, TOptConditions& conditions,
                   std::vector<std::unique_ptr<TModelRun>>& workers,
                   const TEstimationRunOptions& options);

// The outcome text of the "Estimation Results" window.
std::string EstimationOutcomeText(const TOptConditions& conditions);

} // namespace kr
