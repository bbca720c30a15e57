/*
 * Compiles every IP term of the derived model and the change conditions once, then evaluates the
 * compiled forms through one shared evaluation context for derivatives, algebraic rules and
 * events. Each evaluating method first lends the caller's state, parameters and rates to the
 * context through Borrow, so the terms read the caller's values and whatever they write lands in
 * the caller's vectors. Rates are filled before the right-hand sides, which read them back from
 * the context. The place argument names the rate, variable or rule under evaluation, so after a
 * throw it still points at the failing term; a normal return resets it to -1.
 */
#include "engine/InterpretedModel.h"

#include "platform/Errors.h"

#include <utility>

namespace kr {

namespace {

// Looks only at the compiled instructions, so a name that merely mentions a random function in
// text does not count.
bool DrawsRandomNumbers(const TCompiledTerm& term) {
    for (const TInstruction& instruction : term.Code())
        if (instruction.Code == TOpCode::PushUniform || instruction.Code == TOpCode::PushGaussian)
            return true;
    return false;
}

} // namespace

bool DrawsRandomNumbers(const TMathematicalModel& model, const TChangeConditions& conditions) {
    // Empty text draws nothing. Text that fails to compile counts as drawing, so one unparsable
    // term marks the whole model as random.
    auto draws = [](const std::string& text) {
        if (text.empty()) return false;
        try {
            return DrawsRandomNumbers(Compile(text));
        } catch (const std::exception&) {
            return true;
        }
    };
    for (const auto* terms :
         {&model.RateTerms, &model.TriggerTerms, &model.ElseTerms, &model.RightHandSides})
        for (const std::string& text : *terms)
            if (draws(text)) return true;
    for (const TAlgebraicRuleEquationData& rule : conditions.AlgebraicRules)
        if (draws(rule.IPTerm)) return true;
    for (const TEventData& data : conditions.Events)
        for (const std::string* text : {&data.Trigger, &data.Assignment, &data.Else,
                                        &data.DelayTerm, &data.PriorityTerm, &data.Crossing})
            if (draws(*text)) return true;
    return false;
}

class TInterpretedModel::Borrow {
public:
    // The state is copied, because AlgebraicRulesInOrder writes into the context's copy.
    // Parameters and rates are swapped rather than copied: there is no copy cost, and the caller's
    // references hold the context's own vectors meanwhile.
    Borrow(TEvaluationContext& context, const std::vector<double>& state,
           std::vector<double>& params, std::vector<double>& rates)
        : context_(context), params_(params), rates_(rates) {
        context_.StateValues.assign(state.begin(), state.end());
        std::swap(context_.ParameterValues, params_);
        std::swap(context_.RateValues, rates_);
    }
    // Swapping back also runs when evaluation throws. This restores the context's vectors and
    // returns any values the terms wrote to the caller.
    ~Borrow() {
        std::swap(context_.ParameterValues, params_);
        std::swap(context_.RateValues, rates_);
    }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;

private:
    TEvaluationContext& context_;
    std::vector<double>& params_;
    std::vector<double>& rates_;
};

TInterpretedModel::TInterpretedModel(const TMathematicalModel& model,
                                     const TChangeConditions& conditions,
                                     TEvaluationContext& context)
    : context_(context) {
    // Random use is gathered while compiling, so UsesRandomNumbers is fixed once construction
    // ends.
    auto compile = [this](const std::string& text) {
        TCompiledTerm term = Compile(text);
        usesRandom_ = usesRandom_ || DrawsRandomNumbers(term);
        return term;
    };
    // TriggerTerms and ElseTerms are indexed by the rate's index, so they need at least as many
    // entries as RateTerms.
    for (size_t j = 0; j < model.RateTerms.size(); ++j) {
        Rate rate;
        rate.Term = compile(model.RateTerms[j]);
        // Only the exact text "1" means always on. Text such as "1.0" is still compiled and
        // evaluated as a trigger.
        rate.Triggered = model.TriggerTerms[j] != "1";
        if (rate.Triggered) {
            rate.Trigger = compile(model.TriggerTerms[j]);
            rate.Else = compile(model.ElseTerms[j]);
        }
        rates_.push_back(std::move(rate));
    }
    // An event's RateIndex outside the rates is ignored.
    for (const TEventData& data : conditions.Events)
        if (data.RateIndex >= 0 && static_cast<size_t>(data.RateIndex) < rates_.size())
            rates_[static_cast<size_t>(data.RateIndex)].OfEvent = true;
    for (const std::string& rhs : model.RightHandSides)
        rightHandSides_.push_back(rhs == "0.0" ? TCompiledTerm() : compile(rhs));
    for (const TAlgebraicRuleEquationData& rule : conditions.AlgebraicRules)
        rules_.push_back(compile(rule.IPTerm));
    for (const TEventData& data : conditions.Events) {
        Event event;
        event.Trigger = compile(data.Trigger);
        event.Assignment = compile(data.Assignment);
        event.HasElse = data.HasElse();
        if (event.HasElse) event.Else = compile(data.Else);
        if (!data.DelayTerm.empty()) event.Delay = compile(data.DelayTerm);
        if (!data.PriorityTerm.empty()) event.Priority = compile(data.PriorityTerm);
        if (!data.Crossing.empty()) event.Crossing = compile(data.Crossing);
        events_.push_back(std::move(event));
    }
}

double TInterpretedModel::Value(const TCompiledTerm& term) {
    return Evaluate(term, context_);
}

void TInterpretedModel::Derivatives(const std::vector<double>& state, std::vector<double>& params,
                                    std::vector<double>& rates, std::vector<double>& f,
                                    TEvaluationPlace& place) {
    // Resized before lending, so the context sees one slot per rate. t then refers to the caller's
    // rates vector, swapped in.
    rates.resize(rates_.size());
    Borrow borrow(context_, state, params, rates);
    std::vector<double>& t = context_.RateValues;
    for (size_t j = 0; j < rates_.size(); ++j) {
        place.Rate = static_cast<int>(j);
        const Rate& rate = rates_[j];
        if (rate.OfEvent) {
            // An event's assignment may have no value where its trigger does not hold (a
            // piecewise's branch not taken); the event pass reports the faults that count.
            try {
                t[j] = Value(rate.Term);
            } catch (const NumericError&) {
                t[j] = 0.0;
            }
        } else if (!rate.Triggered)
            t[j] = Value(rate.Term);
        else
            t[j] = Value(rate.Trigger) == 1.0 ? Value(rate.Term) : Value(rate.Else);
    }
    place.Rate = -1;
    // Index 0 is time, so its derivative is 1. The loop stops at the shorter of the two vectors,
    // leaving any extra entries of f untouched.
    f[0] = 1.0;
    for (size_t i = 1; i < rightHandSides_.size() && i < f.size(); ++i) {
        place.Variable = static_cast<int>(i);
        f[i] = rightHandSides_[i].Empty() ? 0.0 : Value(rightHandSides_[i]);
    }
    place.Variable = -1;
}

void TInterpretedModel::AlgebraicRules(const std::vector<double>& state,
                                       std::vector<double>& params, std::vector<double>& rates,
                                       std::vector<double>& values, TEvaluationPlace& place) {
    Borrow borrow(context_, state, params, rates);
    // Each rule's value is stored at the rule's own index, not at a variable's index.
    values.resize(rules_.size());
    for (size_t r = 0; r < rules_.size(); ++r) {
        place.Rule = static_cast<int>(r);
        values[r] = Value(rules_[r]);
    }
    place.Rule = -1;
}

double TInterpretedModel::AlgebraicRule(int rule, const std::vector<double>& state,
                                        std::vector<double>& params, std::vector<double>& rates,
                                        TEvaluationPlace& place) {
    Borrow borrow(context_, state, params, rates);
    place.Rule = rule;
    double value = Value(rules_.at(static_cast<size_t>(rule)));
    place.Rule = -1;
    return value;
}

// Evaluates only the rules listed in order and writes each settled value to its target variable
// before the next rule runs. Later rules therefore see earlier results. For example, with order
// {1,0} and targets {3,5}, rule 1 sets variable 5, then rule 0 reads the new variable 5 and sets
// variable 3.
bool TInterpretedModel::AlgebraicRulesInOrder(std::vector<double>& state,
                                              std::vector<double>& params,
                                              std::vector<double>& rates,
                                              const std::vector<int>& order,
                                              const std::vector<int>& targets,
                                              double (*settle)(double), TEvaluationPlace& place) {
    // Random draws would come in another number and order than in passes over all rules.
    if (usesRandom_) return false;
    Borrow borrow(context_, state, params, rates);
    std::vector<double>& seen = context_.StateValues;
    for (int r : order) {
        place.Rule = r;
        const double value = settle(Value(rules_.at(static_cast<size_t>(r))));
        const size_t target = static_cast<size_t>(targets.at(static_cast<size_t>(r)));
        // Both writes are needed: the context's copy feeds the following rules, and the caller's
        // state keeps the result after Borrow ends. An out-of-range target throws from at.
        seen.at(target) = value;
        state[target] = value;
    }
    place.Rule = -1;
    return true;
}

void TInterpretedModel::Events(const std::vector<double>& state, std::vector<double>& params,
                               std::vector<double>& rates, std::vector<double>& triggers,
                               std::vector<double>& values, std::vector<double>& elses) {
    Borrow borrow(context_, state, params, rates);
    // Sized afresh on every call. Events without an else keep 0 in elses.
    triggers.assign(events_.size(), 0.0);
    values.assign(events_.size(), 0.0);
    elses.assign(events_.size(), 0.0);
    // Like a switch's rate, an event counts only the branch its trigger takes: the other
    // may have no value where it is not taken (a division or logarithm the condition
    // guards, as in a piecewise), and a fault there leaves 0. Both are still computed, so
    // that random draws do not depend on the trigger. An equality trigger holds at its
    // crossing whatever its value, so its assignment always counts.
    auto untaken = [this](const TCompiledTerm& term) {
        try {
            return Value(term);
        } catch (const NumericError&) {
            return 0.0;
        }
    };
    for (size_t e = 0; e < events_.size(); ++e) {
        const Event& event = events_[e];
        triggers[e] = Value(event.Trigger);
        const bool holds = triggers[e] == 1.0;
        values[e] =
            holds || !event.Crossing.Empty() ? Value(event.Assignment) : untaken(event.Assignment);
        if (event.HasElse) elses[e] = holds ? untaken(event.Else) : Value(event.Else);
    }
}

double TInterpretedModel::EventValue(int event, EventExpression which,
                                     const std::vector<double>& state, std::vector<double>& params,
                                     std::vector<double>& rates) {
    Borrow borrow(context_, state, params, rates);
    // An event index out of range throws from at.
    const Event& e = events_.at(static_cast<size_t>(event));
    switch (which) {
    case EventExpression::Assignment:
        return Value(e.Assignment);
    case EventExpression::Delay:
        // A delay, priority or crossing that was never given reads as 0.
        return e.Delay.Empty() ? 0.0 : Value(e.Delay);
    case EventExpression::Priority:
        return e.Priority.Empty() ? 0.0 : Value(e.Priority);
    case EventExpression::Crossing:
        return e.Crossing.Empty() ? 0.0 : Value(e.Crossing);
    }
    // Reached only for a value outside the enumeration.
    return 0.0;
}

} // namespace kr
