/*
 * Turns one equation symbol of a scheme (a reaction step, an algebraic rule or an event) into its
 * share of the derived model. The connections are checked first, then Decode rewrites the encoded
 * rate, trigger and else texts into a readable form and an IP form that uses k[] for parameters
 * and X[] for states. Switch factors and stochastic noise are added to the rate, AppendRate
 * records it, rules and events go into Rules and Events, and the terms go into the right-hand
 * sides. counter_ is shared across equations: this equation's local parameters take
 * k[counter_+1..counter_+locals] and a switch factor takes the next slot, so every Decode of this
 * equation must run before counter_ is advanced.
 */
#include "engine/Derivation.h"

#include "platform/Interaction.h"
#include "platform/NumberFormat.h"

#include <cctype>
#include <cmath>

namespace kr {

namespace {

// The dot counts as a word character, so a code letter pair next to a dot, as in a number or a
// qualified name, is not taken as a code.
bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// The display and IP forms of an encoded equation text.
struct DecodedText {
    std::string Display;
    std::string IP;
};

bool IsEvent(const TMathematicalEquation& e) {
    return e.Kind == EquationKind::Event;
}
bool IsAlgebraic(const TMathematicalEquation& e) {
    return e.Kind == EquationKind::AlgebraicEquation;
}

// Strips one leading '(' and one trailing ')' when both are present; it is used on the texts
// Decode wraps in parentheses.
std::string WithoutOuterParentheses(const std::string& text) {
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        return text.substr(1, text.size() - 2);
    return text;
}

} // namespace

// Decodes the two-character codes of an encoded equation. A code counts only as a
// whole word, so keywords such as SIN, SQRT or MOD written in capitals stay as
// they are; the at-sign codes of local parameters and time always count.
static DecodedText Decode(const std::string& encoded, const TMathematicalEquation& symbol,
                          int counter, const std::function<int(const TReactant&)>& stateOf) {
    DecodedText out;
    const std::string& name = symbol.SymbolName;
    auto referenceError = [&] { throw DerivationError(ConnectionErrorMessage(name)); };
    size_t i = 0;
    const size_t n = encoded.size();
    while (i < n) {
        char c = encoded[i];
        // wordStart and wordEnd describe the two-character code that starts at i: wordEnd looks at
        // the character just after it, at i + 2.
        char next = i + 1 < n ? encoded[i + 1] : '\0';
        bool wordStart = i == 0 || !IsWordCharacter(encoded[i - 1]);
        bool wordEnd = i + 2 >= n || !IsWordCharacter(encoded[i + 2]);
        // The byte after '@' is itself the 1-based index of the local parameter, with no
        // word-boundary test. For example, index 2 with counter 10 gives k[12] and the display
        // "Name:<second local's name>".
        if (c == '@' && i + 1 < n) {
            int p = static_cast<unsigned char>(next);
            if (p < 1 || p > static_cast<int>(symbol.LocalParameters.size())) referenceError();
            out.Display += name + ":" + symbol.LocalParameters[p - 1].Name;
            out.IP += "k[" + std::to_string(counter + p) + "]";
            i += 2;
            continue;
        }
        // This test comes after the '@' test, so "M@" is only reached when c is 'M'. It maps to
        // the time component X[0].
        if (c == 'M' && next == '@' && wordStart) {
            out.Display += "Time";
            out.IP += "X[0]";
            i += 2;
            continue;
        }
        bool letter = next >= 'A' && next <= 'Z';
        // slot is the letter's offset from 'A'. G codes are global parameters, so "GC" gives k[3]
        // in both forms. S and M codes index the substrate and modifier slots, and a slot that is
        // missing or unconnected raises a connection error.
        if (letter && wordStart && wordEnd && (c == 'S' || c == 'M' || c == 'G')) {
            int slot = next - 'A';
            if (c == 'G') {
                out.Display += "k[" + std::to_string(slot + 1) + "]";
                out.IP += "k[" + std::to_string(slot + 1) + "]";
            } else {
                TReactant* connected = nullptr;
                if (c == 'S') {
                    if (slot >= static_cast<int>(symbol.SubstrateSlots.size())) referenceError();
                    connected = symbol.SubstrateSlots[slot];
                } else {
                    if (slot >= static_cast<int>(symbol.ModifierSlots.size())) referenceError();
                    connected = symbol.ModifierSlots[slot].Symbol;
                }
                if (!connected) referenceError();
                out.Display += "[" + connected->SymbolName + "]";
                out.IP += "X[" + std::to_string(stateOf(*connected)) + "]";
            }
            i += 2;
            continue;
        }
        out.Display += c;
        out.IP += c;
        ++i;
    }
    // Both forms are wrapped, so an empty encoded text decodes to "()", which DeriveEquation uses
    // to detect a missing else.
    out.Display = "(" + out.Display + ")";
    out.IP = "(" + out.IP + ")";
    return out;
}

void TDerivation::DeriveEquation(TMathematicalEquation& eq, int rate) {
    const std::string& name = eq.SymbolName;
    const bool algebraic = IsAlgebraic(eq), event = IsEvent(eq);
    const bool reactionStep = !algebraic && !event;
    // Hands the private StateOf to Decode so that it can number the connected reactants.
    auto stateOf = [this](const TReactant& r) { return StateOf(r); };

    // Every slot connected; rules and events define a quantity.
    for (TReactant* s : eq.SubstrateSlots)
        if (!s) throw DerivationError(ConnectionErrorMessage(name));
    for (const TModifierSlot& m : eq.ModifierSlots)
        if (!m.Symbol) throw DerivationError(ConnectionErrorMessage(name));
    for (const TSwitcherSlot& s : eq.SwitcherSlots)
        if (!s.Symbol) throw DerivationError(ConnectionErrorMessage(name));
    // Rules and events must define something: there must be a first product, and its type must be
    // one of these four.
    if (algebraic || event) {
        if (eq.Products.empty()) throw DerivationError(ConnectionErrorMessage(name));
        const std::string& type = eq.Products[0]->SymbolType;
        if (type != "Reactant" && type != "Shortcut" && type != "Parameter" &&
            type != "Compartment")
            throw DerivationError(ConnectionErrorMessage(name));
    }

    // The left-hand side of a rule is defined by this rule alone.
    if (algebraic) {
        // Symbols are compared by name, so a different symbol object with the same name also
        // clashes.
        TReactant& lhs = *eq.Products[0];
        for (const TModifierSlot& m : eq.ModifierSlots)
            if (m.Symbol->SymbolName == lhs.SymbolName)
                throw DerivationError(ConnectionErrorFrame(
                    "Connection error in [" + name + "] or [" + lhs.SymbolName + "].\t\r\n" +
                    "The reactant symbol [" + lhs.SymbolName + "] is the left-hand side of [" +
                    name + "].\t\r\nHowever, it is also connected to [" + name +
                    "] as the right-hand side (modifier).\t"));
        for (TReaction* other : model_.Reactions) {
            // The rule itself is skipped by address; any other reaction with the same product name
            // is rejected.
            if (other == &eq) continue;
            for (TReactant* product : other->Products)
                if (product->SymbolName == lhs.SymbolName)
                    throw DerivationError(ConnectionErrorFrame(
                        "Connection error in [" + name + "] or [" + other->SymbolName + "].\t\r\n" +
                        "The reactant symbol [" + lhs.SymbolName + "] is the left-hand side of [" +
                        name + "].\t\r\nHowever, it is also connected to [" + other->SymbolName +
                        "] as the product.\t"));
        }
    }

    // Product checks.
    CheckProducts(eq, eq.Products);
    // A product is judged by the type of the symbol TargetOf resolves it to. A parameter or
    // compartment target must be the only product.
    bool parameterProduct = false;
    for (TReactant* product : eq.Products) {
        const std::string& type = TargetOf(*product).SymbolType;
        if (type == "Parameter" || type == "Compartment") parameterProduct = true;
    }
    if (parameterProduct && eq.Products.size() > 1)
        throw DerivationError(ConnectionErrorMessage(
            name, "The symbol which can be connected as a value of parameter is one."));

    // Rate in display and IP form.
    DecodedText rateText = Decode(eq.EncodedEquation, eq, counter_, stateOf);
    std::string display = rateText.Display, ip = rateText.IP;
    // byStep names the rate per step and gains " * On", " * Off" or " * Band" for each switch.
    std::string byStep = name;

    // Biochemical switches multiply the rate by a factor set at run time.
    const int locals = static_cast<int>(eq.LocalParameters.size());
    // The switch factor takes the slot right after this equation's locals. For example, counter_
    // 10 with 2 locals gives k[13].
    const int factor = counter_ + locals + 1;
    if (!eq.SwitcherSlots.empty()) {
        // Decode's IP form ends with ')'. It is reopened once, so every switch of the step shares
        // the same factor k[factor].
        ip.pop_back();
        ip += ") * k[" + std::to_string(factor) + "]";
        for (const TSwitcherSlot& s : eq.SwitcherSlots) {
            std::string type =
                s.SwitchType == "On" || s.SwitchType == "Off" ? s.SwitchType : "Band";
            auto thresholdSlot = [&](const std::string& threshold, int localOffset) {
                // A "Local" threshold counts back from factor. With factor 13, a Band's High
                // (offset 2) is k[11] and its Low (offset 1) is k[12], so the last two locals are
                // the thresholds. "G"/"g" plus a letter gives a global slot, so "gB" gives 2.
                // Anything else is a connection error.
                if (threshold == "Local") return factor - localOffset;
                if (threshold.size() == 2 && (threshold[0] == 'G' || threshold[0] == 'g') &&
                    std::isalpha(static_cast<unsigned char>(threshold[1])))
                    return std::toupper(static_cast<unsigned char>(threshold[1])) - 'A' + 1;
                throw DerivationError(ConnectionErrorMessage(name));
            };
            auto thresholdName = [&](const std::string& threshold, const char* local) {
                return name + ":" + (threshold == "Local" ? std::string(local) : threshold);
            };
            TSwitchData record;
            record.Type = type;
            record.Factor = factor;
            record.Switcher = StateOf(*s.Symbol);
            const std::string switcher = "[" + s.Symbol->SymbolName + "]";
            // Each switch drops the display's closing ')' and appends ") * <factor>(...)", so
            // several switches chain one after another.
            display.pop_back();
            if (type == "Band") {
                record.High = thresholdSlot(s.HighThreshold, 2);
                record.Low = thresholdSlot(s.LowThreshold, 1);
                display += ") * On(" + thresholdName(s.LowThreshold, "Low") + " < " + switcher +
                           " < " + thresholdName(s.HighThreshold, "High") + ")";
            } else {
                record.High = thresholdSlot(s.HighThreshold, 1);
                display += ") * " + type + "(" + switcher + " > " +
                           thresholdName(s.HighThreshold, type.c_str()) + ")";
            }
            byStep += " * " + type;
            model_.Switches.push_back(record);
        }
    }

    // Stochastic steps need the Euler method.
    if (reactionStep && eq.Stochasticity) {
        // The user is informed first, and an empty message is then raised so that no second text
        // is shown.
        if (dataset_.Numerical.Method != "Euler") {
            dataset_.UI.inform("\r\nThe euler method must be used for the stochasticity of the "
                               "reaction step [" +
                               name + "].\t");
            throw DerivationError("");
        }
        // The noise term is appended after any switch factor and is scaled by the configured
        // maximal step size.
        std::string noise =
            "*(1+randg/sqrt(" + FormatGeneral(dataset_.Numerical.MaxStepSize) + "))";
        ip += noise;
        display += noise;
    }

    // Trigger and else of events and switch steps.
    std::string trigger = "1", triggerC = "1", elseTerm = "0", elseC = "0";
    DecodedText triggerText, elseText;
    bool hasElse = false;
    if (event || (reactionStep && eq.BiochemicalSwitch)) {
        triggerText = Decode(eq.EncodedTrigger, eq, counter_, stateOf);
        elseText = Decode(eq.EncodedElse, eq, counter_, stateOf);
        // "()" is what Decode returns for an empty else text.
        hasElse = elseText.IP != "()";
        trigger = triggerText.IP;
        triggerC = Translate(trigger, eq);
        if (hasElse) {
            elseTerm = elseText.IP;
            elseC = Translate(elseTerm, eq);
        } else if (event) {
            elseTerm.clear();
            elseC.clear();
        }
        // A switch step without an else equation has rate 0 while its trigger is false.
        if (reactionStep)
            display = "(if " + triggerText.Display + " then " + display + " else " +
                      (hasElse ? elseText.Display : std::string("0")) + ")";
    }

    // The rate.
    std::string rateC = Translate(ip, eq);
    // Only switch steps pass their trigger to AppendRate. Rules and events append an unconditional
    // rate, and an event keeps its trigger in its record.
    if (reactionStep && eq.BiochemicalSwitch)
        AppendRate(ip, rateC, trigger, triggerC, elseTerm, elseC);
    else
        AppendRate(ip, rateC, "1", "1", "0", "0");

    // Algebraic rules act on their left-hand side.
    if (algebraic) {
        TReactant& lhs = TargetOf(*eq.Products[0]);
        // The rule is keyed by the state index of its resolved left-hand side.
        Rules.push_back({StateOf(lhs), eq.Priority, ip, rateC, {}});
        model_.AlgebraicEquationTexts.push_back("[" + lhs.SymbolName +
                                                "] = " + WithoutOuterParentheses(display));
    }

    // Events assign their value to every product.
    if (event) {
        TEventData record;
        for (TReactant* product : eq.Products)
            record.Targets.push_back(StateOf(*product));
        record.Assignment = ip;
        record.AssignmentC = rateC;
        record.Else = hasElse ? elseTerm : "";
        record.ElseC = hasElse ? elseC : "";
        record.Trigger = trigger;
        record.TriggerC = triggerC;
        // Only events not executed "Always" get a crossing difference. EqualityDifference returns
        // "" when the trigger is not an equality.
        if (eq.Execute != "Always") record.Crossing = EqualityDifference(trigger);
        record.StateBeforeTime0 = eq.StateBeforeTime0;
        record.UseValuesFromTriggerTime = eq.UseValuesFromTriggerTime;
        record.Persistent = eq.Persistent;
        record.Execute = eq.Execute;
        // The index is the event's position in Events, taken before the push below.
        record.EventIndex = static_cast<int>(Events.size());
        record.RateIndex = rate;
        record.Origin = eq.EventOrigin.empty() ? name : eq.EventOrigin;
        // A delay or priority that is not a plain number is an expression, marked by a
        // negative delay and a priority below -1e20.
        auto expression = [&](double value, double marker, const std::string& encoded,
                              const std::string& typed, double& recordValue,
                              std::string& recordTerm, std::string& recordText) {
            // A NaN value marks an expression. The marker is then stored, the expression is
            // decoded with the current counter_, and the typed text is returned for the readable
            // line.
            if (!std::isnan(value)) {
                recordValue = value;
                return FormatGeneral(value);
            }
            recordValue = marker;
            recordTerm = Decode(encoded, eq, counter_, stateOf).IP;
            recordText = typed;
            return typed;
        };
        std::string delayText = expression(eq.DelayValue, -1.0, eq.EncodedDelay, eq.DelayEquation,
                                           record.DelayValue, record.DelayTerm, record.DelayText);
        std::string priorityText =
            expression(eq.PriorityValue, -1e30, eq.EncodedPriority, eq.PriorityEquation,
                       record.PriorityValue, record.PriorityTerm, record.PriorityText);
        // One readable line is written per product, although all products share the single record
        // pushed below.
        for (TReactant* product : eq.Products) {
            std::string line = "[" + name + "]: [" + product->SymbolName + "] =  if " +
                               WithoutOuterParentheses(triggerText.Display) + " then " +
                               WithoutOuterParentheses(display);
            if (hasElse) line += " else " + WithoutOuterParentheses(elseText.Display);
            line += ", Delay = " + delayText + ", Priority = " + priorityText;
            if (eq.Execute != "Always")
                line += std::string(", State Befor Time 0 = ") +
                        (eq.StateBeforeTime0 ? "True" : "False") +
                        ", Use Values From Trigger Time = " +
                        (eq.UseValuesFromTriggerTime ? "True" : "False") +
                        ", Persistent = " + (eq.Persistent ? "True" : "False");
            model_.EventTexts.push_back(line);
        }
        Events.push_back(std::move(record));
    }

    // Local parameters.
    for (int p = 1; p <= locals; ++p) {
        const TKineticVariable& local = eq.LocalParameters[p - 1];
        std::string composed = name + ":" + local.Name;
        // An "unknown" value gets MissingValue and is listed as unknown, not as scannable.
        if (local.Value == "unknown") {
            model_.ParameterValues[counter_ + p] = MissingValue;
            model_.UnknownParameters.push_back(composed);
            continue;
        }
        auto value = ParseNumber(local.Value);
        // An unparsable value stops the derivation with a message naming the local and the symbol.
        if (!value)
            throw DerivationError("\r\nDerivation error.\t\r\n'" + local.Name + "' in [" + name +
                                  "] is an incorrect value.\t\r\nPlease check your reaction "
                                  "scheme.\t");
        model_.ParameterValues[counter_ + p] = *value;
        model_.ScannableParameters.push_back({composed, local.AllowMinusQuantity,
                                              TScannableParameter::Kind::Parameter, counter_ + p});
    }
    // This reserves the slots used above. For example, 10 + 2 locals + 1 switch factor makes
    // counter_ 13 for the next equation.
    counter_ += locals + (eq.SwitcherSlots.empty() ? 0 : 1);

    // Right-hand sides.
    if (!event) {
        // Events do not change right-hand sides. Rules and reaction steps add a '+' term to each
        // product.
        for (TReactant* product : eq.Products) {
            TReactant& target = TargetOf(*product);
            bool rateRule = reactionStep && (target.SymbolType == "Parameter" ||
                                             target.SymbolType == "Compartment");
            // A reaction step with a parameter or compartment product is a rate rule. If a
            // non-Pool target's right-hand side is no longer "0.0", another rate rule has already
            // written to it.
            if (rateRule && target.ReactantType != "Pool" &&
                model_.RightHandSides[StateOf(target)] != "0.0")
                throw DerivationError(ConnectionErrorMessage(
                    name, target.SymbolType == "Parameter"
                              ? "The several rate rules are connected to the same parameter symbol."
                              : "The several rate rules are connected to the same compartment "
                                "symbol."));
            AddTerm(*product, '+', display, byStep, rate);
        }
    }
    // Only reaction steps consume their substrates. A substrate that is also a product, by address
    // or by name, gets no '-' term.
    if (reactionStep)
        for (TReactant* substrate : eq.SubstrateSlots) {
            bool alsoProduct = false;
            for (TReactant* product : eq.Products)
                if (product == substrate || product->SymbolName == substrate->SymbolName)
                    alsoProduct = true;
            if (!alsoProduct) AddTerm(*substrate, '-', display, byStep, rate);
        }

    // The scheme holds equation symbols; the derived model says so.
    model_.HasEquationSymbols = true;
}

} // namespace kr
