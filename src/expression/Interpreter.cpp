#include "expression/Interpreter.h"

#include "expression/DecimalRounding.h"
#include "expression/NumericOperations.h"
#include "expression/Operations.h"

#include <unordered_set>

namespace kr {

namespace {

// Checked: every read checks its index (a term reads beyond a vector); otherwise the
// caller has checked the term's reach against the sizes once.
template <bool Checked> inline double Load(const std::vector<double>& values, std::uint32_t index) {
    if constexpr (Checked)
        if (index >= values.size()) RaiseNumericFault(NumericFault::RangeError);
    return values[index];
}

class TUsageCollector : public TTokenObserver {
public:
    explicit TUsageCollector(TCheckResult& result) : result_(result) {}

    void OnToken(const TToken& token, std::string_view text) override {
        switch (token.Kind) {
        case TTokenKind::SubstrateRef:
            result_.UsedSubstrateLetters[token.Index] = true;
            break;
        case TTokenKind::ModifierRef:
            result_.UsedModifierLetters[token.Index] = true;
            break;
        case TTokenKind::Name: {
            std::string name(text.substr(token.Begin, token.Length));
            if (seen_.insert(name).second) result_.UsedNames.push_back(std::move(name));
            break;
        }
        default:
            break;
        }
    }

private:
    TCheckResult& result_;
    std::unordered_set<std::string> seen_;
};

template <bool Checked> double Run(const TCompiledTerm& term, TEvaluationContext& context) {
    const std::vector<TInstruction>& code = term.Code();
    double* top = context.Stack.data(); // next free slot
    for (const TInstruction& in : code) {
        switch (in.Code) {
        case TOpCode::PushConstant:
            *top++ = in.Value;
            break;
        case TOpCode::PushState:
            *top++ = Load<Checked>(context.StateValues, in.Index);
            break;
        case TOpCode::PushParameter:
            *top++ = Load<Checked>(context.ParameterValues, in.Index);
            break;
        case TOpCode::PushRate:
            *top++ = Load<Checked>(context.RateValues, in.Index);
            break;
        case TOpCode::PushUniform:
            *top++ = context.Random.NextUniform();
            break;
        case TOpCode::PushGaussian:
            *top++ = context.Random.NextGaussian();
            break;
        case TOpCode::PushCheckValue:
            *top++ = 1.0 + context.Random.NextUniform();
            break;
        // The frequent operations inline; every other one through its row.
        case TOpCode::Negate:
            top[-1] = Negated(top[-1]);
            break;
        case TOpCode::Add:
            --top;
            top[-1] = Sum(top[-1], top[0]);
            break;
        case TOpCode::Subtract:
            --top;
            top[-1] = Difference(top[-1], top[0]);
            break;
        case TOpCode::Multiply:
            --top;
            top[-1] = Product(top[-1], top[0]);
            break;
        case TOpCode::Divide:
            --top;
            top[-1] = CheckedDivide(top[-1], top[0]);
            break;
        case TOpCode::Power:
            --top;
            top[-1] = context.Powers.Power(top[-1], top[0]);
            break;
        default: {
            const TEvaluator& evaluate = OperationInfo(in.Code).Evaluate;
            if (evaluate.Binary) {
                --top;
                top[-1] = evaluate.Binary(top[-1], top[0]);
            } else {
                top[-1] = evaluate.Unary(top[-1]);
            }
            break;
        }
        }
    }
    return top[-1];
}

} // namespace

double Evaluate(const TCompiledTerm& term, TEvaluationContext& context) {
    if (term.Empty()) RaiseNumericFault(NumericFault::ConversionError); // nothing to read back
    if (context.Stack.size() < term.StackDepth()) context.Stack.resize(term.StackDepth());
    // A term whose reads all lie within the vectors runs without a check per read; one that
    // reads beyond them checks each, so that the fault comes where the read is.
    const bool within = term.StateReach() <= context.StateValues.size() &&
                        term.ParameterReach() <= context.ParameterValues.size() &&
                        term.RateReach() <= context.RateValues.size();
    const double result = within ? Run<false>(term, context) : Run<true>(term, context);
    // The value goes out as text and is read back: a value with no number text,
    // or one whose 15 digits exceed the largest double, fails that conversion.
    const double value = RoundTo15Digits(result);
    if (!std::isfinite(value)) RaiseNumericFault(NumericFault::ConversionError);
    return value;
}

double EvaluateIPTerm(std::string_view text, TEvaluationContext& context) {
    return Evaluate(Compile(text), context);
}

TCheckResult CheckExpression(std::string_view text, TEvaluationContext& context) {
    TCheckResult result;
    TUsageCollector collector(result);
    std::string line(text);
    line += '\r';
    TSyntaxTree tree = ParseExpression(line, TLexerMode::Expression, &collector);
    result.Value = Evaluate(TCompiledTerm::FromTree(tree), context);
    return result;
}

} // namespace kr
