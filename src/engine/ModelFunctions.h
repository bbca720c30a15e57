#pragma once

#include <cstddef>
#include <vector>

namespace kr {

// Where an evaluation failed: the rate (reaction-family symbol) and the
// right-hand side (state variable) being evaluated, -1 when none.
struct TEvaluationPlace {
    int Rate = -1;
    int Variable = -1;
    int Rule = -1;
};

// The derived model's functions as flat arrays, implemented by the interpreter
// and by the compiled libraries; the integrator sees only this interface.
class TModelFunctions {
public:
    virtual ~TModelFunctions() = default;

    // rates[j] for every rate and f[i] for every state variable (f[0] = 1) from the
    // state as the rate expressions see it (concentrations). Raises NumericError.
    virtual void Derivatives(const std::vector<double>& state, std::vector<double>& params,
                             std::vector<double>& rates, std::vector<double>& f,
                             TEvaluationPlace& place) = 0;

    // The value of every algebraic rule, in rule order, from one state.
    virtual void AlgebraicRules(const std::vector<double>& state, std::vector<double>& params,
                                std::vector<double>& rates, std::vector<double>& values,
                                TEvaluationPlace& place) = 0;

    // Trigger, assignment and else value of every event, in event order.
    virtual void Events(const std::vector<double>& state, std::vector<double>& params,
                        std::vector<double>& rates, std::vector<double>& triggers,
                        std::vector<double>& values, std::vector<double>& elses) = 0;

    // One rule on its own, so that a rule that fails leaves the others their values.
    virtual double AlgebraicRule(int rule, const std::vector<double>& state,
                                 std::vector<double>& params, std::vector<double>& rates,
                                 TEvaluationPlace& place) {
        std::vector<double> values;
        AlgebraicRules(state, params, rates, values, place);
        return values.at(static_cast<size_t>(rule));
    }

    // The rules in `order`, each seeing the values of those before it: rule r's value,
    // passed through `settle`, is written to state[targets[r]] before the next is evaluated.
    // For rules that read each other's targets without a cycle this gives in one pass what
    // repeated passes of AlgebraicRules give. Returns false, having done nothing, when the
    // functions evaluate all rules at once only (the caller then makes its passes).
    virtual bool AlgebraicRulesInOrder(std::vector<double>& state, std::vector<double>& params,
                                       std::vector<double>& rates, const std::vector<int>& order,
                                       const std::vector<int>& targets, double (*settle)(double),
                                       TEvaluationPlace& place) {
        (void)state, (void)params, (void)rates, (void)order, (void)targets, (void)settle,
            (void)place;
        return false;
    }

    enum class EventExpression { Assignment, Delay, Priority, Crossing };
    // One expression of one event, evaluated on its own (delays and priorities given
    // as expressions, assignments re-evaluated at execution time, the difference of the
    // sides of an equality trigger).
    virtual double EventValue(int event, EventExpression which, const std::vector<double>& state,
                              std::vector<double>& params, std::vector<double>& rates) = 0;

    // Start of a run; compiled functions seed their generators anew.
    virtual void BeginRun(bool useRandSeed, int randSeed) {
        (void)useRandSeed;
        (void)randSeed;
    }

    // True when evaluations draw random numbers (they then differ between calls).
    virtual bool UsesRandomNumbers() const = 0;
};

} // namespace kr
