/*
 * Translates an IP term into MATLAB text by parsing it in IPTermOnly mode and walking the postfix
 * nodes once, with a stack of translated pieces. Each piece carries the grouping level of its
 * outermost operator. A unary or binary node compares its operands' levels with its own to decide
 * where parentheses go. Operands and the source's parentheses are copied through; a node kind
 * outside IP terms, a missing operand or a leftover piece raises Error("syntax error").
 */
#include "expression/MATLABTranslator.h"

#include "expression/Operations.h"
#include "expression/SyntaxTree.h"
#include "platform/Errors.h"

#include <utility>
#include <vector>

namespace kr {

namespace {

// MATLAB's grouping levels, tightest last.
constexpr int PrefixLevel = static_cast<int>(TMATLABLevel::Prefix);
constexpr int PowerLevel = static_cast<int>(TMATLABLevel::Power);
constexpr int AtomLevel = static_cast<int>(TMATLABLevel::Call);

// Level is the level of the outermost operator of Text; operands, calls and enclosed text are
// atoms and never need parentheses.
struct TPiece {
    std::string Text;
    int Level = AtomLevel;
};

const TOperationInfo& Info(const TSyntaxNode& node) {
    if (!IsOperation(node.Operation)) throw Error("syntax error");
    return OperationInfo(node.Operation);
}

std::string Enclosed(TPiece piece, bool enclose) {
    if (!enclose) return std::move(piece.Text);
    return "(" + piece.Text + ")";
}

} // namespace

std::string TranslateIPTermToMATLAB(std::string_view term) {
    std::string text(term);
    // The closing CR gives the parser the line end that ends one expression.
    text += '\r';
    const TSyntaxTree tree = ParseExpression(text, TLexerMode::IPTermOnly);
    // Nodes are in postfix order: a forward walk with a stack of translated operands.
    std::vector<TPiece> stack;
    auto pop = [&stack] {
        if (stack.empty()) throw Error("syntax error");
        TPiece piece = std::move(stack.back());
        stack.pop_back();
        return piece;
    };
    for (const TSyntaxNode& node : tree.Nodes) {
        switch (node.Kind) {
        case TNodeKind::Number:
        case TNodeKind::StateRef:
        case TNodeKind::ParameterRef:
        case TNodeKind::RateRef:
            // Copied from the source text, so 1.5E3 or X[12] keeps its spelling.
            stack.push_back({text.substr(node.TextBegin, node.TextLength), AtomLevel});
            break;
        case TNodeKind::Pi:
            stack.push_back({"pi", AtomLevel});
            break;
        case TNodeKind::Uniform:
            // Uniform on [0, 1) and standard normal draws, as RANDU and RANDG give them.
            stack.push_back({"rand", AtomLevel});
            break;
        case TNodeKind::Gaussian:
            stack.push_back({"randn", AtomLevel});
            break;
        case TNodeKind::Parentheses:
            stack.push_back({"(" + pop().Text + ")", AtomLevel});
            break;
        case TNodeKind::Function: {
            const TOperationInfo& info = Info(node);
            stack.push_back({std::string(info.MATLAB) + "(" + pop().Text + ")", AtomLevel});
            break;
        }
        case TNodeKind::Unary: {
            const TOperationInfo& info = Info(node);
            TPiece operand = pop();
            // An operand that groups looser than the prefix operator is enclosed; an atom or
            // another prefixed operand is not.
            const bool enclose = operand.Level < PrefixLevel;
            stack.push_back(
                {std::string(info.MATLAB) + Enclosed(std::move(operand), enclose), PrefixLevel});
            break;
        }
        case TNodeKind::Binary: {
            const TOperationInfo& info = Info(node);
            TPiece right = pop();
            TPiece left = pop();
            const int level = static_cast<int>(info.MATLABLevel);
            // Modulo and XOR are written as calls.
            if (level == AtomLevel) {
                stack.push_back(
                    {std::string(info.MATLAB) + "(" + left.Text + "," + right.Text + ")",
                     AtomLevel});
                break;
            }
            const std::string_view op = info.MATLAB;
            // MATLAB groups every binary operator from the left; a right operand of the
            // same level needs parentheses. A signed exponent (a^-b) needs none.
            const bool signedExponent = level == PowerLevel && right.Level == PrefixLevel;
            const bool encloseLeft = left.Level < level;
            // A left operand of the same level stays bare, as left grouping reads it. A right one
            // is enclosed: for a^b^c parsed right-grouped, the piece b^c sits at the power level
            // and comes out as a^(b^c).
            const bool encloseRight = right.Level <= level && !signedExponent;
            std::string joined = Enclosed(std::move(left), encloseLeft);
            joined += op;
            joined += Enclosed(std::move(right), encloseRight);
            stack.push_back({std::move(joined), level});
            break;
        }
        default:
            // Names and TIME are not part of IP terms.
            throw Error("syntax error");
        }
    }
    // Exactly one piece must remain; a tree that leaves more than one operand is not a single
    // expression.
    TPiece result = pop();
    if (!stack.empty()) throw Error("syntax error");
    return std::move(result.Text);
}

} // namespace kr
