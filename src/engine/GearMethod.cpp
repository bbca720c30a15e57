#include "engine/GearMethod.h"

#include "engine/ChangeConditions.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "results/CalculationData.h"

#include <chrono>
#include <cmath>
#include <ostream>

namespace kr {

namespace {

// Corrector coefficients A(1), A(3..6) and error constants c1..c3 per order.
struct OrderCoefficients {
    double a1, a3, a4, a5, a6, c1, c2, c3;
};

constexpr std::array<OrderCoefficients, 5> Coefficients = {{
    {-1.0, 0, 0, 0, 0, 1.0, 2.0, 3.0},
    {-2.0 / 3.0, -1.0 / 3.0, 0, 0, 0, 1.0, 4.5, 6.0},
    {-6.0 / 11.0, -6.0 / 11.0, -1.0 / 11.0, 0, 0, 0.5, 7.333, 9.167},
    {-12.0 / 25.0, -0.7, -0.2, -0.02, 0, 0.1667, 10.42, 12.5},
    {-60.0 / 137.0, -225.0 / 274.0, -85.0 / 274.0, -15.0 / 274.0, -1.0 / 274.0, 0.04133, 13.7,
     15.98},
}};

constexpr double JacobianIncrementFloor = 1.49e-8;

} // namespace

// The state as rate expressions see it: species in a compartment as concentrations.
void TGearMethod::ToConcentrations(std::vector<double>& y) const {
    if (!HasCompartments) return;
    const std::vector<double> sizes = y;
    for (int i = 1; i < N; ++i) {
        int c = CompartmentIndex[i];
        if (c > 0 && !IsAmount[i] && sizes[c] != 1.0) y[i] = sizes[i] / sizes[c];
    }
}

void TGearMethod::EvaluateDerivatives(const std::vector<double>& y, std::vector<double>& f) {
    StateValues = y;
    ToConcentrations(StateValues);
    ErrorPlace = {};
    Functions->Derivatives(StateValues, ParameterValues, RateValues, f, ErrorPlace);
    f[0] = 1.0;
}

// Step 9: finite-difference Jacobian, column by column.
void TGearMethod::ComputeJacobian() {
    std::vector<double>& y = Y[0];
    bool reuseBase = !Functions->UsesRandomNumbers();
    if (reuseBase) EvaluateDerivatives(y, f0_);
    for (int j = 0; j < N; ++j) {
        if (!reuseBase) EvaluateDerivatives(y, f0_);
        double saved = y[j];
        double delta = EPS * std::max(EPS, y[j]);
        // With a tight convergence criterion the increment of a small component would
        // drown in rounding; keep it above the square root of the machine precision.
        double floor = JacobianIncrementFloor * YMAX_[j];
        if (std::fabs(delta) < floor) delta = std::copysign(floor, delta);
        y[j] += delta;
        EvaluateDerivatives(y, f1_);
        y[j] = saved;
        for (int i = 0; i < N; ++i)
            J_[static_cast<size_t>(i) * N + j] = (f1_[i] - f0_[i]) / delta;
    }
    UpdatePattern();
}

// Columns of the non-zero Jacobian entries of each row.
void TGearMethod::UpdatePattern() {
    pattern_.resize(N);
    for (int i = 0; i < N; ++i) {
        pattern_[i].clear();
        const double* row = &J_[static_cast<size_t>(i) * N];
        for (int j = 0; j < N; ++j)
            if (row[j] != 0.0) pattern_[i].push_back(j);
    }
}

// Step 10: back to order 1 with a step estimated from the Jacobian and Y row 1.
bool TGearMethod::ResetToOrder1() {
    IWEVAL_ = 2;
    NQ = 1;
    L_ = 2;
    A_[1] = -1.0;
    IDOUB_ = 2;
    ENQ2_ = 0.5;
    ENQ3_ = 0.25;
    ENQ1_ = 1.0 / 6.0;
    for (int i = 0; i < N; ++i) {
        BND_[i] = EPS / 6.0;
        EDN_[i] = EPS * EPS;
        E_[i] = 4.0 * EPS * EPS;
        EUP_[i] = 9.0 * EPS * EPS;
    }
    // Y row 1 may already be scaled to a reduced step; the estimate is made for HOLD.
    double toHold = HOLD_ / hScaled_;
    double m = 1e19;
    for (int i = 0; i < N; ++i) {
        double s = 0.0;
        const double* row = &J_[static_cast<size_t>(i) * N];
        for (int j : pattern_[i])
            s += Y[1][j] * toHold * row[j];
        s = std::fabs(s);
        if (s >= 1e-21) m = std::min(m, EPS * YMAX_[i] / s);
    }
    double r = std::sqrt(1.9 * m / HOLD_);
    if (r * HOLD_ < HMIN) {
        Status = StatusNotConverged;
        return false;
    }
    if (r * HOLD_ > HMAX) r = HMAX / HOLD_;
    H = HOLD_ * r;
    double scale = H / hScaled_;
    for (int i = 0; i < N; ++i)
        Y[1][i] *= scale;
    hScaled_ = H;
    if (start_) {
        EvaluateDerivatives(Y[0], F_);
        for (int i = 0; i < N; ++i)
            Y[1][i] = H * F_[i];
    }
    return true;
}

// Step 10a: coefficients and error bounds of order NQ.
void TGearMethod::SetOrder() {
    const OrderCoefficients& c = Coefficients[NQ - 1];
    A_[1] = c.a1;
    A_[2] = -1.0;
    A_[3] = c.a3;
    A_[4] = c.a4;
    A_[5] = c.a5;
    A_[6] = c.a6;
    IDOUB_ = NQ + 1;
    ENQ2_ = 0.5 / NQ;
    ENQ3_ = 0.5 / (NQ + 1);
    ENQ1_ = 0.5 / (NQ + 2);
    L_ = NQ + 1;
    for (int i = 0; i < N; ++i) {
        EDN_[i] = (c.c1 * EPS) * (c.c1 * EPS);
        E_[i] = (c.c2 * EPS) * (c.c2 * EPS);
        EUP_[i] = (c.c3 * EPS) * (c.c3 * EPS);
    }
}

// Step 11: scale the Nordsieck rows to a new step size.
void TGearMethod::Rescale() {
    double r = H / hScaled_;
    double factor = 1.0;
    for (int j = 1; j < L_; ++j) {
        factor *= r;
        for (int i = 0; i < N; ++i)
            Y[j][i] *= factor;
    }
    hScaled_ = H;
}

void TGearMethod::RestoreFromSaved() {
    for (int j = 0; j < L_; ++j)
        Y[j] = saved_[j];
    hScaled_ = HOLD_;
}

// Step 4: Pascal-triangle prediction; clears the error accumulator.
void TGearMethod::Predict() {
    for (int j = 1; j <= L_ - 1; ++j)
        for (int i = j; i <= L_ - 1; ++i) {
            int m = L_ - 1 - i + j;
            std::vector<double>& lower = Y[m - 1];
            const std::vector<double>& upper = Y[m];
            for (int k = 0; k < N; ++k)
                lower[k] += upper[k];
        }
    std::fill(saved_[6].begin(), saved_[6].end(), 0.0);
}

// Step 8: solve P x = r with P = I + A(1) H J, refactorised when needed.
void TGearMethod::Solve(std::vector<double>& r) {
    if (IWEVAL_ == 1) ComputeJacobian();
    if (IWEVAL_ != 0) {
        solver_.FactoriseShifted(J_, pattern_, A_[1] * H, N);
        IWEVAL_ = 0;
    }
    solver_.Solve(r);
}

// Step 5: at most three Newton iterations of the corrector.
bool TGearMethod::Correct() {
    std::vector<double>& err = saved_[6];
    for (int iteration = 0; iteration < 3; ++iteration) {
        EvaluateDerivatives(Y[0], F_);
        for (int i = 0; i < N; ++i)
            delta_[i] = Y[1][i] - H * F_[i];
        Solve(delta_);
        bool converged = true;
        for (int i = 0; i < N; ++i) {
            Y[0][i] += A_[1] * delta_[i];
            Y[1][i] -= delta_[i];
            err[i] += delta_[i];
            if (std::fabs(delta_[i]) > BND_[i] * YMAX_[i]) converged = false;
        }
        if (converged) return true;
    }
    return false;
}

// Step 12: complete the higher Nordsieck rows and remember the error.
void TGearMethod::Accept() {
    const std::vector<double>& err = saved_[6];
    for (int j = 2; j <= L_ - 1; ++j)
        for (int i = 0; i < N; ++i)
            Y[j][i] += A_[j + 1] * err[i];
    saved_[8] = err;
    for (int i = 0; i < N; ++i)
        YMAX_[i] = std::max(YMAX_[i], Y[0][i]);
    start_ = false;
}

// Step 7, review: choose the order and step for which the error estimate allows the
// largest step. Returns true when the step is accepted or the run reached a steady
// state, false when the step must be recomputed with the new step and order.
bool TGearMethod::Review() {
    const std::vector<double>& err = saved_[6];
    const std::vector<double>& errOld = saved_[8];
    // Time advances by H every step; the steady-state measure looks at the variables only.
    double d = 0.0;
    for (int i = 1; i < N; ++i)
        d += std::fabs(saved_[1][i]);
    d /= H;
    if (d <= 1e-12) {
        Status = StatusSteadyState;
        return true;
    }
    double q = std::pow(H / HOLD_, L_);
    auto largest = [&](auto term) {
        double result = 0.0;
        for (int i = 0; i < N; ++i)
            result = std::max(result, term(i));
        return result;
    };
    double pr2 = 1.2 * largest([&](int i) {
                     double e = err[i] / YMAX_[i];
                     return std::pow(e * e / E_[i], ENQ3_);
                 });
    double pr1 = NQ == 1 ? 1e20 : 1.3 * largest([&](int i) {
                                      double e = Y[L_ - 1][i] / YMAX_[i];
                                      return std::pow(e * e / EDN_[i], ENQ2_);
                                  });
    double pr3 = NQ == 5 ? 1e20 : 1.4 * largest([&](int i) {
                                      double e = (err[i] - q * errOld[i]) / YMAX_[i];
                                      return std::pow(e * e / EUP_[i], ENQ1_);
                                  });
    enum { Lower, Same, Higher } choice = Lower;
    double pr = pr1;
    if (pr2 <= pr) {
        choice = Same;
        pr = pr2;
    }
    if (pr3 <= pr) {
        choice = Higher;
        pr = pr3;
    }
    if (pr < 1e-7) pr = 1.0;
    double r = 1.0 / pr;
    if (r <= 1.1) {
        IDOUB_ = 10;
        Accept();
        return true;
    }
    if (H * r > HMAX) r = HMAX / H;
    H *= r;
    IWEVAL_ = 2;
    RestoreFromSaved();
    if (choice == Lower) {
        NQ -= 1;
        SetOrder();
    } else if (choice == Same) {
        IDOUB_ = L_;
    } else {
        NQ = L_;
        L_ += 1;
        for (int i = 0; i < N; ++i)
            saved_[L_ - 1][i] = err[i] * A_[NQ] / NQ;
        Y[L_ - 1] = saved_[L_ - 1];
        SetOrder();
    }
    Rescale();
    return false;
}

// One accepted step of the Gear method.
void TGearMethod::GearStep() {
    Status = StatusRunning;
    HOLD_ = H;
    failures_ = 1;
    A_[2] = -1.0;
    bool save = true;
    if (start_) {
        IWEVAL_ = 1;
        H = H0;
        HOLD_ = H;
        hScaled_ = H;
        EvaluateDerivatives(Y[0], F_);
        for (int i = 0; i < N; ++i)
            Y[1][i] = H * F_[i];
        ComputeJacobian();
        if (!ResetToOrder1()) return;
    }
    for (;;) {
        if (save) {
            for (int j = 0; j < L_; ++j)
                saved_[j] = Y[j];
            HOLD_ = hScaled_;
        }
        save = false;
        Predict();
        if (!Correct()) {
            failures_ += 1;
            RestoreFromSaved();
            if (failures_ == 2) {
                IWEVAL_ = 1;
                if (start_) {
                    IWEVAL_ = 0;
                    start_ = false;
                }
                continue;
            }
            IWEVAL_ = 2;
            double reduced = H * 0.25;
            if (reduced > HMIN) {
                H = reduced;
                Rescale();
                if (failures_ <= 3 || NQ == 1) continue;
                ComputeJacobian();
            } else if (NQ == 1) {
                Status = StatusNotConverged;
                return;
            }
            if (!ResetToOrder1()) return;
            save = start_;
            continue;
        }
        if (failures_ >= 3) IDOUB_ = L_ + 1;
        IDOUB_ -= 1;
        IWEVAL_ = 0;
        if (IDOUB_ >= 0) {
            Accept();
            return;
        }
        if (Review()) return;
    }
}

void TGearMethod::RungeKuttaStep() {
    const double h = HMAX;
    const std::vector<double> y0 = Y[0];
    std::vector<double> k1(N), k2(N), k3(N), k4(N), y(N);
    EvaluateDerivatives(y0, k1);
    for (int i = 0; i < N; ++i)
        y[i] = y0[i] + h * k1[i] / 2.0;
    EvaluateDerivatives(y, k2);
    for (int i = 0; i < N; ++i)
        y[i] = y0[i] + h * k2[i] / 2.0;
    EvaluateDerivatives(y, k3);
    for (int i = 0; i < N; ++i)
        y[i] = y0[i] + h * k3[i];
    EvaluateDerivatives(y, k4);
    for (int i = 0; i < N; ++i)
        Y[0][i] = y0[i] + h * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]) / 6.0;
    Status = StatusRunning;
}

