#pragma once

#include "engine/ChangeConditions.h"
#include "engine/MathematicalModel.h"
#include "engine/ModelFunctions.h"
#include "expression/Interpreter.h"

#include <vector>

namespace kr {

// Whether any term of the derived model draws random numbers (RANDU, RANDG): the one case
// where compiled and interpreted runs give other numbers. A term that does not parse counts
// as drawing them.
bool DrawsRandomNumbers(const TMathematicalModel& model, const TChangeConditions& conditions);

// The derived model evaluated by the expression interpreter: every IP term is
// parsed once and its compact form evaluated at each call.
class TInterpretedModel : public TModelFunctions {
public:
    // Raises Error("syntax error") when a term does not parse.
    TInterpretedModel(const TMathematicalModel& model, const TChangeConditions& conditions,
                      TEvaluationContext& context);

    void Derivatives(const std::vector<double>& state, std::vector<double>& params,
                     std::vector<double>& rates, std::vector<double>& f,
                     TEvaluationPlace& place) override;
    void AlgebraicRules(const std::vector<double>& state, std::vector<double>& params,
                        std::vector<double>& rates, std::vector<double>& values,
                        TEvaluationPlace& place) override;
    double AlgebraicRule(int rule, const std::vector<double>& state, std::vector<double>& params,
                         std::vector<double>& rates, TEvaluationPlace& place) override;
    bool AlgebraicRulesInOrder(std::vector<double>& state, std::vector<double>& params,
                               std::vector<double>& rates, const std::vector<int>& order,
                               const std::vector<int>& targets, double (*settle)(double),
                               TEvaluationPlace& place) override;
    void Events(const std::vector<double>& state, std::vector<double>& params,
                std::vector<double>& rates, std::vector<double>& triggers,
                std::vector<double>& values, std::vector<double>& elses) override;
    double EventValue(int event, EventExpression which, const std::vector<double>& state,
                      std::vector<double>& params, std::vector<double>& rates) override;
    bool UsesRandomNumbers() const override { return usesRandom_; }

    TEvaluationContext& Context() { return context_; }

private:
    // Lends the caller's vectors to the evaluation context for one call.
    class Borrow;
    double Value(const TCompiledTerm& term);

    struct Rate {
        TCompiledTerm Term, Trigger, Else;
        bool Triggered = false;
        bool OfEvent = false; // the assignment of an event, which the event pass evaluates
    };
    struct Event {
        TCompiledTerm Trigger, Assignment, Else, Delay, Priority, Crossing;
        bool HasElse = false;
    };
    std::vector<Rate> rates_;
    std::vector<TCompiledTerm> rightHandSides_; // empty term for "0.0"
    std::vector<TCompiledTerm> rules_;
    std::vector<Event> events_;
    TEvaluationContext& context_;
    bool usesRandom_ = false;
};

} // namespace kr
