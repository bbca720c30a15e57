/*
 * Evaluates formulas that come from exchanged documents into text, and turns the one-character
 * internal operators into their stored words. EvaluateFormula parses a formula and then walks its
 * nodes. It turns a "random" check value into a uniform draw, and gives the failure marker for any
 * reference to a state, parameter or rate. EvaluateImportedFormula answers bare infinities and
 * not-a-numbers itself and refuses formulas that mention time, before it hands the rest to
 * EvaluateFormula.
 */
#include "exchange/MathML.h"

#include "expression/CompiledTerm.h"
#include "expression/Interpreter.h"
#include "expression/RandomGenerator.h"
#include "expression/SyntaxTree.h"
#include "platform/NumberFormat.h"

#include <chrono>
#include <exception>

namespace kr {

const std::string& FormulaFailureMarker() {
    // Formatted once on the first call, so each later call returns the same string.
    static const std::string marker = FormatGeneral(FormulaFailureValue);
    return marker;
}

std::string EvaluateFormula(std::string_view formula, TRandomGenerator& random) {
    try {
        std::string text(formula);
        // The parser needs the same carriage-return terminator that ReadsOfTerm appends.
        text += '\r';
        TSyntaxTree tree = ParseExpression(text, TLexerMode::Expression);
        // In exchanged formulas "random" is the uniform draw, RANDU is a plain
        // identifier, and no identifier has a value.
        for (TSyntaxNode& node : tree.Nodes) {
            switch (node.Kind) {
            // Only a check value spelled "random", in any case, is kept, and it becomes a uniform
            // draw. Any other check value makes the formula fail.
            case TNodeKind::CheckValue:
                if (!EqualsIgnoreCase(
                        std::string_view(text).substr(node.TextBegin, node.TextLength), "random"))
                    return FormulaFailureMarker();
                node.Kind = TNodeKind::Uniform;
                break;
            case TNodeKind::Uniform:
            case TNodeKind::StateRef:
            case TNodeKind::ParameterRef:
            case TNodeKind::RateRef:
                return FormulaFailureMarker();
            default:
                break;
            }
        }
        TCompiledTerm term = TCompiledTerm::FromTree(tree);
        TEvaluationContext context;
        // The generator is copied into the context and copied back afterwards, so the draws
        // advance the caller's generator.
        context.Random = random;
        double value = Evaluate(term, context);
        random = context.Random;
        return FormatGeneral(value);
    } catch (const std::exception&) {
        return FormulaFailureMarker();
    }
}

std::string EvaluateFormula(std::string_view formula) {
    // The clock count is cut down to 32 bits to seed the generator.
    TRandomGenerator random(
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return EvaluateFormula(formula, random);
}

std::string EvaluateImportedFormula(std::string_view formula) {
    const std::string upper = ToUpperAscii(formula);
    // The interpreter faults on non-finite values, so a formula that is just
    // an infinity or a not-a-number (blanks and parentheses aside) is
    // answered here. Arithmetic with them is not evaluated: 1/infinity is not
    // infinity.
    std::string bare;
    // Blanks and parentheses are dropped for this check only. For example, " ( -inf ) " gives
    // "-INF".
    for (char c : upper)
        if (c != ' ' && c != '(' && c != ')') bare += c;
    if (bare == "INF" || bare == "+INF") return "INF";
    if (bare == "-INF") return "-INF";
    if (bare == "NAN" || bare == "-NAN" || bare == "+NAN") return "NAN";
    // The test is on the upper-cased text, so "TIME" found anywhere, even inside a longer
    // identifier, gives the marker.
    if (upper.find("TIME") != std::string::npos) return FormulaFailureMarker();
    return EvaluateFormula(formula);
}

std::string ReplaceInternalOperators(std::string_view formula) {
    std::string result;
    // Each operator grows into a five-character word, so the reserved size is only a lower bound.
    // For example, "a&b" becomes "a and b".
    result.reserve(formula.size());
    for (char c : formula) {
        switch (c) {
        case '%':
            result += " mod ";
            break;
        case '&':
            result += " and ";
            break;
        case '|':
            result += " or ";
            break;
        case '!':
            result += " not ";
            break;
        case '?':
            result += " xor ";
            break;
        default:
            result += c;
            break;
        }
    }
    return result;
}

} // namespace kr
