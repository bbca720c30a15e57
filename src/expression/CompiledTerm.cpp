#include "expression/CompiledTerm.h"

#include <algorithm>
#include <string>

namespace kr {

namespace {

TOpCode BinaryCode(TOperator op) {
    switch (op) {
    case TOperator::Add:
        return TOpCode::Add;
    case TOperator::Subtract:
        return TOpCode::Subtract;
    case TOperator::Multiply:
        return TOpCode::Multiply;
    case TOperator::Divide:
        return TOpCode::Divide;
    case TOperator::Power:
        return TOpCode::Power;
    case TOperator::Modulo:
        return TOpCode::Modulo;
    case TOperator::Equal:
        return TOpCode::Equal;
    case TOperator::NotEqual:
        return TOpCode::NotEqual;
    case TOperator::Less:
        return TOpCode::Less;
    case TOperator::Greater:
        return TOpCode::Greater;
    case TOperator::LessEqual:
        return TOpCode::LessEqual;
    case TOperator::GreaterEqual:
        return TOpCode::GreaterEqual;
    case TOperator::And:
        return TOpCode::And;
    case TOperator::Or:
        return TOpCode::Or;
    case TOperator::Xor:
        return TOpCode::Xor;
    default:
        return TOpCode::Add;
    }
}

static_assert(static_cast<int>(TOpCode::Atan) - static_cast<int>(TOpCode::Abs) ==
              static_cast<int>(TFunction::Atan) - static_cast<int>(TFunction::Abs));

TOpCode FunctionCode(TFunction function) {
    return static_cast<TOpCode>(static_cast<int>(TOpCode::Abs) + static_cast<int>(function));
}

constexpr double Pi = 3.141592653589793;

} // namespace

TCompiledTerm TCompiledTerm::FromTree(const TSyntaxTree& tree) {
    TCompiledTerm term;
    term.code_.reserve(tree.Nodes.size());
    std::uint32_t depth = 0;
    auto push = [&](TOpCode code, std::uint32_t index = 0, double value = 0.0) {
        term.code_.push_back({code, index, value});
        term.stackDepth_ = std::max(term.stackDepth_, ++depth);
    };
    for (const TSyntaxNode& node : tree.Nodes) {
        switch (node.Kind) {
        case TNodeKind::Number:
            push(TOpCode::PushConstant, 0, node.Value);
            break;
        case TNodeKind::Pi:
            push(TOpCode::PushConstant, 0, Pi);
            break;
        case TNodeKind::Time:
            push(TOpCode::PushConstant, 0, 1.0);
            break;
        case TNodeKind::Uniform:
            push(TOpCode::PushUniform);
            break;
        case TNodeKind::Gaussian:
            push(TOpCode::PushGaussian);
            break;
        case TNodeKind::CheckValue:
            push(TOpCode::PushCheckValue);
            break;
        case TNodeKind::StateRef:
            push(TOpCode::PushState, node.Index);
            break;
        case TNodeKind::ParameterRef:
            push(TOpCode::PushParameter, node.Index);
            break;
        case TNodeKind::RateRef:
            push(TOpCode::PushRate, node.Index);
            break;
        case TNodeKind::Parentheses:
            break;
        case TNodeKind::Unary:
            if (node.Operator == TOperator::Negate) {
                // Negating a literal cannot fault, so it is folded.
                TInstruction& last = term.code_.back();
                if (last.Code == TOpCode::PushConstant)
                    last.Value = -last.Value;
                else
                    term.code_.push_back({TOpCode::Negate, 0, 0.0});
            } else if (node.Operator == TOperator::Not) {
                term.code_.push_back({TOpCode::Not, 0, 0.0});
            }
            break;
        case TNodeKind::Function:
            term.code_.push_back({FunctionCode(node.Function), 0, 0.0});
            break;
        case TNodeKind::Binary:
            term.code_.push_back({BinaryCode(node.Operator), 0, 0.0});
            --depth;
            break;
        }
    }
    return term;
}

TCompiledTerm Compile(std::string_view text) {
    std::string line(text);
    line += '\r';
    return TCompiledTerm::FromTree(ParseExpression(line, TLexerMode::Expression));
}

} // namespace kr
