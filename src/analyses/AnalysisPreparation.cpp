/*
 * Gets a dataset ready for an analysis. TakeRunChoices copies two run choices from the settings,
 * and PrepareAnalysisModel does the model steps in a fixed order. Derivation has to succeed before
 * the run conditions are prepared or the calculation-data columns are touched, so a failed
 * derivation leaves the previous columns in place.
 */
#include "analyses/AnalysisPreparation.h"

#include "engine/ConfigurationDataset.h"
#include "engine/IntegrationMethod.h"
#include "settings/NumericalChecks.h"
#include "settings/Options.h"

namespace kr {

void TakeRunChoices(const TOptions& options, TConfigurationDataset& dataset) {
    dataset.Stepping = ParseStepping(options.Stepping);
    dataset.ExactOutputTimes = options.ExactOutputTimes;
}

bool PrepareAnalysisModel(TConfigurationDataset& dataset) {
    CheckNumericalSettings(dataset.Numerical);
    dataset.NormalizeCompartments();
    if (!dataset.DeriveModel()) return false;
    dataset.PrepareRunConditions();
    TCalculationData& data = dataset.CalcData;
    const std::vector<std::string> before = data.ColumnNames;
    // One column more than the model has reactants, and the names are taken from the model's
    // variable names as they stand.
    data.ColumnCount = dataset.Model.ReactantCount + 1;
    data.ColumnNames = dataset.Model.VariableNames;
    // The flag is sticky: once set it stays set, and otherwise it turns on only when the names
    // differ. For example, the same names with the flag false leave it false, while a renamed
    // variable sets it.
    data.VariablesChanged = data.VariablesChanged || before != data.ColumnNames;
    return true;
}

} // namespace kr
