#include "exchange/MathML.h"

#include "expression/SyntaxTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kr {

namespace {

// The MathML element of every operation; a new row of the operation table needs one here.
const char* OperationElement(TOpCode code) {
    switch (code) {
    case TOpCode::Add:
        return "<plus/>";
    case TOpCode::Subtract:
    case TOpCode::Negate:
        return "<minus/>";
    case TOpCode::Multiply:
        return "<times/>";
    case TOpCode::Divide:
        return "<divide/>";
    case TOpCode::Power:
        return "<power/>";
    case TOpCode::Modulo:
        return ""; // written with floor and abs (ModuloMathML)
    case TOpCode::Equal:
        return "<eq/>";
    case TOpCode::NotEqual:
        return "<neq/>";
    case TOpCode::Less:
        return "<lt/>";
    case TOpCode::Greater:
        return "<gt/>";
    case TOpCode::LessEqual:
        return "<leq/>";
    case TOpCode::GreaterEqual:
        return "<geq/>";
    case TOpCode::And:
        return "<and/>";
    case TOpCode::Or:
        return "<or/>";
    case TOpCode::Xor:
        return "<xor/>";
    case TOpCode::Not:
        return "<not/>";
    case TOpCode::Plus:
        return ""; // written as its operand alone
    case TOpCode::Abs:
        return "<abs/>";
    case TOpCode::Sqrt:
        return "<root/>";
    case TOpCode::Fact:
        return "<factorial/>";
    case TOpCode::Exp:
        return "<exp/>";
    case TOpCode::Log:
        return "<ln/>";
    case TOpCode::Log10:
        return "<log/>";
    case TOpCode::Ceil:
        // MathML knows no "ceil"; "ceiling" is what readers (ours included) accept.
        return "<ceiling/>";
    case TOpCode::Floor:
        return "<floor/>";
    case TOpCode::Round:
        return "<round/>";
    case TOpCode::Sin:
        return "<sin/>";
    case TOpCode::Cos:
        return "<cos/>";
    case TOpCode::Tan:
        return "<tan/>";
    case TOpCode::Asin:
        return "<arcsin/>";
    case TOpCode::Acos:
        return "<arccos/>";
    case TOpCode::Atan:
        return "<arctan/>";
    case TOpCode::PushConstant:
    case TOpCode::PushState:
    case TOpCode::PushParameter:
    case TOpCode::PushRate:
    case TOpCode::PushUniform:
    case TOpCode::PushGaussian:
    case TOpCode::PushCheckValue:
        break; // operands, not operations
    }
    return "";
}

const std::string& TimeSymbol() {
    static const std::string text = std::string("<csymbol encoding=\"text\" definitionURL=\"") +
                                    SBMLTimeSymbolURI + "\"> time </csymbol>";
    return text;
}

// a mod b truncates the quotient q = a/b (the sign of a), which SBML's MathML has no element
// for, and readers take no piecewise inside a formula: a - b*trunc(q) with
// trunc(q) = floor(abs(q)) * s/abs(s), s = floor(q) + 0.5, whose sign is that of q and which
// is never 0.
std::string ModuloMathML(const std::string& a, const std::string& b) {
    const std::string quotient = "<apply><divide/>" + a + b + "</apply>";
    const std::string sign =
        "<apply><plus/><apply><floor/>" + quotient + "</apply><cn>0.5</cn></apply>";
    const std::string truncated = "<apply><times/><apply><floor/><apply><abs/>" + quotient +
                                  "</apply></apply><apply><divide/>" + sign + "<apply><abs/>" +
                                  sign + "</apply></apply></apply>";
    return "<apply><minus/>" + a + "<apply><times/>" + b + truncated + "</apply></apply>";
}

// Writes the tree in prefix order with an explicit stack, so that deeply
// nested expressions need no recursion and the text grows linearly.
class TMathMLWriter {
public:
    TMathMLWriter(const TSyntaxTree& tree, std::string_view text) : tree_(tree), text_(text) {}

    std::string Write(std::uint32_t root) {
        struct TStep {
            std::uint32_t Node;
            bool Close;
        };
        std::vector<TStep> steps{{root, false}};
        while (!steps.empty()) {
            TStep step = steps.back();
            steps.pop_back();
            if (step.Close) {
                out_ += "</apply>";
                continue;
            }
            const TSyntaxNode& node = tree_.Nodes[step.Node];
            const std::uint32_t operand = step.Node - 1; // the node before is the (right) operand
            switch (node.Kind) {
            case TNodeKind::Parentheses:
                steps.push_back({operand, false});
                break;
            case TNodeKind::Unary:
                // A unary plus changes nothing; an apply without operator would be a call.
                if (node.Operation == TOpCode::Plus) {
                    steps.push_back({operand, false});
                    break;
                }
                out_ += "<apply>";
                out_ += OperationElement(node.Operation);
                steps.push_back({step.Node, true});
                steps.push_back({operand, false});
                break;
            case TNodeKind::Function:
                out_ += "<apply>";
                out_ += OperationElement(node.Operation);
                steps.push_back({step.Node, true});
                steps.push_back({operand, false});
                break;
            case TNodeKind::Binary:
                if (node.Operation == TOpCode::Modulo) {
                    // Both operands appear twice; each is written on its own.
                    const std::string a = TMathMLWriter(tree_, text_).Write(node.Left);
                    const std::string b = TMathMLWriter(tree_, text_).Write(operand);
                    out_ += ModuloMathML(a, b);
                    break;
                }
                out_ += "<apply>";
                out_ += OperationElement(node.Operation);
                steps.push_back({step.Node, true});
                steps.push_back({operand, false});
                steps.push_back({node.Left, false});
                break;
            default:
                WriteLeaf(node);
                break;
            }
        }
        return std::move(out_);
    }

private:
    void WriteLeaf(const TSyntaxNode& node) {
        std::string_view token = text_.substr(node.TextBegin, node.TextLength);
        switch (node.Kind) {
        case TNodeKind::Number:
            out_.append("<cn>").append(token).append("</cn>");
            break;
        case TNodeKind::Pi:
            out_ += "<pi/>";
            break;
        case TNodeKind::Time:
            out_ += TimeSymbol();
            break;
        case TNodeKind::Uniform:
        case TNodeKind::Gaussian:
        case TNodeKind::CheckValue:
            // RANDU and RANDG are plain identifiers in exchanged formulas.
            out_.append("<ci>").append(token).append("</ci>");
            break;
        default:
            // X[n], k[n], t[n] are not part of exchanged formulas.
            throw Error("syntax error");
        }
    }

    const TSyntaxTree& tree_;
    std::string_view text_;
    std::string out_;
};

} // namespace

std::string MathMLFromInfix(std::string_view expression) {
    std::string text(expression);
    text += '\r';
    TSyntaxTree tree = ParseExpression(text, TLexerMode::Expression);
    return TMathMLWriter(tree, text).Write(tree.Root());
}

pugi::xml_node AppendMathElement(pugi::xml_node parent, std::string_view mathmlContent) {
    pugi::xml_node math = parent.append_child("math");
    math.append_attribute("xmlns") = MathMLNamespaceURI;
    pugi::xml_parse_result result = math.append_buffer(mathmlContent.data(), mathmlContent.size(),
                                                       pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        parent.remove_child(math);
        throw Error(std::string("The MathML text cannot be read: ") + result.description());
    }
    return math;
}

} // namespace kr
