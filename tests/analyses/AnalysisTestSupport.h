#pragma once

#include "../engine/SchemeBuilder.h"

#include "analyses/ModelRun.h"
#include "platform/Interaction.h"

#include <memory>
#include <vector>

namespace kr::test {

// A → B → C with rate constants R1 and R2: the small model of the analysis tests.
inline void BuildChain(TConfigurationDataset& dataset, const std::string& k1,
                       const std::string& k2) {
    SchemeBuilder build(dataset.Scheme);
    TReactant& a = build.Reactant("A", "2");
    TReactant& b = build.Reactant("B", "0");
    TReactant& c = build.Reactant("C", "0");
    build.MassAction("R1", k1, {&a}, {&b});
    build.MassAction("R2", k2, {&b}, {&c});
    build.Encode();
    dataset.Numerical.UseRandSeed = true;
    dataset.Numerical.Convergence = 1e-6;
}

// Derives the dataset's model and prepares its run conditions, as the commands do.
inline bool Derive(TConfigurationDataset& dataset) {
    dataset.NormalizeCompartments();
    if (!dataset.DeriveModel()) return false;
    dataset.PrepareRunConditions();
    dataset.CalcData.ColumnCount = dataset.Model.ReactantCount + 1;
    dataset.CalcData.ColumnNames = dataset.Model.VariableNames;
    return true;
}

inline std::vector<std::unique_ptr<TModelRun>> Workers(TConfigurationDataset& dataset, int count) {
    return MakeModelRuns(dataset, count, {});
}

} // namespace kr::test
