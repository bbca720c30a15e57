#include "expression/CTranslator.h"

#include "expression/SyntaxTree.h"

#include <vector>

namespace kr {

namespace {

const char* FunctionName(TFunction function) {
    switch (function) {
    case TFunction::Abs:
        return "fabs(";
    case TFunction::Sqrt:
        return "sqrt(";
    case TFunction::Fact:
        return "fact(";
    case TFunction::Exp:
        return "exp(";
    case TFunction::Log:
        return "log(";
    case TFunction::Log10:
        return "log10(";
    case TFunction::Ceil:
        return "ceil(";
    case TFunction::Floor:
        return "floor(";
    case TFunction::Round:
        return "round(";
    case TFunction::Sin:
        return "sin(";
    case TFunction::Cos:
        return "cos(";
    case TFunction::Tan:
        return "tan(";
    case TFunction::Asin:
        return "asin(";
    case TFunction::Acos:
        return "acos(";
    case TFunction::Atan:
        return "atan(";
    }
    return "(";
}

// The three pieces written around a node's operands: before the first,
// between the two (binary only) and after the last.
struct TPieces {
    const char* Before;
    const char* Between;
    const char* After;
};

TPieces BinaryPieces(TOperator op) {
    switch (op) {
    case TOperator::Add:
        return {"", "+", ""};
    case TOperator::Subtract:
        return {"", "-", ""};
    case TOperator::Multiply:
        return {"", "*", ""};
    case TOperator::Divide:
        return {"", "/", ""};
    case TOperator::Power:
        return {"pow(", ",", ")"};
    case TOperator::Modulo:
        return {"fmod(", ",", ")"};
    case TOperator::Equal:
        return {"", "==", ""};
    case TOperator::NotEqual:
        return {"", "!=", ""};
    case TOperator::Less:
        return {"", "<", ""};
    case TOperator::Greater:
        return {"", ">", ""};
    case TOperator::LessEqual:
        return {"", "<=", ""};
    case TOperator::GreaterEqual:
        return {"", ">=", ""};
    case TOperator::And:
        return {"", "&&", ""};
    case TOperator::Or:
        return {"", "||", ""};
    // C's "^" is bitwise and rejects double operands; compare the truth values.
    case TOperator::Xor:
        return {"((", ")!=0)!=((", ")!=0)"};
    default:
        return {"", "", ""};
    }
}

bool IsArithmetic(TOperator op) {
    return op == TOperator::Add || op == TOperator::Subtract || op == TOperator::Multiply ||
           op == TOperator::Divide;
}

// C type of every node: true where C computes in int (short integer literals,
// comparisons, logic, fact, and signs or parentheses around those).
std::vector<bool> IntegerTyped(const TSyntaxTree& tree, std::string_view text) {
    std::vector<bool> integer(tree.Nodes.size(), false);
    for (size_t i = 0; i < tree.Nodes.size(); ++i) {
        const TSyntaxNode& node = tree.Nodes[i];
        switch (node.Kind) {
        case TNodeKind::Number:
            integer[i] =
                text.substr(node.TextBegin, node.TextLength).find_first_not_of("0123456789") ==
                    std::string_view::npos &&
                node.TextLength <= 9;
            break;
        case TNodeKind::Unary:
            integer[i] = node.Operator == TOperator::Not || integer[i - 1];
            break;
        case TNodeKind::Parentheses:
            integer[i] = integer[i - 1];
            break;
        case TNodeKind::Function:
            integer[i] = node.Function == TFunction::Fact;
            break;
        case TNodeKind::Binary:
            // int op int would be computed in int (1/2 == 0): those get a cast below
            // and are double; the other operators give int 0 or 1, or call pow/fmod.
            integer[i] = !IsArithmetic(node.Operator) && node.Operator != TOperator::Power &&
                         node.Operator != TOperator::Modulo;
            break;
        default:
            break;
        }
    }
    return integer;
}

class TCWriter {
public:
    TCWriter(const TSyntaxTree& tree, std::string_view text)
        : tree_(tree), text_(text), integer_(IntegerTyped(tree, text)) {}

    std::string Write();

private:
    void Put(std::string_view piece);
    void PutLeaf(const TSyntaxNode& node);

    const TSyntaxTree& tree_;
    std::string_view text_;
    std::vector<bool> integer_;
    std::string out_;
};

void TCWriter::Put(std::string_view piece) {
    // "a - -b" must not become "a--b", which C reads as a decrement.
    if (!piece.empty() && (piece[0] == '+' || piece[0] == '-') && !out_.empty() &&
        (out_.back() == '+' || out_.back() == '-'))
        out_ += ' ';
    out_ += piece;
}

void TCWriter::PutLeaf(const TSyntaxNode& node) {
    switch (node.Kind) {
    case TNodeKind::Pi:
        Put("PI");
        break;
    case TNodeKind::Uniform:
        Put("randu()");
        break;
    case TNodeKind::Gaussian:
        Put("randg()");
        break;
    case TNodeKind::Number: {
        std::string_view number = text_.substr(node.TextBegin, node.TextLength);
        Put(number);
        // A long digit string would be an integer constant too large for C's types.
        if (number.find_first_not_of("0123456789") == std::string_view::npos && number.size() > 9)
            Put(".0");
        break;
    }
    default:
        Put(text_.substr(node.TextBegin, node.TextLength));
        break;
    }
}

std::string TCWriter::Write() {
    out_.reserve(text_.size() * 2);
    // In-order walk with an explicit stack: stage 0 writes the opening piece and
    // descends into the first operand, stage 1 the middle piece and the second
    // operand, stage 2 the closing piece.
    struct TFrame {
        std::uint32_t Node;
        std::uint8_t Stage;
    };
    std::vector<TFrame> stack{{tree_.Root(), 0}};
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        const std::uint32_t index = frame.Node;
        const TSyntaxNode& node = tree_.Nodes[index];
        switch (node.Kind) {
        case TNodeKind::Unary:
        case TNodeKind::Function:
        case TNodeKind::Parentheses:
            if (frame.Stage == 0) {
                frame.Stage = 2;
                if (node.Kind == TNodeKind::Unary)
                    Put(node.Operator == TOperator::Negate ? "-"
                        : node.Operator == TOperator::Not  ? "!"
                                                           : "+");
                else
                    Put(node.Kind == TNodeKind::Function ? FunctionName(node.Function) : "(");
                stack.push_back({index - 1, 0});
            } else {
                if (node.Kind != TNodeKind::Unary) Put(")");
                stack.pop_back();
            }
            break;
        case TNodeKind::Binary: {
            const TPieces pieces = BinaryPieces(node.Operator);
            if (frame.Stage == 0) {
                frame.Stage = 1;
                Put(pieces.Before);
                if (IsArithmetic(node.Operator) && integer_[node.Left] && integer_[index - 1])
                    Put("(double)");
                stack.push_back({node.Left, 0});
            } else if (frame.Stage == 1) {
                frame.Stage = 2;
                Put(pieces.Between);
                stack.push_back({index - 1, 0});
            } else {
                Put(pieces.After);
                stack.pop_back();
            }
            break;
        }
        default:
            PutLeaf(node);
            stack.pop_back();
            break;
        }
    }
    return std::move(out_);
}

} // namespace

std::string TranslateIPTermToC(std::string_view text) {
    std::string line(text);
    line += '\r';
    TSyntaxTree tree = ParseExpression(line, TLexerMode::IPTermOnly);
    return TCWriter(tree, line).Write();
}

} // namespace kr
