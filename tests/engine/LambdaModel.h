/*
 * Provides a model for the integrator tests: a callback gives the derivatives of the test's
 * variables, five fixed check-model equations follow them, and optional rule and event callbacks
 * answer the integrator's algebraic and event queries. Integrate sizes the result table, writes
 * the initial values into row 0, connects the model to the Gear run state, caps the largest step
 * at the output interval and runs one integration.
 */
#pragma once

#include "engine/GearMethod.h"
#include "results/CalculationData.h"

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace kr::test {

// A model given as a C++ function of the variables (without time), with the
// check model appended the way every derived model carries it.
class LambdaModel : public TModelFunctions {
public:
    using Rhs = std::function<void(double t, const double* x, double* dx)>;
    LambdaModel(int variables, Rhs rhs) : n_(variables), rhs_(std::move(rhs)) {}

    // Time, the test's variables and the five check species. For example, 3 variables give 9
    // states.
    int StateCount() const { return n_ + 6; }

    void Derivatives(const std::vector<double>& y, std::vector<double>&, std::vector<double>&,
                     std::vector<double>& f, TEvaluationPlace&) override {
        // y[0] is the time, so the callback reads the variables from y[1] and writes their
        // derivatives from f[1]; f[0] is not written here.
        rhs_(y[0], &y[1], &f[1]);
        const double k = 0.5;
        // Adding the equations gives f[e] + f[es] + f[ep] = 0, so the total of E, ES and EP stays
        // constant during a run.
        int e = n_ + 1, es = n_ + 2, ep = n_ + 3, p = n_ + 4, s = n_ + 5;
        f[e] = -k * y[e] * y[s] + k * y[ep] + k * y[ep] - k * y[p] * y[e] + k * y[es] + 1.0 * y[es];
        f[es] = k * y[p] * y[e] - k * y[es] - 1.0 * y[es];
        f[ep] = k * y[e] * y[s] - k * y[ep] - k * y[ep];
        f[p] = k * y[ep] - k * y[p] * y[e] + k * y[es];
        f[s] = -k * y[e] * y[s] + k * y[ep] + 1.0 * y[es];
    }
    // Optional algebraic rules (one function per rule, in rule order) and events: each
    // event function returns {trigger, assignment} for a state.
    using Rule = std::function<double(const std::vector<double>& y)>;
    using Event = std::function<std::pair<double, double>(const std::vector<double>& y)>;
    std::vector<Rule> Rules;
    std::vector<Event> EventFunctions;

    void AlgebraicRules(const std::vector<double>& y, std::vector<double>&, std::vector<double>&,
                        std::vector<double>& values, TEvaluationPlace&) override {
        // One value per rule, in rule order; with no rules the vector is left empty.
        values.resize(Rules.size());
        for (size_t r = 0; r < Rules.size(); ++r)
            values[r] = Rules[r](y);
    }
    double AlgebraicRule(int rule, const std::vector<double>& y, std::vector<double>&,
                         std::vector<double>&, TEvaluationPlace&) override {
        // at() throws std::out_of_range for a rule number outside the list.
        return Rules.at(static_cast<size_t>(rule))(y);
    }
    void Events(const std::vector<double>& y, std::vector<double>&, std::vector<double>&,
                std::vector<double>& triggers, std::vector<double>& values,
                std::vector<double>& elses) override {
        size_t n = EventFunctions.size();
        // All three vectors are cleared to one zero per event, so the else values stay 0.
        triggers.assign(n, 0.0);
        values.assign(n, 0.0);
        elses.assign(n, 0.0);
        for (size_t e = 0; e < n; ++e)
            std::tie(triggers[e], values[e]) = EventFunctions[e](y);
    }
    double EventValue(int event, EventExpression which, const std::vector<double>& y,
                      std::vector<double>&, std::vector<double>&) override {
        // Only the assignment part is answered; every other expression gives 0.
        if (which == EventExpression::Assignment)
            return EventFunctions.at(static_cast<size_t>(event))(y).second;
        return 0.0;
    }
    bool UsesRandomNumbers() const override { return false; }

private:
    int n_;
    Rhs rhs_;
};

// Runs a model from the initial values to `end` with `points` output intervals.
inline int Integrate(TGearMethod& gear, LambdaModel& model, const std::vector<double>& initial,
                     double end, int points, TCalculationData& data) {
    int n = static_cast<int>(initial.size());
    data.ColumnCount = n + 1;
    data.RunCount = 1;
    data.SetEndTime(end);
    data.SetPlotPoints(points);
    data.AllocateCalcData();
    for (int i = 0; i < n; ++i)
        data.SetCalcValue(0, i + 1, initial[i], 0);
    // N counts the check-model states as well, though the table holds only time and the test's
    // variables.
    gear.RunState.N = model.StateCount();
    gear.RunState.CompartmentIndex.assign(gear.RunState.N, 0);
    gear.RunState.IsAmount.assign(gear.RunState.N, false);
    gear.RunState.Functions = &model;
    gear.EndTime = end;
    gear.OutputPoints = points;
    // For example, end 2 with 20 points gives an interval of 0.1, and a larger HMAX is lowered to
    // it.
    gear.OutputInterval = end / points;
    gear.Settings.HMAX = std::min(gear.Settings.HMAX, gear.OutputInterval);
    // In the tests, 0 means the run finished, 1 that a numeric fault stopped it and 2 that it was
    // aborted.
    return gear.RunIntegration(data, 0);
}

} // namespace kr::test
