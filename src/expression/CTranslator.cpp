#include "expression/CTranslator.h"

#include "expression/Operations.h"
#include "expression/SyntaxTree.h"

#include <vector>

namespace kr {

namespace {

// The names the translation writes besides those of the operations' C texts: the
// reference letters, the operands and the cast of promoted operations.
constexpr std::string_view PiName = "PI";
constexpr std::string_view UniformName = "randu";
constexpr std::string_view GaussianName = "randg";
constexpr std::string_view CastName = "double";
constexpr std::string_view OwnNames[] = {"X",         "k",          "t",     PiName,
                                         UniformName, GaussianName, CastName};

bool IsCNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The C text of an operation cut at its operands: before the first, between the
// two (binary only) and after the last.
struct TPieces {
    std::string_view Before;
    std::string_view Between;
    std::string_view After;
};

TPieces CPieces(TOpCode code) {
    const std::string_view text = OperationInfo(code).CText;
    const size_t first = text.find('%');
    const size_t last = text.rfind('%');
    TPieces pieces{text.substr(0, first), {}, text.substr(last + 1)};
    if (last != first) pieces.Between = text.substr(first + 1, last - first - 1);
    return pieces;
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
        case TNodeKind::Parentheses:
            integer[i] = integer[i - 1];
            break;
        case TNodeKind::Unary:
        case TNodeKind::Function:
        case TNodeKind::Binary:
            // A promoted int op int gets a cast below and is double.
            switch (OperationInfo(node.Operation).CType) {
            case TCType::Int:
                integer[i] = true;
                break;
            case TCType::Operand:
                integer[i] = integer[i - 1];
                break;
            case TCType::Double:
            case TCType::Promoted:
                break;
            }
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
        Put(PiName);
        break;
    case TNodeKind::Uniform:
        Put(UniformName);
        Put("()");
        break;
    case TNodeKind::Gaussian:
        Put(GaussianName);
        Put("()");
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
        case TNodeKind::Parentheses:
            if (frame.Stage == 0) {
                frame.Stage = 2;
                Put("(");
                stack.push_back({index - 1, 0});
            } else {
                Put(")");
                stack.pop_back();
            }
            break;
        case TNodeKind::Unary:
        case TNodeKind::Function:
        case TNodeKind::Binary: {
            const TPieces pieces = CPieces(node.Operation);
            const bool binary = node.Kind == TNodeKind::Binary;
            if (frame.Stage == 0) {
                frame.Stage = binary ? 1 : 2;
                Put(pieces.Before);
                if (binary && OperationInfo(node.Operation).CType == TCType::Promoted &&
                    integer_[node.Left] && integer_[index - 1]) {
                    Put("(");
                    Put(CastName);
                    Put(")");
                }
                stack.push_back({binary ? node.Left : index - 1, 0});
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

bool IsCTranslationName(std::string_view name) {
    for (std::string_view own : OwnNames)
        if (name == own) return true;
    for (const TOperationInfo& info : Operations) {
        const std::string_view text = info.CText;
        for (size_t i = 0; i < text.size();) {
            if (!IsCNameChar(text[i])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < text.size() && IsCNameChar(text[end]))
                ++end;
            if (text.substr(i, end - i) == name) return true;
            i = end;
        }
    }
    return false;
}

std::string TranslateIPTermToC(std::string_view text) {
    std::string line(text);
    line += '\r';
    TSyntaxTree tree = ParseExpression(line, TLexerMode::IPTermOnly);
    return TCWriter(tree, line).Write();
}

} // namespace kr
