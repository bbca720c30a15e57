#include "exchange/MathML.h"

#include "expression/SyntaxTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kr {

namespace {

const char* OperatorElement(TOperator op) {
    switch (op) {
    case TOperator::Add:
        return "<plus/>";
    case TOperator::Subtract:
    case TOperator::Negate:
        return "<minus/>";
    case TOperator::Multiply:
        return "<times/>";
    case TOperator::Divide:
        return "<divide/>";
    case TOperator::Power:
        return "<power/>";
    case TOperator::Modulo:
        return "<rem/>";
    case TOperator::Equal:
        return "<eq/>";
    case TOperator::NotEqual:
        return "<neq/>";
    case TOperator::Less:
        return "<lt/>";
    case TOperator::Greater:
        return "<gt/>";
    case TOperator::LessEqual:
        return "<leq/>";
    case TOperator::GreaterEqual:
        return "<geq/>";
    case TOperator::And:
        return "<and/>";
    case TOperator::Or:
        return "<or/>";
    case TOperator::Xor:
        return "<xor/>";
    case TOperator::Not:
        return "<not/>";
    case TOperator::Plus:
        return ""; // an application without operator element
    }
    return "";
}

const char* FunctionElement(TFunction function) {
    switch (function) {
    case TFunction::Abs:
        return "<abs/>";
    case TFunction::Sqrt:
        return "<root/>";
    case TFunction::Fact:
        return "<factorial/>";
    case TFunction::Exp:
        return "<exp/>";
    case TFunction::Log:
        return "<ln/>";
    case TFunction::Log10:
        return "<log/>";
    case TFunction::Ceil:
        // MathML knows no "ceil"; "ceiling" is what readers (ours included) accept.
        return "<ceiling/>";
    case TFunction::Floor:
        return "<floor/>";
    case TFunction::Round:
        return "<round/>";
    case TFunction::Sin:
        return "<sin/>";
    case TFunction::Cos:
        return "<cos/>";
    case TFunction::Tan:
        return "<tan/>";
    case TFunction::Asin:
        return "<arcsin/>";
    case TFunction::Acos:
        return "<arccos/>";
    case TFunction::Atan:
        return "<arctan/>";
    }
    return "";
}

const std::string& TimeSymbol() {
    static const std::string text = std::string("<csymbol encoding=\"text\" definitionURL=\"") +
                                    SBMLTimeSymbolURI + "\"> time </csymbol>";
    return text;
}

// Writes the tree in prefix order with an explicit stack, so that deeply
// nested expressions need no recursion and the text grows linearly.
class TMathMLWriter {
public:
    TMathMLWriter(const TSyntaxTree& tree, std::string_view text) : tree_(tree), text_(text) {}

    std::string Write() {
        struct TStep {
            std::uint32_t Node;
            bool Close;
        };
        std::vector<TStep> steps{{tree_.Root(), false}};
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
                out_ += "<apply>";
                out_ += OperatorElement(node.Operator);
                steps.push_back({step.Node, true});
                steps.push_back({operand, false});
                break;
            case TNodeKind::Function:
                out_ += "<apply>";
                out_ += FunctionElement(node.Function);
                steps.push_back({step.Node, true});
                steps.push_back({operand, false});
                break;
            case TNodeKind::Binary:
                out_ += "<apply>";
                out_ += OperatorElement(node.Operator);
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
    return TMathMLWriter(tree, text).Write();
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
