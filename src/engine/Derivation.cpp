/*
 * Turns the reaction scheme of a configuration dataset into the model's simultaneous differential
 * equations. Each non-shortcut reactant becomes a numbered state variable, each reaction a rate,
 * and each connection adds a signed term to a species' right-hand side and display texts. Run
 * fixes the order of work: number the variables, link shortcuts to them, size the parameter
 * vector, fill the globals, write the empty equations, assign compartments, derive each reaction,
 * then append a five-species check model. Rate constants take parameter slots counting up from
 * counter_, so each step depends on the counter left by the one before. Any failure is raised as a
 * DerivationError, whose text DeriveModel shows to the user.
 */
#include "engine/Derivation.h"

#include "expression/CTranslator.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"

#include <array>
#include <chrono>
#include <ctime>

namespace kr {

namespace {

// Reaction types that may not be mixed with compartment symbols; Run compares each reaction's
// SymbolType with these names.
const std::array<const char*, 13> StandardSteps = {"Mass Action",
                                                   "Michaelis-Menten",
                                                   "Hill Cooperative",
                                                   "Competitive Inhibition",
                                                   "Uncompetitive Inhibition",
                                                   "Noncompetitive Inhibition",
                                                   "Substrate Inhibition",
                                                   "Mixed Inhibition",
                                                   "Catalytic Activation",
                                                   "Substrate Activation",
                                                   "Specific Activation",
                                                   "Mixed Activation",
                                                   "Signal Connector"};

// Names of the five extra check-model variables, in the order AppendCheckModel writes their
// equations: E, ES, EP, P and S at indices n+1 to n+5.
const std::array<const char*, 5> CheckModelNames = {"CHKMAL_E", "CHKMAL_ES", "CHKMAL_EP",
                                                    "CHKMAL_P", "CHKMAL_S"};

// Local time as hours and minutes for the derivation header; "HH:MM" needs 6 bytes with its
// terminator, so the 8-byte buffer holds it.
std::string ClockNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

bool IsStandardStep(const std::string& type) {
    for (const char* name : StandardSteps)
        if (type == name) return true;
    return false;
}

} // namespace

// Wraps an inner message in the common derivation-error frame; the tabs and CRLF pairs are part of
// the text shown to the user.
std::string ConnectionErrorFrame(const std::string& inner) {
    return "\r\nDerivation error.\t\r\n" + inner + "\r\nPlease check your reaction scheme.\t";
}

// Builds "Connection error in [symbol]." and adds the detail on its own line only when detail is
// non-empty.
std::string ConnectionErrorMessage(const std::string& symbol, const std::string& detail) {
    std::string inner = "Connection error in [" + symbol + "].\t";
    if (!detail.empty()) inner += "\r\n" + detail + "\t";
    return ConnectionErrorFrame(inner);
}

// True only when the text parses as a number equal to 1, so "1" and "1.0" both count; text that
// does not parse is treated as a real coefficient and is written into the term.
bool IsUnitCoefficient(const std::string& text) {
    auto value = ParseNumber(text);
    return value && *value == 1.0;
}

// Maps a reactant to its 1-based state index, looking up a shortcut through its target; a reactant
// with no entry in state_, such as a shortcut whose target is null, raises a connection error
// naming it.
int TDerivation::StateOf(const TReactant& reactant) const {
    const TReactant* target = &reactant;
    if (reactant.symbolClass() == SymbolClass::Shortcut)
        target = static_cast<const TShortcut&>(reactant).Target;
    auto it = state_.find(target);
    if (it == state_.end())
        throw DerivationError(
            ConnectionErrorFrame("Connection error in [" + reactant.SymbolName + "].\t"));
    return it->second;
}

// Follows a shortcut to its target; a shortcut without a target, and any other reactant, is
// returned unchanged.
TReactant& TDerivation::TargetOf(TReactant& reactant) const {
    if (reactant.symbolClass() == SymbolClass::Shortcut) {
        TReactant* target = static_cast<TShortcut&>(reactant).Target;
        if (target) return *target;
    }
    return reactant;
}

// Converts an IP-notation term to C text; any Error from the translator becomes a syntax error
// naming the symbol, inside the common frame.
std::string TDerivation::Translate(const std::string& ip, const TSymbol& symbol) const {
    try {
        return TranslateIPTermToC(ip);
    } catch (const Error&) {
        throw DerivationError(
            ConnectionErrorFrame("Syntax error in [" + symbol.SymbolName + "].\t"));
    }
}

// Numbers the state variables and the rates, each sorted by name.
void TDerivation::Number() {
    TReactionScheme& scheme = dataset_.Scheme;
    model_.Clear();
    // Only non-shortcut reactants become variables; Variables[i] gets state index i+1 because
    // index 0 of the right-hand sides and names is time.
    for (TReactant* reactant : scheme.ReactantSymbols())
        if (reactant->symbolClass() != SymbolClass::Shortcut) model_.Variables.push_back(reactant);
    model_.Reactions = scheme.ReactionSymbols();
    model_.ReactantCount = static_cast<int>(model_.Variables.size());
    for (size_t i = 0; i < model_.Variables.size(); ++i)
        state_[model_.Variables[i]] = static_cast<int>(i) + 1;
}

// Every shortcut finds its target by name.
void TDerivation::ResolveShortcuts() {
    for (TReactant* reactant : dataset_.Scheme.ReactantSymbols()) {
        if (reactant->symbolClass() != SymbolClass::Shortcut) continue;
        auto& shortcut = static_cast<TShortcut&>(*reactant);
        // Target is cleared first, so a shortcut keeps no earlier link; the first variable with
        // the same name wins, and a shortcut with no match stops the derivation.
        shortcut.Target = nullptr;
        for (TReactant* candidate : model_.Variables)
            if (candidate->SymbolName == shortcut.SymbolName) {
                shortcut.Target = candidate;
                break;
            }
        if (!shortcut.Target)
            throw DerivationError("\r\nDerivation error !!\t\r\nThe shortcut symbol [" +
                                  shortcut.SymbolName +
                                  "] cannot find the target reactant symbol.\t\r\n"
                                  "Please check your reaction scheme.\t");
    }
}

// k[1..26] are the global parameters.
void TDerivation::SetGlobalParameters() {
    TReactionScheme& scheme = dataset_.Scheme;
    // Global i goes to slot i+1; "unknown" stores MissingValue and records the name instead of
    // failing, while any other text must parse. Only globals flagged in GlobalUsed are offered for
    // scanning.
    for (int i = 0; i < 26; ++i) {
        const TKineticVariable& global = scheme.GlobalParameters[i];
        if (global.Value == "unknown") {
            model_.ParameterValues[i + 1] = MissingValue;
            model_.UnknownParameters.push_back(global.Name);
            continue;
        }
        auto value = ParseNumber(global.Value);
        if (!value)
            throw DerivationError("\r\nDerivation error.\t\r\n'" + global.Name +
                                  "' is an incorrect value.\t\r\nPlease check your reaction "
                                  "scheme.\t");
        model_.ParameterValues[i + 1] = *value;
        if (scheme.GlobalUsed[i])
            model_.ScannableParameters.push_back({global.Name, global.AllowMinusQuantity,
                                                  TScannableParameter::Kind::Parameter, i + 1});
    }
}

// The header and a "0.0" right-hand side for every variable.
void TDerivation::WriteInitialTexts() {
    // The dataset may supply its own clock text; otherwise the local time is used.
    std::string clock = dataset_.ClockText ? dataset_.ClockText() : ClockNow();
    std::string header =
        "--- Automatic derivation of simultaneous differential equations at " + clock + " ---";
    model_.MassBalanceTexts.push_back(header);
    model_.MassBalanceTextsByStep.push_back(header);
    // Index 0 is time, whose derivative is the constant 1.0; each variable starts with "0.0",
    // which AddTerm takes to mean that the equation has no terms yet.
    model_.RightHandSides.push_back("1.0");
    for (TReactant* variable : model_.Variables) {
        std::string line = "d[" + variable->SymbolName + "]/dt = 0.0";
        model_.MassBalanceTexts.push_back(line);
        model_.MassBalanceTextsByStep.push_back(line);
        model_.RightHandSides.push_back("0.0");
    }
}

// Compartment numbers, amount flags and the d([C]*[A])/dt lines.
void TDerivation::SetCompartments() {
    int n = model_.ReactantCount;
    // Sized n+6, so indices 1..n cover the scheme and n+1..n+5 the check-model variables; index 0
    // is unused.
    model_.CompartmentIndex.assign(n + 6, 0);
    model_.IsAmount.assign(n + 6, false);
    model_.HeldAsConcentration.assign(n + 6, false);
    int compartments = 0;
    // CompartmentIndex codes each variable: -1 for a compartment, -2 for a parameter, the 1-based
    // index of its compartment for a placed species (the last one of that name if several match),
    // otherwise 0.
    for (int i = 1; i <= n; ++i) {
        TReactant& r = *model_.Variables[i - 1];
        if (r.SymbolType == "Compartment") {
            model_.CompartmentIndex[i] = -1;
            ++compartments;
        } else if (r.SymbolType == "Parameter") {
            model_.CompartmentIndex[i] = -2;
        } else if (!r.Compartment.empty()) {
            // The compartment may be drawn on another layer than the species.
            for (int c = 1; c <= n; ++c)
                if (model_.Variables[c - 1]->SymbolType == "Compartment" &&
                    model_.Variables[c - 1]->SymbolName == r.Compartment)
                    model_.CompartmentIndex[i] = c;
        }
        // Amount units come from the flag or from a first local parameter named "Amount". Boundary
        // species are also flagged as amounts, and a boundary species in concentration units
        // inside a compartment is held as a concentration.
        bool amountUnits = r.HasOnlySubstanceUnits ||
                           (!r.LocalParameters.empty() && r.LocalParameters[0].Name == "Amount");
        model_.IsAmount[i] = amountUnits || r.BoundaryCondition;
        model_.HeldAsConcentration[i] =
            r.BoundaryCondition && !amountUnits && model_.CompartmentIndex[i] > 0;
    }
    model_.HasCompartments = compartments > 0;
    if (!model_.HasCompartments) return;
    // Once any compartment exists, every Reactant-type symbol must name one.
    for (int i = 1; i <= n; ++i) {
        TReactant& r = *model_.Variables[i - 1];
        if (r.SymbolType == "Reactant" && r.Compartment.empty())
            throw DerivationError("\r\nThe compartment symbols have been placed, however, the "
                                  "property of comartment of reactant [" +
                                  r.SymbolName + "] does not set.\t");
    }
    // Species in a compartment get the line d([C]*[A])/dt; it still ends in " 0.0", so AddTerm's
    // trimming works unchanged.
    for (int i = 1; i <= n; ++i) {
        int c = model_.CompartmentIndex[i];
        if (c <= 0) continue;
        std::string line = "d([" + model_.Variables[c - 1]->SymbolName + "]*[" +
                           model_.Variables[i - 1]->SymbolName + "])/dt = 0.0";
        model_.MassBalanceTexts[i] = line;
        model_.MassBalanceTextsByStep[i] = line;
    }
}

void TDerivation::AddTerm(TReactant& connected, char sign, const std::string& displayRate,
                          const std::string& stepRate, int rate) {
    TReactant& target = TargetOf(connected);
    // Pool targets never receive a term.
    if (target.ReactantType == "Pool") return;
    int i = StateOf(connected);
    std::string coefficient = "1";
    // The stoichiometric coefficient is read only when neither the connected symbol nor its target
    // is a parameter or compartment; those always use 1.
    if (connected.SymbolType != "Parameter" && connected.SymbolType != "Compartment" &&
        target.SymbolType != "Parameter" && target.SymbolType != "Compartment") {
        const TKineticVariable* c = connected.parameter("Coefficient");
        coefficient = c ? c->Value : "1";
    }
    // Three forms of one term: display text with the rate expression, by-step text with the step
    // name, and the IP term t[rate]. For example, coefficient 2 and multiplier "V" turn t[3] into
    // "2 * t[3]*V".
    std::string display = displayRate, byStep = stepRate, ip = "t[" + std::to_string(rate) + "]";
    if (!IsUnitCoefficient(coefficient)) {
        display = coefficient + " * " + display;
        byStep = coefficient + " * " + byStep;
        ip = coefficient + " * " + ip;
    }
    if (!target.RateMultiplier.empty()) {
        display += "*" + target.RateMultiplier;
        byStep += "*" + target.RateMultiplier;
        ip += "*" + target.RateMultiplier;
    }
    std::string op = sign == '+' ? " + " : " - ";
    std::string& rhs = model_.RightHandSides[i];
    auto extend = [&](std::string& line, const std::string& term, bool first) {
        // The first term replaces the trailing " 0.0": "d[A]/dt = 0.0" becomes "d[A]/dt =" and
        // then "d[A]/dt = + k1 * [S]".
        if (first) line.erase(line.size() - 4);
        line += op + term;
    };
    // Emptiness is judged on the right-hand side and applied to both texts, so all three must stay
    // in step.
    bool first = rhs == "0.0";
    extend(model_.MassBalanceTexts[i], display, first);
    extend(model_.MassBalanceTextsByStep[i], byStep, first);
    if (first)
        rhs = op + ip;
    else
        rhs += op + ip;
}

// Shortcut and target, or several equal shortcuts, connected in one role.
void TDerivation::CheckProducts(const TReaction& step, const std::vector<TReactant*>& products) {
    // Only a shortcut triggers the check. Shortcuts match targets by name, so another product with
    // its name is either an equal shortcut or its target, and either case stops the derivation.
    for (const TReactant* a : products) {
        if (a->symbolClass() != SymbolClass::Shortcut) continue;
        for (const TReactant* b : products) {
            if (a == b || b->SymbolName != a->SymbolName) continue;
            throw DerivationError(ConnectionErrorMessage(
                step.SymbolName,
                b->symbolClass() == SymbolClass::Shortcut
                    ? "A number of same shortcut symbols are connected as product."
                    : "Both the shortcut symbols and the corresponding target reactant symbol "
                      "are connected the same as product.\t\r\nThe stoichiometric coefficient "
                      "must be used for representing this reaction step."));
        }
    }
}

// The six lists grow together, so entry j of each belongs to the same rate.
void TDerivation::AppendRate(const std::string& ip, const std::string& c,
                             const std::string& trigger, const std::string& triggerC,
                             const std::string& elseTerm, const std::string& elseC) {
    model_.RateTerms.push_back(ip);
    model_.RateTermsC.push_back(c);
    model_.TriggerTerms.push_back(trigger);
    model_.TriggerTermsC.push_back(triggerC);
    model_.ElseTerms.push_back(elseTerm);
    model_.ElseTermsC.push_back(elseC);
}

void TDerivation::DeriveMassAction(TMassAction& step, int rate) {
    // A species may enter a step in one role only once.
    auto checkRole = [&](const std::vector<TReactant*>& list, const char* role) {
        // Same rule as CheckProducts, applied to substrates and products with the role named in
        // the message.
        for (const TReactant* a : list) {
            if (a->symbolClass() != SymbolClass::Shortcut) continue;
            for (const TReactant* b : list) {
                if (a == b || b->SymbolName != a->SymbolName) continue;
                std::string detail =
                    b->symbolClass() == SymbolClass::Shortcut
                        ? std::string("A number of same shortcut symbols are connected as ") +
                              role + "."
                        : std::string("Both the shortcut symbols and the corresponding target "
                                      "reactant symbol are connected the same as ") +
                              role +
                              ".\t\r\nThe stoichiometric coefficient must be used for "
                              "representing this reaction step.";
                throw DerivationError(ConnectionErrorMessage(step.SymbolName, detail));
            }
        }
    };
    checkRole(step.Substrates, "substrate");
    checkRole(step.Products, "product");

    // The rate constant.
    int slot = ++counter_;
    std::string display = step.SymbolName;
    // The constant takes the next slot above counter_; the first mass action after base 30 gets
    // k[31].
    std::string ip = "k[" + std::to_string(slot) + "]";
    std::string constant = step.LocalParameters.empty() ? "" : step.LocalParameters[0].Value;
    // An "unknown" constant becomes MissingValue and is listed; any other text must parse, and
    // only a parsed constant is offered for scanning.
    if (constant == "unknown") {
        model_.ParameterValues[slot] = MissingValue;
        model_.UnknownParameters.push_back(step.SymbolName);
    } else {
        auto value = ParseNumber(constant);
        if (!value)
            throw DerivationError("\r\nDerivation error.\t\r\nThe rate constant of [" +
                                  step.SymbolName +
                                  "] in an incorrect value.\t\r\nPlease check your reaction "
                                  "scheme.\t");
        model_.ParameterValues[slot] = *value;
        model_.ScannableParameters.push_back(
            {step.SymbolName,
             !step.LocalParameters.empty() && step.LocalParameters[0].AllowMinusQuantity,
             TScannableParameter::Kind::Parameter, slot});
    }

    // Substrates in name order, each raised to its coefficient.
    auto& s = step.Substrates;
    // Sorts step.Substrates in place by name with pairwise swaps, so the stored order changes and
    // the loss terms below follow it.
    for (size_t i = 0; i < s.size(); ++i)
        for (size_t j = i + 1; j < s.size(); ++j)
            if (s[i]->SymbolName.compare(s[j]->SymbolName) > 0) std::swap(s[i], s[j]);
    for (TReactant* substrate : s) {
        const TKineticVariable* c = substrate->parameter("Coefficient");
        std::string coefficient = c ? c->Value : "1";
        // A non-unit coefficient becomes an exponent: for step k1 with A (1) and B (2) as
        // variables 1 and 2, display is "k1 * [A] * [B]^2" and IP is "k[31] * X[1] * X[2]^2".
        std::string power = IsUnitCoefficient(coefficient) ? "" : "^" + coefficient;
        display += " * [" + substrate->SymbolName + "]" + power;
        ip += " * X[" + std::to_string(StateOf(*substrate)) + "]" + power;
    }

    // The rate in parentheses, as IP term and C text.
    ip = "(" + ip + ")";
    // The parenthesised IP text and its C translation are recorded with trigger "1" and else term
    // "0"; a failed translation stops the derivation as a syntax error in this step.
    AppendRate(ip, Translate(ip, step), "1", "1", "0", "0");

    // Products gain the rate, substrates lose it.
    for (TReactant* product : step.Products)
        AddTerm(*product, '+', display, step.SymbolName, rate);
    for (TReactant* substrate : step.Substrates) {
        // A substrate that is also a product, by pointer or by name (a shortcut of it), gets no
        // loss term and keeps only the gain from the product loop.
        bool alsoProduct = false;
        for (TReactant* product : step.Products)
            if (product == substrate || product->SymbolName == substrate->SymbolName)
                alsoProduct = true;
        if (!alsoProduct) AddTerm(*substrate, '-', display, step.SymbolName, rate);
    }
}

// The check model E + S <-> EP -> E + P, E + P -> ES -> E + P, ES -> E + S.
void TDerivation::AppendCheckModel() {
    int n = model_.ReactantCount;
    // E, ES, EP, P and S follow the scheme's n variables. Their six constants take slots c+1..c+6
    // above the last used slot, so the vector grows to c+7; constants 1 to 5 are 0.5 and constant
    // 6 is 1.0.
    int e = n + 1, es = n + 2, ep = n + 3, p = n + 4, s = n + 5;
    int c = counter_;
    model_.ParameterValues.resize(c + 7);
    for (int i = 1; i <= 5; ++i)
        model_.ParameterValues[c + i] = 0.5;
    model_.ParameterValues[c + 6] = 1.0;
    struct Term {
        char sign;
        int k;
        std::vector<int> factors;
    };
    // Writes one right-hand side. The first term gets a sign and a space, later ones a spaced
    // operator, as in "- k[c+1] * X[e] * X[s] + k[c+2] * X[ep]" with the numbers filled in.
    auto line = [&](const std::vector<Term>& terms) {
        std::string text;
        for (size_t t = 0; t < terms.size(); ++t) {
            text += t == 0 ? std::string(terms[t].sign == '-' ? "- " : "+ ")
                           : std::string(terms[t].sign == '-' ? " - " : " + ");
            text += "k[" + std::to_string(c + terms[t].k) + "]";
            for (int f : terms[t].factors)
                text += " * X[" + std::to_string(f) + "]";
        }
        return text;
    };
    // Pushed in the order E, ES, EP, P, S, matching CheckModelNames and indices n+1..n+5.
    model_.RightHandSides.push_back(line({{'-', 1, {e, s}},
                                          {'+', 2, {ep}},
                                          {'+', 3, {ep}},
                                          {'-', 4, {p, e}},
                                          {'+', 5, {es}},
                                          {'+', 6, {es}}}));
    model_.RightHandSides.push_back(line({{'+', 4, {p, e}}, {'-', 5, {es}}, {'-', 6, {es}}}));
    model_.RightHandSides.push_back(line({{'+', 1, {e, s}}, {'-', 2, {ep}}, {'-', 3, {ep}}}));
    model_.RightHandSides.push_back(line({{'+', 3, {ep}}, {'-', 4, {p, e}}, {'+', 5, {es}}}));
    model_.RightHandSides.push_back(line({{'-', 1, {e, s}}, {'+', 2, {ep}}, {'+', 6, {es}}}));
}

void TDerivation::Run() {
    TReactionScheme& scheme = dataset_.Scheme;
    Number();
    ResolveShortcuts();

    // Names and scannable initial values.
    model_.VariableNames.push_back("Time");
    for (TReactant* variable : model_.Variables) {
        model_.VariableNames.push_back(variable->SymbolName);
        const std::string& type = variable->SymbolType;
        // Reactants, parameters and compartments not marked Bound can have their initial values
        // scanned, addressed by state index.
        if ((type == "Reactant" || type == "Parameter" || type == "Compartment") &&
            !variable->Bound)
            model_.ScannableParameters.push_back({variable->SymbolName, false,
                                                  TScannableParameter::Kind::InitialValue,
                                                  state_[variable]});
    }
    for (const char* name : CheckModelNames)
        model_.VariableNames.push_back(name);

    // The parameter vector.
    const int base = (26 / 10) * 10 + 10;
    // base is (26/10)*10+10 = 30, so slots 1..26 hold the globals and reaction constants start at
    // 31. count adds one slot per local parameter and per switcher slot of a mathematical
    // equation.
    int count = base;
    for (TReaction* reaction : model_.Reactions) {
        count += static_cast<int>(reaction->LocalParameters.size());
        if (reaction->symbolClass() == SymbolClass::MathematicalEquation)
            count += static_cast<int>(
                static_cast<TMathematicalEquation*>(reaction)->SwitcherSlots.size());
    }
    // Index 0 is unused, hence count+1 entries; SetGlobalParameters and the derivations write into
    // this vector, so it must be sized first.
    model_.ParameterValues.assign(count + 1, 0.0);

    SetGlobalParameters();
    // Reset before any reaction takes a slot, so slots follow reaction order from base+1.
    counter_ = base;
    // WriteInitialTexts must come before SetCompartments, which overwrites lines by index.
    WriteInitialTexts();
    SetCompartments();

    // One rate per reaction-family symbol.
    for (size_t j = 0; j < model_.Reactions.size(); ++j) {
        TReaction& reaction = *model_.Reactions[j];
        if (model_.HasCompartments && IsStandardStep(reaction.SymbolType))
            throw DerivationError("\r\nThe compartment symbols and the standard reaction step "
                                  "symbols cannot be used simultaneously.\t");
        // Every reaction that is not mass action is handled as a mathematical equation; j is
        // passed as the rate index that the t[...] terms name.
        if (reaction.symbolClass() == SymbolClass::MassAction)
            DeriveMassAction(static_cast<TMassAction&>(reaction), static_cast<int>(j));
        else
            DeriveEquation(static_cast<TMathematicalEquation&>(reaction), static_cast<int>(j));
    }
    // Appended last because it takes parameter slots after the final value of counter_.
    AppendCheckModel();
    (void)scheme;
}

bool TConfigurationDataset::DeriveModel() {
    TDerivation derivation(*this);
    try {
        // Conditions are cleared before deriving and filled again only when the run succeeds.
        Conditions.Clear();
        derivation.Run();
    } catch (const DerivationError& e) {
        // An empty message was already shown as an information.
        if (*e.what()) UI.error(e.what());
        return false;
    }
    Conditions.Switches = Model.Switches;
    // Term reads are recorded from the rules before the rules are moved into Conditions.
    RecordTermReads(Model, derivation.Rules);
    Conditions.AlgebraicRules = std::move(derivation.Rules);
    Conditions.Events = std::move(derivation.Events);
    return true;
}

} // namespace kr
