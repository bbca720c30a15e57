#pragma once

#include "engine/CroutSolver.h"
#include "engine/IntegrationMethod.h"

#include <array>
#include <vector>

namespace kr {

// The Gear method: variable-step, variable-order (1 to 5) backward differentiation
// in Nordsieck form with a Newton corrector and a finite-difference Jacobian.
class TGearIntegrator : public TIntegrationMethod {
public:
    TGearIntegrator(const TIntegratorSettings& settings, TRightHandSide& rhs, int n);

    bool ControlsLocalError() const override { return true; }

    // Error weights. Without a floor (literal stepping) the weights restart at 1 and
    // follow the largest signed value; with one, each weight is the larger of the
    // floor and the largest magnitude seen. Excluded components (values the run sets
    // itself, such as rule targets) take no part in the error control.
    // `increment` is the smallest magnitude a Jacobian increment is taken relative to
    // (0: the increment of literal stepping).
    void SetErrorScale(std::vector<double> floor, std::vector<double> increment,
                       std::vector<bool> excluded) override;

    // Which rows each column of the Jacobian can reach (its structure). Columns that
    // reach disjoint rows are then differenced together in one evaluation. Empty: every
    // column on its own.
    void SetStructure(const std::vector<std::vector<int>>& rowsOfColumn) override;
    // A constant component keeps its value and zero higher rows in every step (its
    // derivative is 0), so the prediction, the corrector's updates, the error tests, the
    // completion of a step, rescaling and interpolation leave it out.
    void SetConstantComponents(std::vector<bool> constant) override;

    void Restart(const std::vector<double>& state) override;
    void Step(std::vector<double>& state, double maxStep) override;
    void Interpolate(double t, std::vector<double>& y) const override;
    double StepSize() const override { return H; }
    double RestartCost() const override;

    int Order() const { return NQ; }

    // Work done since the method was made.
    struct Counts {
        long long steps = 0, evaluations = 0, jacobians = 0, factorisations = 0,
                  correctorFailures = 0, errorTestFailures = 0, restarts = 0,
                  steadyStates = 0;  // restarts from a given state; reviews that found rest
        long long factorEntries = 0; // entries of the last factorisation
        bool reordered = false;      // whether it eliminated in another than the natural order
    };
    const Counts& Work() const { return counts_; }

private:
    void Evaluate(const std::vector<double>& y, std::vector<double>& f) {
        ++counts_.evaluations;
        rhs_.Evaluate(y, f);
    }
    void ComputeJacobian();
    void ComputeGroupedJacobian();
    double Increment(int j) const;
    void UpdatePattern();
    bool ResetToOrder1();
    void SetOrder();
    void Rescale();
    void Predict();
    bool Correct();
    void Solve(std::vector<double>& r);
    bool Review();
    void ApplyOrderChange();
    bool ErrorTestPassed();
    void Accept();
    void RestoreFromSaved();
    void ResetWeights();
    void FindActive();
    double Weight(int i) const { return YMAX_[i]; }

    TIntegratorSettings settings_;
    TRightHandSide& rhs_;
    const int N;
    double EPS, HMIN;
    double hLimit_ = 0.0; // largest step allowed in the current call

    // Nordsieck array: row j holds h^j/j! times the j-th derivative.
    std::array<std::vector<double>, 7> Y;
    double H = 0.0;
    int NQ = 1;
    std::array<std::vector<double>, 9> saved_;
    std::vector<double> F_, YMAX_, BND_, EDN_, E_, EUP_, J_, delta_, f0_, f1_, bases_;
    std::vector<double> floor_, increment_;
    std::vector<char> excluded_; // bytes: read in the corrector's loop
    std::vector<char> constant_; // components whose derivative is always 0
    std::vector<int> active_;    // the others, and constant ones whose value is -0 or not finite
    bool scaled_ = false;
    std::vector<std::vector<int>> pattern_;               // non-zero columns of each Jacobian row
    std::vector<std::vector<int>> rowsOfColumn_, groups_; // structure and column groups
    long long patternVersion_ = 0;
    TCroutSolver solver_;
    std::array<double, 7> A_{};
    int L_ = 2, IDOUB_ = 2, IWEVAL_ = 1, failures_ = 1, errorFailures_ = 0;
    double ENQ1_ = 0, ENQ2_ = 0, ENQ3_ = 0, HOLD_ = 0;
    bool start_ = true;
    bool constantPredictor_ = false; // the corrector starts from the last state
    double hScaled_ = 0.0;           // step size the Nordsieck rows are currently scaled to
    Counts counts_;
    // The order change (-1, 0, +1) and step ratio a review chose for the next step.
    struct {
        bool pending = false;
        int orderChange = 0;
        double ratio = 1.0;
    } review_;
    double rate_ = 0.7; // estimated contraction of the corrector iteration
};

} // namespace kr
