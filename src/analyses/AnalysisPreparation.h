#pragma once

#include <functional>

namespace kr {

class TConfigurationDataset;
class TOptions;

// Takes the run choices that only the settings file holds (how runs meet discontinuities,
// whether rows fall exactly on the output times) into the dataset.
void TakeRunChoices(const TOptions& options, TConfigurationDataset& dataset);

// The steps every analysis takes before its conditions are chosen: the numerical values are
// checked (raising Error with the message every source of them gets), compartments
// normalised, the model derived, its run conditions prepared and the calculation-data
// columns set. Returns false when the derivation failed; it has said why.
bool PrepareAnalysisModel(TConfigurationDataset& dataset);

// How a front end runs the calculation of a job: on the calling thread by default; the
// desktop program runs it on its calculation thread beside a progress window.
using TCalculationRunner = std::function<void(const std::function<void()>& calculation)>;

// Where an analysis job stopped before calculating.
enum class TJobStop {
    None,       // it calculated
    Model,      // the model could not be derived
    Unsuitable, // the model does not suit the analysis (unknowns to scan, none to estimate)
    Conditions  // the conditions were cancelled or refused
};

} // namespace kr
