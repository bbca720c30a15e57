#include "analyses/LeastSquares.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kr {

namespace {

double HalfSquares(const std::vector<double>& r) {
    double sum = 0.0;
    for (double v : r)
        sum += v * v;
    return 0.5 * sum;
}

// Solves the symmetric positive definite system M d = b (n x n, row-major) by Cholesky's
// factorization in place; false when M is not positive definite.
bool SolveCholesky(std::vector<double>& m, std::vector<double>& b, size_t n) {
    for (size_t j = 0; j < n; ++j) {
        double d = m[j * n + j];
        for (size_t k = 0; k < j; ++k)
            d -= m[j * n + k] * m[j * n + k];
        if (!(d > 0.0) || !std::isfinite(d)) return false;
        d = std::sqrt(d);
        m[j * n + j] = d;
        for (size_t i = j + 1; i < n; ++i) {
            double v = m[i * n + j];
            for (size_t k = 0; k < j; ++k)
                v -= m[i * n + k] * m[j * n + k];
            m[i * n + j] = v / d;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        double v = b[i];
        for (size_t k = 0; k < i; ++k)
            v -= m[i * n + k] * b[k];
        b[i] = v / m[i * n + i];
    }
    for (size_t i = n; i-- > 0;) {
        double v = b[i];
        for (size_t k = i + 1; k < n; ++k)
            v -= m[k * n + i] * b[k];
        b[i] = v / m[i * n + i];
    }
    return true;
}

} // namespace

TLeastSquaresResult MinimizeLeastSquares(const TResidualFunction& residuals, std::vector<double> x,
                                         const TLeastSquaresRules& rules,
                                         const std::atomic<bool>* abort) {
    TLeastSquaresResult result;
    const size_t n = x.size();
    auto lower = [&](size_t k) {
        return k < rules.Lower.size() ? rules.Lower[k] : -std::numeric_limits<double>::infinity();
    };
    auto upper = [&](size_t k) {
        return k < rules.Upper.size() ? rules.Upper[k] : std::numeric_limits<double>::infinity();
    };
    for (size_t k = 0; k < n; ++k)
        x[k] = std::clamp(x[k], lower(k), upper(k));
    auto aborted = [&] { return abort && abort->load(); };
    auto evaluate = [&](const std::vector<double>& point, std::vector<double>& r) {
        ++result.Evaluations;
        bool ok = !aborted() && residuals(point, r);
        for (size_t i = 0; ok && i < r.size(); ++i)
            ok = std::isfinite(r[i]);
        if (!ok) ++result.Failures;
        return ok;
    };

    std::vector<double> r;
    result.X = x;
    if (!evaluate(x, r)) {
        result.Stop = aborted() ? "stopped" : "the start point cannot be evaluated";
        return result;
    }
    result.Ok = true;
    double cost = HalfSquares(r);
    const size_t m = r.size();

    std::vector<double> jacobian(m * n), column(m), gradient(n), normal(n * n), scale(n, 0.0);
    std::vector<double> trial(n), trialResiduals, system, step;
    std::vector<size_t> free;
    std::vector<bool> known(n);
    double damping = -1.0, growth = 2.0, radius = rules.Radius;
    auto width = [&](size_t k) {
        const double w = upper(k) - lower(k);
        return std::isfinite(w) && w > 0.0 ? w : 1.0;
    };
    int rejected = 0;
    while (result.Stop.empty()) {
        if (result.Iterations >= rules.Iterations) {
            result.Stop = "iterations";
            break;
        }
        ++result.Iterations;
        // The Jacobian by forward differences, stepping back where the box ends; a
        // coordinate whose neighbours cannot be evaluated either way stays put.
        for (size_t k = 0; k < n; ++k) {
            const double typical = k < rules.Typical.size() ? rules.Typical[k] : 1.0;
            const double h = rules.DifferenceStep * std::max(std::fabs(x[k]), typical);
            std::vector<double> point = x;
            double sign = x[k] + h <= upper(k) || x[k] - lower(k) < upper(k) - x[k] ? 1.0 : -1.0;
            known[k] = false;
            for (int side = 0; side < 2 && !known[k]; ++side, sign = -sign) {
                point[k] = x[k] + sign * h;
                if (point[k] < lower(k) || point[k] > upper(k)) continue;
                const double delta = point[k] - x[k];
                if (evaluate(point, column)) {
                    for (size_t i = 0; i < m; ++i)
                        jacobian[i * n + k] = (column[i] - r[i]) / delta;
                    known[k] = true;
                }
            }
            if (aborted()) break;
            if (!known[k])
                for (size_t i = 0; i < m; ++i)
                    jacobian[i * n + k] = 0.0;
        }
        if (aborted()) {
            result.Stop = "stopped";
            break;
        }
        // The gradient J'r and the Gauss-Newton matrix J'J.
        for (size_t a = 0; a < n; ++a) {
            double g = 0.0;
            for (size_t i = 0; i < m; ++i)
                g += jacobian[i * n + a] * r[i];
            gradient[a] = g;
            for (size_t b = 0; b <= a; ++b) {
                double s = 0.0;
                for (size_t i = 0; i < m; ++i)
                    s += jacobian[i * n + a] * jacobian[i * n + b];
                normal[a * n + b] = normal[b * n + a] = s;
            }
            // Marquardt's scaling: the curvature of each coordinate here (not the largest
            // one seen, which would hold still a coordinate whose residuals were once large,
            // as a noise parameter far too small at the start).
            scale[a] = normal[a * n + a];
        }
        // The coordinates that can move: not held at a bound by a gradient pointing out.
        free.clear();
        double largestScale = 0.0, largestGradient = 0.0;
        for (size_t k = 0; k < n; ++k) {
            if (!known[k]) continue;
            if (x[k] <= lower(k) && gradient[k] > 0.0) continue;
            if (x[k] >= upper(k) && gradient[k] < 0.0) continue;
            free.push_back(k);
            largestScale = std::max(largestScale, scale[k]);
            largestGradient = std::max(largestGradient, std::fabs(gradient[k]));
        }
        if (free.empty() || largestGradient == 0.0) {
            result.Stop = "gradient";
            break;
        }
        const size_t f = free.size();
        if (damping < 0.0) damping = 1e-3;
        // Trial steps until one gains as its model predicts.
        // The damped step on the free coordinates; one that would leave the box stops on
        // its face, and the others are solved again with it held there, until the step
        // stays inside.
        auto solveStep = [&](double used) {
            trial = x;
            std::vector<size_t> moving = free;
            for (size_t round = 0; round <= f && !moving.empty(); ++round) {
                const size_t v = moving.size();
                system.assign(v * v, 0.0);
                step.assign(v, 0.0);
                for (size_t a = 0; a < v; ++a) {
                    const size_t k = moving[a];
                    for (size_t b = 0; b < v; ++b)
                        system[a * v + b] = normal[k * n + moving[b]];
                    system[a * v + a] += used * std::max(scale[k], 1e-12 * largestScale);
                    double held = 0.0; // the pull of the coordinates held on a face
                    for (size_t b = 0; b < n; ++b)
                        held += normal[k * n + b] * (trial[b] - x[b]);
                    step[a] = -gradient[k] - held;
                }
                if (!SolveCholesky(system, step, v)) return false;
                std::vector<size_t> inside;
                for (size_t a = 0; a < v; ++a) {
                    const size_t k = moving[a];
                    const double to = x[k] + step[a];
                    if (to < lower(k) || to > upper(k))
                        trial[k] = std::clamp(to, lower(k), upper(k));
                    else
                        inside.push_back(k);
                }
                if (inside.size() == v) {
                    for (size_t a = 0; a < v; ++a)
                        trial[moving[a]] = x[moving[a]] + step[a];
                    break;
                }
                moving.swap(inside);
            }
            return true;
        };
        // The length of the trial step: its largest coordinate as a part of the box.
        auto stepLength = [&] {
            double length = 0.0;
            for (size_t k = 0; k < n; ++k)
                length = std::max(length, std::fabs(trial[k] - x[k]) / width(k));
            return length;
        };
        // Trial steps until one gains as its model predicts.
        for (;;) {
            // A step longer than the trust region is damped more until it fits: far from a
            // minimum the Gauss-Newton step can leap over decades into a region where the
            // model's outputs no longer depend on the parameters.
            double used = damping;
            bool solved = solveStep(used);
            for (int fit = 0; solved && stepLength() > radius && fit < 60; ++fit) {
                used = std::max(4.0 * used, 1e-6);
                solved = solveStep(used);
            }
            bool accepted = false;
            double length = 0.0;
            if (solved) {
                length = stepLength();
                double stepNorm = 0.0, xNorm = 0.0, predicted = 0.0;
                for (size_t a = 0; a < n; ++a) {
                    const double sa = trial[a] - x[a];
                    stepNorm += sa * sa;
                    xNorm += x[a] * x[a];
                    double quadratic = 0.0;
                    for (size_t b = 0; b < n; ++b)
                        quadratic += normal[a * n + b] * (trial[b] - x[b]);
                    predicted -= sa * (gradient[a] + 0.5 * quadratic);
                }
                if (std::sqrt(stepNorm) <=
                    rules.StepTolerance * (rules.StepTolerance + std::sqrt(xNorm))) {
                    result.Stop = "step";
                    break;
                }
                if (predicted > 0.0 && evaluate(trial, trialResiduals)) {
                    const double trialCost = HalfSquares(trialResiduals);
                    const double gain = cost - trialCost;
                    const double ratio = gain / predicted;
                    if (ratio > 1e-4) {
                        accepted = true;
                        x = trial;
                        r.swap(trialResiduals);
                        cost = trialCost;
                        rejected = 0;
                        damping *= std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * ratio - 1.0, 3));
                        growth = 2.0;
                        if (ratio > 0.75)
                            radius = std::min(1.0, std::max(radius, 2.0 * length));
                        else if (ratio < 0.25)
                            radius = std::min(radius, 0.5 * length);
                        const double limit = rules.Tolerance * (1.0 + std::fabs(cost));
                        if (gain <= limit && predicted <= limit) result.Stop = "decrease";
                    }
                }
            }
            if (aborted()) {
                result.Stop = "stopped";
                break;
            }
            if (accepted) break;
            damping *= growth;
            growth *= 2.0;
            if (length > 0.0) radius = std::min(radius, 0.5 * length);
            if (++rejected >= rules.Rejections || !std::isfinite(damping)) {
                result.Stop = "no decrease";
                break;
            }
        }
    }
    result.X = x;
    result.Cost = cost;
    return result;
}

} // namespace kr
