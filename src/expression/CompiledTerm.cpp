/*
 * Turns a parsed syntax tree into a flat postfix program by walking the tree's nodes in their
 * stored order, emitting one push per leaf and one instruction per operation. While emitting, it
 * tracks the value-stack depth and folds operations whose operands are all constants into a single
 * constant. A final pass records, for states, parameters and rates, one past the highest index
 * read. Compile parses the text and hands the tree to FromTree.
 */
#include "expression/CompiledTerm.h"

#include "expression/Operations.h"

#include <algorithm>
#include <string>

namespace kr {

namespace {

constexpr double Pi = 3.141592653589793;

// An operation whose operands are all constants is replaced by its value, computed as the
// evaluation would compute it (every operation is a pure function of its operands). One
// that faults stays, so that the fault is raised when the term is evaluated.
void FoldConstants(std::vector<TInstruction>& code) {
    // Called right after an operation is appended, so the operation is the last instruction and
    // any constant operands sit just before it.
    const TInstruction op = code.back();
    const TEvaluator& evaluate = OperationInfo(op.Code).Evaluate;
    const size_t operands = evaluate.Binary ? 2 : 1;
    // With too few instructions, or any operand that is not a constant push, nothing folds.
    if (code.size() < operands + 1) return;
    for (size_t k = 2; k <= operands + 1; ++k)
        if (code[code.size() - k].Code != TOpCode::PushConstant) return;
    double value;
    try {
        value = evaluate.Binary
                    ? evaluate.Binary(code[code.size() - 3].Value, code[code.size() - 2].Value)
                    : evaluate.Unary(code[code.size() - 2].Value);
    } catch (const NumericError&) {
        return;
    }
    // Example: [push 2, push 3, op] has size 3; dropping two leaves [push 2], whose slot then
    // takes the result, so one constant replaces all three.
    code.resize(code.size() - operands);
    code.back() = {TOpCode::PushConstant, 0, value};
}

} // namespace

TCompiledTerm TCompiledTerm::FromTree(const TSyntaxTree& tree) {
    TCompiledTerm term;
    term.code_.reserve(tree.Nodes.size());
    std::uint32_t depth = 0;
    auto push = [&](TOpCode code, std::uint32_t index = 0, double value = 0.0) {
        term.code_.push_back({code, index, value});
        // Every push raises the depth by one; the peak is the stack size an evaluation needs.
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
            // Fold the negation into the literal's own slot, so the depth stays unchanged.
            if (node.Operation == TOpCode::Plus) break; // the identity
            if (node.Operation == TOpCode::Negate &&
                term.code_.back().Code == TOpCode::PushConstant) {
                // Negating a literal cannot fault, so it is folded.
                term.code_.back().Value = -term.code_.back().Value;
                break;
            }
            term.code_.push_back({node.Operation, 0, 0.0});
            FoldConstants(term.code_);
            break;
        case TNodeKind::Function:
            term.code_.push_back({node.Operation, 0, 0.0});
            FoldConstants(term.code_);
            break;
        case TNodeKind::Binary:
            term.code_.push_back({node.Operation, 0, 0.0});
            FoldConstants(term.code_);
            // A binary operation pops two values and pushes one, so the depth drops by one; prefix
            // operations and functions leave it unchanged. Folding never lowers the recorded peak.
            --depth;
            break;
        }
    }
    for (const TInstruction& in : term.code_) {
        std::uint32_t* reach = in.Code == TOpCode::PushState       ? &term.stateReach_
                               : in.Code == TOpCode::PushParameter ? &term.parameterReach_
                               : in.Code == TOpCode::PushRate      ? &term.rateReach_
                                                                   : nullptr;
        // Index + 1 keeps 0 free to mean no reference; for example, reads of states 0 and 4 give a
        // reach of 5.
        if (reach) *reach = std::max(*reach, in.Index + 1);
    }
    return term;
}

TCompiledTerm Compile(std::string_view text) {
    std::string line(text);
    // The carriage return is appended before parsing, as TranslateIPTermToC also does.
    line += '\r';
    return TCompiledTerm::FromTree(ParseExpression(line, TLexerMode::Expression));
}

} // namespace kr
