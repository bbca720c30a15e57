#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kr {

// What a method's last step left: the run goes on; the corrector failed at the minimal
// step ("UNCONVEG"); the derivatives vanished, a steady state ("UNCHANGE"). A method
// whose weights follow the model completes a step at rest like any other, so that the
// run may step on from it.
enum class TStepStatus { Running, NotConverged, SteadyState };
// Short names of the statuses, as the methods set them.
inline constexpr TStepStatus StatusRunning = TStepStatus::Running;
inline constexpr TStepStatus StatusNotConverged = TStepStatus::NotConverged;
inline constexpr TStepStatus StatusSteadyState = TStepStatus::SteadyState;
// The status as the integrator's trace names it: "STILLCLR", "UNCONVEG", "UNCHANGE".
const char* StepStatusName(TStepStatus status);

enum class TIntegrationMethodKind { Gear, RungeKutta, Euler };

// How a run treats signals, switches, perturbations, rules and events.
//  Located: rules and smooth signals are part of every right-hand-side evaluation,
//  discontinuities are found within the step and the method restarts only there,
//  outputs are interpolated at their exact times.
//  Literal: every change is applied after each step, followed by a restart; outputs
//  hold the end of the step that reached them (reproduces results stored earlier).
enum class TSteppingKind { Located, Literal };

// "Gear", "Runge-Kutta", "Euler" (any letter case); raises Error naming the text otherwise.
TIntegrationMethodKind ParseIntegrationMethod(const std::string& text);
const char* IntegrationMethodName(TIntegrationMethodKind method);
// "located", "literal" (any letter case); raises Error otherwise.
TSteppingKind ParseStepping(const std::string& text);
const char* SteppingName(TSteppingKind stepping);

// The step and tolerance settings of one run, checked once when they are made.
struct TIntegratorSettings {
    TIntegrationMethodKind Method = TIntegrationMethodKind::Gear;
    TSteppingKind Stepping = TSteppingKind::Located;
    double H0 = 1e-6, HMIN = 1e-12, HMAX = 0.1, EPS = 0.1;

    // Raises Error with a message naming the value that no run can use: a maximal step
    // that is not a positive number or that would take more than 1e10 steps to reach
    // `endTime`, a convergence criterion outside (0, 1].
    void Check(double endTime) const;
};

// The right-hand side the methods integrate: f(y) for a state y (time at index 0).
class TRightHandSide {
public:
    virtual ~TRightHandSide() = default;
    virtual void Evaluate(const std::vector<double>& y, std::vector<double>& f) = 0;
    // True when evaluations draw random numbers (two calls on one state then differ).
    virtual bool Random() const = 0;
};

// One integration method: advances a state by one step and interpolates within the
// last step. The run loop owns the state; after a change from outside the method,
// `Restart` makes the next step start afresh from the given state.
class TIntegrationMethod {
public:
    virtual ~TIntegrationMethod() = default;

    // The next step starts from `state` as if at the beginning of a run.
    virtual void Restart(const std::vector<double>& state) = 0;
    // Advances `state` by one step of at most `maxStep` (> 0); sets Status.
    virtual void Step(std::vector<double>& state, double maxStep) = 0;
    // The solution at time t within the last step (t between its start and end).
    virtual void Interpolate(double t, std::vector<double>& y) const = 0;
    // The step size the method holds now.
    virtual double StepSize() const = 0;
    // The work of a restart beyond the steps it takes, in steps at rest at the largest
    // step size (one evaluation of the right-hand side each): what a run weighs against
    // the steps a jump over a state at rest saves.
    virtual double RestartCost() const { return 0.0; }

    // Methods that control the local error weigh it by a scale of each component and
    // difference a Jacobian; the run tells them the model's scale and structure. The
    // others take no part (the defaults).
    virtual bool ControlsLocalError() const { return false; }
    // `floor`: the smallest error weight of each component; `increment`: the smallest
    // magnitude a Jacobian increment is taken relative to; `excluded`: components the run
    // sets itself, outside the error control.
    virtual void SetErrorScale(std::vector<double> /*floor*/, std::vector<double> /*increment*/,
                               std::vector<bool> /*excluded*/) {}
    // Which rows each column of the Jacobian can reach; empty: every row.
    virtual void SetStructure(const std::vector<std::vector<int>>& /*rowsOfColumn*/) {}
    // Components whose derivative is 0 whatever the state (parameters, values the run sets
    // itself): a method may leave them out of the work it does component by component.
    virtual void SetConstantComponents(std::vector<bool> /*constant*/) {}

    TStepStatus Status = TStepStatus::Running;
};

std::unique_ptr<TIntegrationMethod> MakeIntegrationMethod(const TIntegratorSettings& settings,
                                                          TRightHandSide& rhs, int n);

} // namespace kr