void TGearMethod::EulerStep() {
    EvaluateDerivatives(Y[0], F_);
    for (int i = 0; i < N; ++i)
        Y[0][i] += HMAX * F_[i];
    Status = StatusRunning;
}

void TGearMethod::Step() {
    if (Method == "Gear")
        GearStep();
    else if (Method == "Runge-Kutta")
        RungeKuttaStep();
    else
        EulerStep();
}

void TGearMethod::RestartIntegrator() {
    std::fill(YMAX_.begin(), YMAX_.end(), 1.0);
    for (auto& row : saved_)
        std::fill(row.begin(), row.end(), 0.0);
    std::fill(J_.begin(), J_.end(), 0.0);
    for (auto& row : pattern_)
        row.clear();
    start_ = true;
}

void TGearMethod::InitializeRun(TCalculationData& data, int run) {
    for (auto& row : Y)
        row.assign(N, 0.0);
    for (auto& row : saved_)
        row.assign(N, 0.0);
    F_.assign(N, 0.0);
    YMAX_.assign(N, 1.0);
    BND_.assign(N, 0.0);
    EDN_.assign(N, 0.0);
    E_.assign(N, 0.0);
    EUP_.assign(N, 0.0);
    delta_.assign(N, 0.0);
    f0_.assign(N, 0.0);
    f1_.assign(N, 0.0);
    J_.assign(static_cast<size_t>(N) * N, 0.0);
    pattern_.assign(N, {});
    StateValues.assign(N, 0.0);
    InitialValues.assign(N, 0.0);
    for (int c = 0; c < N; ++c)
        InitialValues[c] = data.GetCalcValue(run, c, 0);
    Y[0] = InitialValues;
    Functions->BeginRun(UseRandSeed, RandSeed);
    if (Conditions) Conditions->InitializeRun(*this, data, run);
    for (int c = 0; c < N; ++c)
        for (int row = 1; row < data.RowCount; ++row)
            data.SetCalcValue(run, c, MissingValue, row);
    if (H0 <= 1e-21) {
        H0 = 2e-5;
        HMAX = 4e-4;
        HMIN = 1e-41;
    }
    H = H0;
    hScaled_ = H;
    NQ = 1;
    L_ = 2;
    start_ = true;
    Status = StatusRunning;
    OutputColumn = 1;
    NextOutputTime = Y[0][0] + OutputInterval;
}

