// Algebraic rules that read each other's targets: one pass in the order of their reads
// gives the values that repeated passes over all rules give.
#include "engine/ChangeConditions.h"
#include "engine/InterpretedModel.h"
#include "engine/MathematicalModel.h"
#include "engine/RunState.h"
#include "engine/TermReads.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kr {
namespace {

// The rules evaluated by passes over all of them at once, as the functions that cannot
// evaluate rule by rule do.
class AllAtOnce : public TModelFunctions {
public:
    explicit AllAtOnce(TInterpretedModel& model) : model_(model) {}
    void Derivatives(const std::vector<double>& s, std::vector<double>& p, std::vector<double>& r,
                     std::vector<double>& f, TEvaluationPlace& place) override {
        model_.Derivatives(s, p, r, f, place);
    }
    void AlgebraicRules(const std::vector<double>& s, std::vector<double>& p,
                        std::vector<double>& r, std::vector<double>& values,
                        TEvaluationPlace& place) override {
        ++passes;
        model_.AlgebraicRules(s, p, r, values, place);
    }
    void Events(const std::vector<double>&, std::vector<double>&, std::vector<double>&,
                std::vector<double>&, std::vector<double>&, std::vector<double>&) override {}
    double EventValue(int, EventExpression, const std::vector<double>&, std::vector<double>&,
                      std::vector<double>&) override {
        return 0.0;
    }
    bool UsesRandomNumbers() const override { return false; }
    int passes = 0;

private:
    TInterpretedModel& model_;
};

TAlgebraicRuleEquationData Rule(int target, int priority, const char* term) {
    return {target, priority, term, "", ReadsOfTerm(term)};
}

struct RuleCase {
    const char* name;
    std::vector<TAlgebraicRuleEquationData> rules;
    int passes;
};

TEST(RuleOrder, OnePassInOrderGivesTheValuesOfRepeatedPasses) {
    const std::vector<RuleCase> cases = {
        // X2 = 2 X3 (read first), X3 = X4 / 3, X4 = log(X1) + 0.1: a chain against the order.
        {"chain", {Rule(2, 3, "2*X[3]"), Rule(3, 2, "X[4]/3"), Rule(4, 1, "log(X[1])+0.1")}, 3},
        // Two rules reading one: a diamond.
        {"diamond",
         {Rule(2, 3, "X[3]*X[4]"), Rule(3, 2, "X[5]+1"), Rule(4, 1, "X[5]*7"),
          Rule(5, 0, "X[1]/7")},
         3},
        // A cycle has no order: the passes stay.
        {"cycle", {Rule(2, 1, "X[3]+1"), Rule(3, 0, "X[2]/2")}, 3},
        // A rule reading its own target likewise.
        {"self", {Rule(2, 1, "X[2]/2+X[1]")}, 2},
    };
    for (const RuleCase& c : cases) {
        TMathematicalModel model;
        TChangeConditions conditions;
        conditions.AlgebraicRules = c.rules;
        TEvaluationContext context;
        TInterpretedModel interpreted(model, conditions, context);
        AllAtOnce reference(interpreted);
        const std::vector<double> start = {0.0, 2.7, 0.3, 0.9, 1.1, 0.6};

        TRunState run;
        run.N = static_cast<int>(start.size());
        run.Functions = &interpreted;
        std::vector<double> ordered = start;
        conditions.ApplyAlgebraicRulesTo(run, ordered, c.passes);

        run.Functions = &reference;
        std::vector<double> passed = start;
        conditions.ApplyAlgebraicRulesTo(run, passed, c.passes);
        EXPECT_EQ(reference.passes, c.passes) << c.name;

        for (size_t i = 0; i < start.size(); ++i)
            EXPECT_EQ(ordered[i], passed[i]) << c.name << " X[" << i << "]";
        if (std::string(c.name) == "chain") {
            EXPECT_EQ(ordered[2], 2 * ordered[3]);
            EXPECT_NEAR(ordered[4], std::log(2.7) + 0.1, 1e-14);
        }
    }
}

} // namespace
} // namespace kr
