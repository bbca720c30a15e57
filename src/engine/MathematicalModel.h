#pragma once

#include "engine/ChangeConditions.h"

#include <string>
#include <vector>

namespace kr {

class TReactant;
class TReaction;

// A parameter or initial value that a scan can vary.
struct TScannableParameter {
    std::string Name;
    bool AllowMinusQuantity = false;
    enum class Kind { Parameter, InitialValue } Where = Kind::Parameter;
    int Index = 0; // k index for parameters, state number for initial values
};

// The model derived from a reaction scheme: numbered state variables and
// parameters, one rate per reaction-family symbol, one right-hand side per state
// variable (IP terms for the interpreter, C text for generated code) and the
// readable mass-balance texts.
struct TMathematicalModel {
    int ReactantCount = 0; // n; the state has n + 6 entries (time, n, check model)
    int StateCount() const { return ReactantCount + 6; }

    std::vector<std::string> VariableNames; // "Time", the n names, the five check-model names
    std::vector<TReactant*> Variables;      // state variable i at index i - 1
    std::vector<TReaction*> Reactions;      // rate j at index j
    std::vector<int>
        CompartmentIndex; // per state: -1 compartment, -2 parameter, 0 none, else state
    std::vector<bool> IsAmount;
    std::vector<bool> HeldAsConcentration;
    bool HasCompartments = false;
    bool HasEquationSymbols = false;

    std::vector<double> ParameterValues; // k[0..C+6]

    std::vector<std::string> MassBalanceTexts;
    std::vector<std::string> MassBalanceTextsByStep;
    std::vector<std::string> RightHandSides; // IP terms, line 0 "1.0"
    std::vector<std::string> RateTerms;
    std::vector<std::string> RateTermsC;
    std::vector<std::string> TriggerTerms;
    std::vector<std::string> TriggerTermsC;
    std::vector<std::string> ElseTerms;
    std::vector<std::string> ElseTermsC;
    // What the terms read, from their parsed form (empty when a term does not parse): per
    // state its right-hand side, per rate its term followed by its trigger and else.
    std::vector<TTermReads> RightHandSideReads;
    std::vector<TTermReads> RateReads;
    std::vector<std::string> AlgebraicEquationTexts;
    std::vector<std::string> EventTexts;

    std::vector<TSwitchData> Switches;
    std::vector<TScannableParameter> ScannableParameters;
    std::vector<std::string> UnknownParameters;

    void Clear() { *this = TMathematicalModel(); }
};

// Fills the model's reads and those of the rules from the parsed terms, once per derived
// model.
void RecordTermReads(TMathematicalModel& model, std::vector<TAlgebraicRuleEquationData>& rules);

} // namespace kr
