#pragma once

#include "engine/ConfigurationDataset.h"
#include "platform/Errors.h"

#include <map>
#include <string>

namespace kr {

// Raised inside the derivation with the message the user sees.
class DerivationError : public Error {
public:
    explicit DerivationError(const std::string& message) : Error(message) {}
};

// One derivation of the mathematical model from a scheme: numbering, parameter
// vector, rate terms, right-hand sides and the readable texts.
class TDerivation {
public:
    TDerivation(TConfigurationDataset& dataset) : dataset_(dataset), model_(dataset.Model) {}

    // Raises DerivationError with the user's message.
    void Run();

    // Per algebraic rule, filled while deriving.
    std::vector<TAlgebraicRuleEquationData> Rules;
    std::vector<TEventData> Events;

private:
    void Number();
    void ResolveShortcuts();
    void SetGlobalParameters();
    void WriteInitialTexts();
    void SetCompartments();
    void DeriveMassAction(TMassAction& step, int rate);
    void DeriveEquation(TMathematicalEquation& equation, int rate);
    void AppendCheckModel();

    // Adds +/- coefficient * rate to the right-hand side of the connected symbol.
    void AddTerm(TReactant& connected, char sign, const std::string& displayRate,
                 const std::string& stepRate, int rate);
    void CheckProducts(const TReaction& step, const std::vector<TReactant*>& products);
    void AppendRate(const std::string& ip, const std::string& c, const std::string& trigger,
                    const std::string& triggerC, const std::string& elseTerm,
                    const std::string& elseC);

    int StateOf(const TReactant& reactant) const;
    TReactant& TargetOf(TReactant& reactant) const;
    std::string Translate(const std::string& ip, const TSymbol& symbol) const;

    TConfigurationDataset& dataset_;
    TMathematicalModel& model_;
    std::map<const TReactant*, int> state_;
    int counter_ = 0;
};

// Messages of the derivation.
std::string ConnectionErrorFrame(const std::string& inner);
std::string ConnectionErrorMessage(const std::string& symbol, const std::string& detail = "");

// Whether a coefficient text stands for 1 (an unconvertible text does not).
bool IsUnitCoefficient(const std::string& text);

} // namespace kr
