// The SBML export: equation texts with SBML names, and their MathML.
#include "exchange/MathML.h"
#include "exchange/SBMLExportWriter.h"

#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <cctype>

namespace kr {

namespace {

bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

bool ContainsTime(const std::string& encoded) {
    for (size_t i = 0; i + 1 < encoded.size(); ++i)
        if (encoded[i] == 'M' && encoded[i + 1] == '@' &&
            (i == 0 || !IsWordCharacter(encoded[i - 1])))
            return true;
    return false;
}

std::string WithCompartment(const std::string& text, bool compartmentFactor) {
    return compartmentFactor ? "(compartment*(" + text + "))" : text;
}

} // namespace

// Rewrites the codes of an encoded equation: substrate and modifier letters become the
// ids of the connected symbols, the time code "Time", a local parameter its name (kinetic
// laws) or its value (rules and events, which have no local parameters), and global
// parameters keep their names. Codes count only as whole words, as in the derivation.
// Blanks are kept: they separate the words of "mod", "and", "or", "not" and "xor".
std::string TSBMLExportWriter::SBMLText(const TMathematicalEquation& equation,
                                        const std::string& encoded, SBMLTextPlace place) {
    std::string out;
    const size_t n = encoded.size();
    size_t i = 0;
    auto missing = [&] {
        throw Error("The connections of [" + equation.SymbolName + "] are incomplete.");
    };
    while (i < n) {
        const char c = encoded[i];
        const char next = i + 1 < n ? encoded[i + 1] : '\0';
        const bool wordStart = i == 0 || !IsWordCharacter(encoded[i - 1]);
        const bool wordEnd = i + 2 >= n || !IsWordCharacter(encoded[i + 2]);
        if (c == '@' && i + 1 < n) {
            const size_t p = static_cast<unsigned char>(next);
            if (p < 1 || p > equation.LocalParameters.size()) missing();
            const TKineticVariable& local = equation.LocalParameters[p - 1];
            if (place == SBMLTextPlace::KineticLaw) {
                out += local.Name;
            } else {
                // Rules and events take the value itself, so it must be a number.
                if (!ParseNumber(local.Value))
                    throw Error("The kinetic parameter [" + local.Name + "] of [" +
                                equation.SymbolName + "] is \"" + local.Value +
                                "\", not a number; rules and events take its value.");
                if (!quiet_)
                    information_.Warning(
                        "The kinetic parameter [" + local.Name + "] of the " +
                        (place == SBMLTextPlace::Event ? "event" : "algebraic equation") + " [" +
                        equation.SymbolName +
                        "] is evaluated and converted to the constant value " + local.Value + ".");
                // A negative value stays one operand after any operator.
                out += !local.Value.empty() && local.Value[0] == '-' ? "(" + local.Value + ")"
                                                                     : local.Value;
            }
            i += 2;
            continue;
        }
        if (c == 'M' && next == '@' && wordStart) {
            out += "Time";
            i += 2;
            continue;
        }
        if (next >= 'A' && next <= 'Z' && wordStart && wordEnd &&
            (c == 'S' || c == 'M' || c == 'G')) {
            const size_t slot = static_cast<size_t>(next - 'A');
            if (c == 'G') {
                out += encoded.substr(i, 2);
            } else if (c == 'S') {
                if (slot >= equation.SubstrateSlots.size() || !equation.SubstrateSlots[slot])
                    missing();
                out += IdOf(*equation.SubstrateSlots[slot]);
            } else {
                if (slot >= equation.ModifierSlots.size() || !equation.ModifierSlots[slot].Symbol)
                    missing();
                out += IdOf(*equation.ModifierSlots[slot].Symbol);
            }
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

std::string TSBMLExportWriter::MathML(const TMathematicalEquation& equation,
                                      const std::string& encoded, SBMLTextPlace place,
                                      bool compartmentFactor) {
    return MathMLFromInfix(WithCompartment(SBMLText(equation, encoded, place), compartmentFactor));
}

// The condition of a piece: the trigger's MathML when it depends on time, else true or
// false when it evaluates to 1 or 0, else its MathML.
std::string TSBMLExportWriter::ConditionMathML(const TMathematicalEquation& equation,
                                               SBMLTextPlace place) {
    const std::string trigger = SBMLText(equation, equation.EncodedTrigger, place);
    if (!ContainsTime(equation.EncodedTrigger)) {
        const std::string value = EvaluateFormula(trigger);
        if (value == "1") return "<true/>";
        if (value == "0") return "<false/>";
    }
    return MathMLFromInfix(trigger);
}

// A switch step or an always-executed event: the equation while the trigger holds, else the
// else equation (0 when a switch step has none, as the run gives it).
std::string TSBMLExportWriter::PiecewiseMathML(const TMathematicalEquation& equation,
                                               SBMLTextPlace place, bool compartmentFactor) {
    const bool hasElse = equation.EncodedElse.find_first_not_of(" \t\r\n") != std::string::npos;
    const std::string otherwise =
        hasElse ? MathML(equation, equation.EncodedElse, place, compartmentFactor) : "<cn>0</cn>";
    return "<piecewise><piece>" +
           MathML(equation, equation.EncodedEquation, place, compartmentFactor) +
           ConditionMathML(equation, place) + "</piece><otherwise>" + otherwise +
           "</otherwise></piecewise>";
}

} // namespace kr