void TGearMethod::StoreRow(TCalculationData& data, int run, int column,
                           const std::vector<double>& y, bool convert) const {
    std::vector<double> values = y;
    if (convert) ToConcentrations(values);
    for (int c = 0; c < N; ++c)
        data.SetCalcValue(run, c, values[c], column);
}

void TGearMethod::RecordOutput(TCalculationData& data, int run) {
    if (OutputColumn < data.RowCount) StoreRow(data, run, OutputColumn, Y[0]);
    OutputColumn += 1;
    NextOutputTime += OutputInterval;
}

void TGearMethod::RecordOutputAsIs(TCalculationData& data, int run) {
    if (OutputColumn < data.RowCount) StoreRow(data, run, OutputColumn, Y[0], false);
    OutputColumn += 1;
    NextOutputTime += OutputInterval;
}

// Signals, perturbations, rules and events act on concentrations; the integrator
// goes on with amounts in the compartment sizes it had before the changes.
void TGearMethod::ApplyExternalChanges(TCalculationData& data, int run) {
    std::vector<double> copy;
    if (HasCompartments) {
        copy = Y[0];
        ToConcentrations(Y[0]);
    }
    Conditions->ApplyAfterStep(*this, data, run);
    if (HasCompartments)
        for (int i = 1; i < N; ++i) {
            int c = CompartmentIndex[i];
            if (c > 0 && !IsAmount[i] && copy[c] != 1.0) Y[0][i] *= copy[c];
        }
    RestartIntegrator();
}

