#include "expression/MATLABTranslator.h"

#include "expression/Operations.h"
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

const char* FunctionName(TOpCode function) {
    switch (function) {
    case TOpCode::Abs:
        return "abs";
    case TOpCode::Sqrt:
        return "sqrt";
    case TOpCode::Fact:
        return "factorial";
    case TOpCode::Exp:
        return "exp";
    case TOpCode::Log:
        return "log";
    case TOpCode::Log10:
        return "log10";
    case TOpCode::Ceil:
        return "ceil";
    case TOpCode::Floor:
        return "floor";
    case TOpCode::Round:
        return "round";
    case TOpCode::Sin:
        return "sin";
    case TOpCode::Cos:
        return "cos";
    case TOpCode::Tan:
        return "tan";
    case TOpCode::Asin:
        return "asin";
    case TOpCode::Acos:
        return "acos";
    case TOpCode::Atan:
        return "atan";
    default:
        return "";
    }
}

// Infix operators: spelling and level. Modulo and XOR are written as calls.
bool InfixOperator(TOpCode op, const char*& text, int& level) {
    switch (op) {
    case TOpCode::Add:
        text = "+", level = AddLevel;
        return true;
    case TOpCode::Subtract:
        text = "-", level = AddLevel;
        return true;
    case TOpCode::Multiply:
        text = "*", level = MultiplyLevel;
        return true;
    case TOpCode::Divide:
        text = "/", level = MultiplyLevel;
        return true;
    case TOpCode::Power:
        text = "^", level = PowerLevel;
        return true;
    case TOpCode::Equal:
        text = "==", level = RelationLevel;
        return true;
    case TOpCode::NotEqual:
        // "~=" is the spelling both MATLAB and Octave accept.
        text = "~=", level = RelationLevel;
        return true;
    case TOpCode::Less:
        text = "<", level = RelationLevel;
        return true;
    case TOpCode::Greater:
        text = ">", level = RelationLevel;
        return true;
    case TOpCode::LessEqual:
        text = "<=", level = RelationLevel;
        return true;
    case TOpCode::GreaterEqual:
        text = ">=", level = RelationLevel;
        return true;
    case TOpCode::And:
        text = "&&", level = AndLevel;
        return true;
    case TOpCode::Or:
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
                {std::string(FunctionName(node.Operation)) + "(" + pop().Text + ")", AtomLevel});
            break;
        case TNodeKind::Unary: {
            TPiece operand = pop();
            const char* sign = node.Operation == TOpCode::Not
                                   ? "~"
                                   : (node.Operation == TOpCode::Negate ? "-" : "+");
            const bool enclose = operand.Level < PrefixLevel;
            stack.push_back({sign + Enclosed(std::move(operand), enclose), PrefixLevel});
            break;
        }
        case TNodeKind::Binary: {
            TPiece right = pop();
            TPiece left = pop();
            if (node.Operation == TOpCode::Modulo || node.Operation == TOpCode::Xor) {
                const char* name = node.Operation == TOpCode::Modulo ? "rem(" : "xor(";
                stack.push_back({name + left.Text + "," + right.Text + ")", AtomLevel});
                break;
            }
            const char* op = "";
            int level = AtomLevel;
            if (!InfixOperator(node.Operation, op, level)) throw Error("syntax error");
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
