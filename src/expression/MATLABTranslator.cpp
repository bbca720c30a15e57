#include "expression/MATLABTranslator.h"

#include "expression/SyntaxTree.h"
#include "platform/Errors.h"

#include <utility>
#include <vector>

namespace kr {

namespace {

// MATLAB's operator precedence, tightest last.
enum TPrecedence : int {
    OrLevel = 1,       // ||
    AndLevel = 2,      // &&
    RelationLevel = 3, // == ~= < > <= >=
    AddLevel = 4,      // + -
    MultiplyLevel = 5, // * /
    PrefixLevel = 6,   // unary + - ~
    PowerLevel = 7,    // ^
    AtomLevel = 8,     // operands, calls, parentheses
};

struct TPiece {
    std::string Text;
    int Level = AtomLevel;
};

const char* FunctionName(TFunction function) {
    switch (function) {
    case TFunction::Abs:
        return "abs";
    case TFunction::Sqrt:
        return "sqrt";
    case TFunction::Fact:
        return "factorial";
    case TFunction::Exp:
        return "exp";
    case TFunction::Log:
        return "log";
    case TFunction::Log10:
        return "log10";
    case TFunction::Ceil:
        return "ceil";
    case TFunction::Floor:
        return "floor";
    case TFunction::Round:
        return "round";
    case TFunction::Sin:
        return "sin";
    case TFunction::Cos:
        return "cos";
    case TFunction::Tan:
        return "tan";
    case TFunction::Asin:
        return "asin";
    case TFunction::Acos:
        return "acos";
    case TFunction::Atan:
        return "atan";
    }
    return "";
}

// Infix operators: spelling and level. Modulo and XOR are written as calls.
bool InfixOperator(TOperator op, const char*& text, int& level) {
    switch (op) {
    case TOperator::Add:
        text = "+", level = AddLevel;
        return true;
    case TOperator::Subtract:
        text = "-", level = AddLevel;
        return true;
    case TOperator::Multiply:
        text = "*", level = MultiplyLevel;
        return true;
    case TOperator::Divide:
        text = "/", level = MultiplyLevel;
        return true;
    case TOperator::Power:
        text = "^", level = PowerLevel;
        return true;
    case TOperator::Equal:
        text = "==", level = RelationLevel;
        return true;
    case TOperator::NotEqual:
        // "~=" is the spelling both MATLAB and Octave accept.
        text = "~=", level = RelationLevel;
        return true;
    case TOperator::Less:
        text = "<", level = RelationLevel;
        return true;
    case TOperator::Greater:
        text = ">", level = RelationLevel;
        return true;
    case TOperator::LessEqual:
        text = "<=", level = RelationLevel;
        return true;
    case TOperator::GreaterEqual:
        text = ">=", level = RelationLevel;
        return true;
    case TOperator::And:
        text = "&&", level = AndLevel;
        return true;
    case TOperator::Or:
        text = "||", level = OrLevel;
        return true;
    default:
        return false;
    }
}

std::string Enclosed(TPiece piece, bool enclose) {
    if (!enclose) return std::move(piece.Text);
    return "(" + piece.Text + ")";
}

} // namespace

std::string TranslateIPTermToMATLAB(std::string_view term) {
    std::string text(term);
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
        case TNodeKind::Function:
            stack.push_back(
                {std::string(FunctionName(node.Function)) + "(" + pop().Text + ")", AtomLevel});
            break;
        case TNodeKind::Unary: {
            TPiece operand = pop();
            const char* sign = node.Operator == TOperator::Not
                                   ? "~"
                                   : (node.Operator == TOperator::Negate ? "-" : "+");
            const bool enclose = operand.Level < PrefixLevel;
            stack.push_back({sign + Enclosed(std::move(operand), enclose), PrefixLevel});
            break;
        }
        case TNodeKind::Binary: {
            TPiece right = pop();
            TPiece left = pop();
            if (node.Operator == TOperator::Modulo || node.Operator == TOperator::Xor) {
                const char* name = node.Operator == TOperator::Modulo ? "rem(" : "xor(";
                stack.push_back({name + left.Text + "," + right.Text + ")", AtomLevel});
                break;
            }
            const char* op = "";
            int level = AtomLevel;
            if (!InfixOperator(node.Operator, op, level)) throw Error("syntax error");
            // MATLAB groups every binary operator from the left; a right operand of the
            // same level needs parentheses. A signed exponent (a^-b) needs none.
            const bool signedExponent = level == PowerLevel && right.Level == PrefixLevel;
            const bool encloseLeft = left.Level < level;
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
    TPiece result = pop();
    if (!stack.empty()) throw Error("syntax error");
    return std::move(result.Text);
}

} // namespace kr