// Records every output time passed by the last step at that exact time: the Gear
// method interpolates its Nordsieck array, the fixed-step methods interpolate linearly.
void TGearMethod::RecordExactOutputs(TCalculationData& data, int run,
                                     const std::vector<double>& before) {
    const double t1 = Y[0][0];
    const double t0 = before[0];
    std::vector<double> y(N);
    while (OutputColumn <= OutputPoints && NextOutputTime <= t1 * (1.0 + 1e-13)) {
        double target = OutputColumn * OutputInterval + data.GetCalcValue(run, 0, 0);
        if (Method == "Gear" && H > 0.0) {
            // Y rows hold h^j/j! y^(j) at t1; evaluate the polynomial at s = (t - t1)/h.
            double s = (target - t1) / hScaled_;
            for (int i = 0; i < N; ++i) {
                double value = 0.0;
                for (int j = L_ - 1; j >= 0; --j)
                    value = value * s + Y[j][i];
                y[i] = value;
            }
        } else {
            double w = t1 > t0 ? (target - t0) / (t1 - t0) : 1.0;
            for (int i = 0; i < N; ++i)
                y[i] = before[i] + w * (Y[0][i] - before[i]);
        }
        y[0] = target;
        ToConcentrations(y);
        if (Conditions) Conditions->ApplyAlgebraicRulesTo(*this, y);
        StoreRow(data, run, OutputColumn, y, false);
        OutputColumn += 1;
        NextOutputTime += OutputInterval;
    }
}

