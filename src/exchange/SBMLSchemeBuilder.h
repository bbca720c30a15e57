#pragma once

#include "exchange/SBMLComponents.h"
#include "exchange/SBMLEquationText.h"
#include "model/ReactionScheme.h"

#include <map>
#include <string>

namespace kr {

// Stage 2 of the SBML import: the symbols of the components on one layer, with their
// equations encoded, laid out in rows and named. Refusals raise SBMLImportError after
// their red line.
class TSBMLSchemeBuilder {
public:
    TSBMLSchemeBuilder(TSBMLComponents& components, TReactionScheme& scheme, TLayer& layer);

    void Build();

private:
    void AddSpecies();
    void AddCompartments();
    void AddParameters();
    void AddReaction(TSBMLReaction& reaction);
    void AddMassAction(TSBMLReaction& reaction);
    bool DefinedByAssignmentRule(const std::string& species) const;
    void AddEquationStep(TSBMLReaction& reaction);
    bool MakeMichaelisMenten(TSBMLReaction& reaction, TMathematicalEquation& step,
                             const std::string& formula);
    void FoldRules(TSBMLReaction& reaction, TMathematicalEquation& step, std::string& formula,
                   TSBMLFormulaNames& names);
    void AddRule(TSBMLRule& rule);
    void AddEvent(TSBMLEvent& event, TSBMLEventAssignment& assignment);
    void LayOut();
    void Rename();

    // The symbol a coefficient links to: the species itself for 1, else a new shortcut.
    TReactant& Link(const std::string& species, double coefficient);
    TReactant* SymbolOf(const std::string& id) const;
    // Modifier slots for `ids`; a name without symbol refuses with `place` in the message.
    void ConnectModifiers(TMathematicalEquation& step, const std::vector<std::string>& ids,
                          const std::string& place);
    void WarnPoolProduct(const std::string& species, const std::string& reaction);
    // Encodes all equation texts of the symbol; a text that cannot be encoded refuses.
    void Encode(TMathematicalEquation& step);

    template <class T> T& AddReactant(std::unique_ptr<T> symbol);
    template <class T> T& AddReaction(std::unique_ptr<T> symbol);

    TSBMLComponents& components_;
    TSBMLInformation& info_;
    TReactionScheme& scheme_;
    TLayer& layer_;
    std::map<std::string, TReactant*> symbols_; // SBML id -> reactant-type symbol
};

} // namespace kr
