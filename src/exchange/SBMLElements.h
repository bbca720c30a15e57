#pragma once

#include "exchange/MathML.h"

#include <pugixml.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kr {

class TSBMLComponents;
class TSBMLRule;

// A value that the document does not give.
inline bool IsGiven(double value) {
    return value != FormulaFailureValue;
}

class TSBMLModel : public TSBMLBase {
public:
    // Reads "id", "name" and "conversionFactor"; id and name fall back to `fileName`.
    void ReadFromXml(pugi::xml_node element, const std::string& fileName);

    std::string ConversionFactor;
};

struct TSBMLUnit {
    std::string Kind;
    double Exponent = 0.0;
    int Scale = 0;
    double Multiplier = 0.0;
};

class TSBMLUnitDefinition : public TSBMLBase {
public:
    void ReadFromXml(pugi::xml_node element);

    std::vector<TSBMLUnit> Units;
};

class TSBMLFunctionDefinition : public TSBMLMathBase {
public:
    void ReadFromXml(pugi::xml_node element) override;

    std::vector<std::string> BoundVariables;
};

class TSBMLCompartment : public TSBMLBase {
public:
    void ReadFromXml(pugi::xml_node element);

    double SpatialDimensions = 3.0;
    double Size = FormulaFailureValue;
    std::string Units;
    bool Constant = true;
    TSBMLRule* Rule = nullptr;
    // Drawn as a compartment symbol (all but the one constant compartment of size 1).
    bool HasSymbol = true;
};

class TSBMLSpecies : public TSBMLBase {
public:
    void ReadFromXml(pugi::xml_node element);

    std::string Compartment;
    double InitialAmount = FormulaFailureValue;
    std::string SubstanceUnits = "substance";
    bool HasOnlySubstanceUnits = false;
    bool BoundaryCondition = false;
    bool Constant = false;
    double InitialConcentration = FormulaFailureValue;
    std::string ConversionFactor;
    TSBMLRule* Rule = nullptr;

    // Resolved while reading: the initial value text of the symbol and whether it is a
    // concentration, and the conversion factor as a number text (empty: none).
    std::string Value = "0.0";
    bool IsConcentration = false;
    std::string ConversionValue;
};

class TSBMLParameter : public TSBMLBase {
public:
    void ReadFromXml(pugi::xml_node element);

    std::string Value; // empty when not given
    std::string Units;
    bool Constant = true;
    TSBMLRule* Rule = nullptr;
};

// A math element whose identifiers are looked up in the components.
class TSBMLFormulaElement : public TSBMLMathBase {
public:
    explicit TSBMLFormulaElement(TSBMLComponents& owner);

protected:
    TSBMLComponents& owner_;
};

// An initial assignment (also made for every "stoichiometryMath"): identifiers stand for
// the initial values of the document, time for 0.
class TSBMLInitialAssignment : public TSBMLFormulaElement {
public:
    using TSBMLFormulaElement::TSBMLFormulaElement;
    void ReadFromXml(pugi::xml_node element) override;
    std::string MapIdentifier(const std::string& text) override;
    std::string MapSymbol(const std::string& text, pugi::xml_node element) override;

    std::string Symbol;
    int Depth = 0; // nesting of evaluations through rule variables
    // Set when the formula read time or a quantity that changes during a run.
    bool ReadsVariables = false;
};

enum class SBMLRuleKind { Assignment, Rate, Algebraic };

// Where an identifier is classified: texts of the information lines and whether the
// classification writes constants as values.
enum class SBMLFormulaUse { Evaluation, Classification };

class TSBMLRule : public TSBMLFormulaElement {
public:
    using TSBMLFormulaElement::TSBMLFormulaElement;
    void ReadFromXml(pugi::xml_node element) override;
    std::string MapIdentifier(const std::string& text) override;
    void NoteOperand(const std::string& text) override;

    std::string ElementName; // "assignmentRule", "rateRule", "algebraicRule"
    SBMLRuleKind Kind = SBMLRuleKind::Assignment;
    std::string Variable;
    int Position = 0; // in the list of rules, from 1
    int Priority = 0; // evaluation order of assignment rules, highest first
    SBMLFormulaUse Use = SBMLFormulaUse::Classification;
    std::string Formula; // converted, stored form
    std::string Value;   // numeric value with constants only, or the failure marker
    bool Linked = false; // computed while running (a rule symbol is drawn)
    bool Evaluated = false;
    std::vector<std::string> Modifiers;
};

class TSBMLReactionSpecies : public TSBMLBase {
public:
    void ReadFromXml(pugi::xml_node element);

    std::string Species;
    double Stoichiometry = 1.0;
    bool Constant = true;
    pugi::xml_node StoichiometryMath;
};

class TSBMLReaction : public TSBMLFormulaElement {
public:
    using TSBMLFormulaElement::TSBMLFormulaElement;
    std::string MapIdentifier(const std::string& text) override;
    void NoteOperand(const std::string& text) override;

    bool Reversible = true;
    bool Fast = false;
    std::vector<TSBMLReactionSpecies> Reactants, Products, Modifiers;
    std::vector<std::unique_ptr<TSBMLParameter>> LocalParameters;
    std::string Formula; // the kinetic law as converted the second time
    std::string FirstFormula;
    bool MassAction = false;
    std::string RateConstant; // the identifier left by the mass-action test
    // Classification of the second conversion.
    bool Classifying = false;
    std::vector<std::string> ModifierNames; // species, parameters and compartments read
    std::set<std::string> Noted;            // collisions already reported

    const TSBMLParameter* Local(const std::string& id) const;
};

class TSBMLEvent;

class TSBMLEventAssignment : public TSBMLFormulaElement {
public:
    TSBMLEventAssignment(TSBMLComponents& owner, TSBMLEvent& event)
        : TSBMLFormulaElement(owner), event_(event) {}
    void ReadFromXml(pugi::xml_node element) override;
    std::string MapIdentifier(const std::string& text) override;
    void NoteOperand(const std::string& text) override;

    std::string Variable;
    std::string Formula;
    std::vector<std::string> Modifiers;

private:
    TSBMLEvent& event_;
};

class TSBMLEvent : public TSBMLFormulaElement {
public:
    using TSBMLFormulaElement::TSBMLFormulaElement;
    std::string MapIdentifier(const std::string& text) override;
    void NoteOperand(const std::string& text) override;

    bool UseValuesFromTriggerTime = true;
    bool InitialValue = true;
    bool Persistent = true;
    std::string Trigger;
    std::string Delay = "0";    // formula text without blanks
    std::string Priority = "0"; // formula text without blanks
    std::vector<std::string> Modifiers;
    std::vector<std::unique_ptr<TSBMLEventAssignment>> Assignments;
};

} // namespace kr