// A run that reached a steady state goes on: the state stays, time advances to the
// next output time (at most one maximal step at a time) so that signals, rules and
// events still act and every output row is written.
void TGearMethod::LeaveSteadyState() {
    double t = Y[0][0];
    double next = t + HMAX;
    if (NextOutputTime > t && NextOutputTime < next) next = NextOutputTime;
    Y[0][0] = next;
    Status = StatusRunning;
    RestartIntegrator();
}

// The integrator works with amounts: species in a compartment start as
// concentration times the compartment's initial size.
void TGearMethod::ConvertInitialConcentrations() {
    if (!HasCompartments) return;
    for (int i = 1; i < N; ++i) {
        int c = CompartmentIndex[i];
        if (c > 0 && !IsAmount[i] && InitialValues[c] != 1.0) Y[0][i] *= InitialValues[c];
    }
}

// The check model's enzyme total E + ES + EP stays 10 while the integration is sound.
bool TGearMethod::CheckModelHolds() {
    if (std::fabs(Y[0][N - 5] + Y[0][N - 4] + Y[0][N - 3] - 10.0) < 1e-10) return true;
    ErrorCode = CheckModelFailure;
    ++CheckModelFailures;
    return false;
}

int TGearMethod::RunIntegration(TCalculationData& data, int run) {
    ErrorCode = 10;
    ErrorPlace = {};
    const auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    };
    InitializeRun(data, run);
    ConvertInitialConcentrations();
    const bool external = Conditions && Conditions->HasExternalChanges();
    std::vector<double> before;
    try {
        while (EndTime + OutputInterval >= NextOutputTime && OutputColumn <= OutputPoints) {
            if (Conditions && Conditions->HasSwitches()) Conditions->UpdateSwitchFactors(*this);
            if (ExactOutputTimes) before = Y[0];
            Step();
            for (double& v : Y[0])
                if (v != 0.0 && std::fabs(v) < TinyValue) v = 0.0;
            if (TimeBudget && elapsed() > 100.0 * *TimeBudget) {
                ++TimeOuts;
                return 1;
            }
            if (!CheckModelHolds()) return 1;
            if (Status == StatusSteadyState)
                LeaveSteadyState();
            else if (Status != StatusRunning)
                return 1;
            if (ExactOutputTimes) RecordExactOutputs(data, run, before);
            if (external) ApplyExternalChanges(data, run);
            if (!ExactOutputTimes && Time() >= NextOutputTime) RecordOutput(data, run);
            if (Progress)
                Progress(static_cast<int>(
                    std::lround(NextOutputTime / (EndTime + OutputInterval) * 100.0)));
        }
    } catch (const NumericError& e) {
        ErrorCode = e.errorCode();
        return 1;
    } catch (const Error&) {
        return 2;
    }
    if (TimeBudget) *TimeBudget = std::max(50.0, std::min(*TimeBudget, elapsed()));
    return 0;
}

