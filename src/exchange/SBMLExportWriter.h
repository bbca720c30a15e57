#pragma once

// Internal to the SBML export: the writer behind BuildSBMLDocument.

#include "exchange/SBMLExport.h"

#include <pugixml.hpp>

#include <map>
#include <string>
#include <vector>

namespace kr {

// How a reaction-type symbol is written.
enum class SBMLExportRole { Reaction, AssignmentRule, RateRule, AlwaysEvent, Event, Unchanging };

SBMLExportRole ExportRoleOf(const TReaction& reaction);
// The symbol a shortcut stands for, or the symbol itself.
const TReactant& ExportTarget(const TReactant& reactant);

// Where an equation text is written: kinetic laws name local parameters, rules and events
// take their values.
enum class SBMLTextPlace { KineticLaw, Rule, Event };

class TSBMLExportWriter {
public:
    TSBMLExportWriter(TReactionScheme& scheme, TSBMLInformation& information,
                      const TSBMLExportSource* source);

    std::string Write(const std::string& modelName);

private:
    void SetMetaId(pugi::xml_node element);
    void Number();
    void WriteModel(pugi::xml_node root, const std::string& modelName);
    void WriteCompartments(pugi::xml_node model);
    void WriteSpecies(pugi::xml_node model);
    void WriteParameters(pugi::xml_node model);
    void WriteRules(pugi::xml_node model);
    void RefuseSelfReadingRule(const TMathematicalEquation& equation);
    void WriteReactions(pugi::xml_node model);
    void WriteMassAction(pugi::xml_node reaction, const TMassAction& step, const std::string& id);
    void WriteEquationStep(pugi::xml_node reaction, const TMathematicalEquation& step);
    void WriteEvents(pugi::xml_node model);
    void WriteReferences(pugi::xml_node reaction, const char* listName,
                         const std::vector<const TReactant*>& links,
                         const std::vector<const TReactant*>& substrates, bool products);

    // Writes a value attribute; false when the value is unknown and left out. Raises Error
    // for a text that is no number.
    bool SetValue(pugi::xml_node element, const char* attribute, const std::string& text,
                  const std::string& owner);
    // "s" + number of the symbol (its target for shortcuts).
    std::string IdOf(const TReactant& reactant) const;
    // A non-mass-action symbol has it as a product: a rule or event changes it.
    bool ChangedByEquation(const TReactant& reactant) const;

    // The encoded text with SBML names (below); MathML of it.
    std::string SBMLText(const TMathematicalEquation& equation, const std::string& encoded,
                         SBMLTextPlace place);
    std::string MathML(const TMathematicalEquation& equation, const std::string& encoded,
                       SBMLTextPlace place, bool compartmentFactor);
    // The piecewise of a switched step or an always-executed event.
    std::string PiecewiseMathML(const TMathematicalEquation& equation, SBMLTextPlace place,
                                bool compartmentFactor);
    std::string ConditionMathML(const TMathematicalEquation& equation, SBMLTextPlace place);

    TReactionScheme& scheme_;
    TSBMLInformation& information_;
    const TSBMLExportSource* source_;
    std::vector<TReactant*> reactants_;
    std::vector<TReaction*> reactions_;
    std::map<const TReactant*, int> number_;
    bool compartments_ = false;
    int metaCounter_ = 0;
    bool quiet_ = false; // no conversion notes while a text is only looked at
};

} // namespace kr
