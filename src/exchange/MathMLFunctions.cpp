/*
 * Turns MathML function applications into kinetic infix text: plain functions become
 * name(argument); root and log with a degree or logbase are evaluated and rewritten with sqrt and
 * log10; calls to user function definitions expand the lambda body. FunctionCall converts the body
 * while boundVariables_ points at the lambda's bound names, so AtomValue writes placeholders for
 * them. Substitute then puts the converted arguments in their place. QualifierText clears
 * boundVariables_ and raises quiet_ while it converts a qualifier, then restores both. Every grown
 * string passes Checked, which refuses text over the length limit.
 */
#include "exchange/MathMLConverter.h"

#include "expression/RandomGenerator.h"
#include "platform/NumberFormat.h"

#include <optional>

namespace kr {

using namespace mathml_detail;

// For an atom argument the result keeps Operand's blanks, as in "sin( x )". A sum argument gives
// "sin( a + b )", not "sin(( a + b ))", because Apply with topLevel false adds no parentheses of
// its own.
std::string TMathMLConverter::FunctionText(std::string_view name, pugi::xml_node argument,
                                           int depth) {
    // A nested application is not put in parentheses twice; a single operand
    // keeps its blanks so that it can be found as a word.
    std::string inner =
        LocalName(argument) == "apply" ? Apply(argument, false, depth) : Operand(argument, depth);
    return Checked(std::string(name) + "(" + inner + ")");
}

// The qualifier content is converted as a whole formula and trimmed. Raising quiet_ keeps its
// operands from reaching NoteOperand.
std::string TMathMLConverter::QualifierText(pugi::xml_node qualifier, int depth) {
    // Bound variables have no value here; as plain names they make the
    // evaluation fail and the qualifier is refused by name.
    const std::vector<std::string>* bound = boundVariables_;
    boundVariables_ = nullptr;
    ++quiet_;
    std::string text = Trimmed(Container(qualifier, false, depth));
    --quiet_;
    boundVariables_ = bound;
    return text;
}

std::string TMathMLConverter::Qualified(std::string_view function,
                                        const std::vector<pugi::xml_node>& operands, int depth) {
    const bool root = function == "root";
    const std::string_view qualifierName = root ? "degree" : "logbase";
    // Only a lone operand that is not the qualifier gets the default (degree 2, base 10). A lone
    // degree or logbase falls to the next check and is refused.
    if (operands.size() == 1 && LocalName(operands[0]) != qualifierName)
        return FunctionText(root ? "sqrt" : "log10", operands[0], depth);
    if (operands.size() != 2 || LocalName(operands[0]) != qualifierName)
        RefuseMalformed("applies " + std::string(function) + " to a wrong number of operands");

    const std::string qualifier = QualifierText(operands[0], depth);
    TRandomGenerator random;
    // The qualifier may be a formula such as 1+1, so its converted text is evaluated rather than
    // read as a number.
    const std::string value = EvaluateFormula(ReplaceInternalOperators(qualifier), random);
    if (root) {
        // The comparison is on the evaluated text, so only a result written exactly "2" passes.
        if (value != "2")
            Refuse(UnsupportedFunctionsError,
                   "Error: WinKINO-RAX does not support the value " + qualifier + " of degree.");
        return FunctionText("sqrt", operands[1], depth);
    }
    std::optional<double> base = ParseNumber(value);
    // A base of 1 has no logarithm: 1/log10(1) would divide by zero at every step.
    if (value == FormulaFailureMarker() || !base || *base <= 0 || *base == 1)
        Refuse(UnsupportedFunctionsError,
               "Error: The logbase " + qualifier + " is an incorrect value.");
    std::string text = FunctionText("log10", operands[1], depth);
    if (value == "10") return text;
    // Change of base, e.g. logbase 2 gives "1/log10(2)*log10( x )".
    return Checked("1/log10(" + value + ")*" + text);
}

// The definition may be the lambda itself or an element holding one; with several lambda children
// the last one wins. topLevel passes on to the body, so the body may be a piecewise only when the
// call is the whole formula.
std::string TMathMLConverter::FunctionCall(pugi::xml_node apply, pugi::xml_node definition,
                                           bool topLevel, int depth) {
    std::vector<pugi::xml_node> children = Elements(apply);
    const std::string id = TextContent(children[0]);
    pugi::xml_node lambda = definition;
    if (LocalName(lambda) != "lambda") {
        lambda = pugi::xml_node();
        for (pugi::xml_node child : Elements(definition))
            if (LocalName(child) == "lambda") lambda = child;
    }
    if (!lambda) RefuseMalformed("calls the function [" + id + "], which holds no lambda");

    std::vector<std::string> bound;
    for (pugi::xml_node child : Elements(lambda)) {
        if (LocalName(child) != "bvar") continue;
        std::vector<pugi::xml_node> variable = Elements(child);
        std::string name = variable.size() == 1 && LocalName(variable[0]) == "ci"
                               ? TextContent(variable[0])
                               : std::string();
        // Each bvar must hold exactly one ci with a valid identifier; otherwise name stays empty
        // and the call is refused.
        if (!IsIdentifier(name))
            RefuseMalformed("calls the function [" + id + "], whose bound variable [" + name +
                            "] is not valid");
        bound.push_back(name);
    }
    // children[0] is the ci naming the function, so the arguments are the rest.
    const size_t count = children.size() - 1;
    if (count != bound.size())
        RefuseMalformed("calls the function [" + id + "] with " + std::to_string(count) +
                        " arguments instead of " + std::to_string(bound.size()));

    std::vector<std::string> arguments;
    // Arguments are converted before boundVariables_ is switched, so in a nested call they resolve
    // in the caller's scope. Names bound by an enclosing function become that function's
    // placeholders, which survive the inner Substitute and are replaced by the outer one.
    for (size_t i = 1; i < children.size(); ++i)
        arguments.push_back(Operand(children[i], depth + 1));

    const std::vector<std::string>* outer = boundVariables_;
    boundVariables_ = &bound;
    std::string body = Container(lambda, topLevel, depth + 1);
    boundVariables_ = outer;
    return Checked(Substitute(body, arguments));
}

// The index is read from the text between the one-character begin marker and the end marker.
// Because result is only appended to and pos moves past each placeholder, inserted arguments are
// never scanned.
std::string TMathMLConverter::Substitute(const std::string& body,
                                         const std::vector<std::string>& arguments) {
    // Placeholders stand as " \x01<i>\x02 "; all are replaced in one pass, so
    // an argument is never searched for bound variables again.
    std::string result;
    size_t pos = 0;
    for (;;) {
        size_t begin = body.find(PlaceholderBegin, pos);
        if (begin == std::string::npos) break;
        size_t end = body.find(PlaceholderEnd, begin);
        size_t index = std::stoul(body.substr(begin + 1, end - begin - 1));
        // The operand blanks around the placeholder belong to it.
        size_t from = begin > pos && body[begin - 1] == ' ' ? begin - 1 : begin;
        size_t to = end + 1 < body.size() && body[end + 1] == ' ' ? end + 2 : end + 1;
        result.append(body, pos, from - pos);
        result += arguments[index];
        pos = to;
        // Checking after each insertion stops an oversized expansion before the rest of the body
        // is copied.
        Checked(result);
    }
    result.append(body, pos, std::string::npos);
    return result;
}

} // namespace kr