int TGearMethod::RunInteractive(TCalculationData& data, int run) {
    ErrorCode = 10;
    ErrorPlace = {};
    InitializeRun(data, run);
    ConvertInitialConcentrations();
    try {
        for (;;) {
            if (Conditions && Conditions->HasSwitches()) Conditions->UpdateSwitchFactors(*this);
            Step();
            for (double& v : Y[0])
                if (v != 0.0 && std::fabs(v) < TinyValue) v = 0.0;
            if (!CheckModelHolds()) return 1;
            if (Status == StatusSteadyState)
                LeaveSteadyState();
            else if (Status != StatusRunning)
                return 1;
            if (Conditions && Conditions->HasExternalChanges()) ApplyExternalChanges(data, run);
            RestartIntegrator();
            if (Time() >= NextOutputTime) {
                if (WaitForTick) WaitForTick();
                std::vector<double> state = Y[0];
                ToConcentrations(state);
                if (Output) Output(state);
                NextOutputTime += OutputInterval;
                OutputColumn += 1;
            }
        }
    } catch (const NumericError& e) {
        ErrorCode = e.errorCode();
        return 1;
    } catch (const Error&) {
        return 2;
    }
}

void TGearMethod::RecordOutputToFile(std::ostream& out) {
    std::vector<double> state = Y[0];
    ToConcentrations(state);
    for (int i = 0; i < N; ++i)
        out << (i ? "," : "") << FormatGeneral(state[i]);
    out << "\n";
    OutputColumn += 1;
    NextOutputTime += OutputInterval;
}

} // namespace kr
