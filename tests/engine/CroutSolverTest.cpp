#include "engine/CroutSolver.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kr {
namespace {

TEST(CroutSolverTest, SolvesSparseSystemsWithFillIn) {
    // Arrow-shaped matrix: eliminating the dense first row and column fills everything.
    const int n = 6;
    std::vector<double> a(n * n, 0.0);
    for (int i = 0; i < n; ++i) {
        a[i * n + i] = 4.0 + i;
        a[i] = 1.0 + 0.1 * i;
        a[i * n] = 0.5 - 0.05 * i;
    }
    a[0] = 10.0;
    std::vector<double> x = {1, -2, 3, 0.5, -1, 2}, b(n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            b[i] += a[i * n + j] * x[j];
    TCroutSolver solver;
    solver.Factorise(a, n);
    solver.Solve(b);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(b[i], x[i], 1e-13) << i;

    // The shifted form I + f * J gives the same matrix.
    std::vector<double> j(a);
    std::vector<std::vector<int>> pattern(n);
    for (int r = 0; r < n; ++r) {
        j[r * n + r] -= 1.0;
        for (int c = 0; c < n; ++c)
            if (j[r * n + c] != 0.0) pattern[r].push_back(c);
    }
    std::vector<double> b2(n, 0.0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            b2[r] += a[r * n + c] * x[c];
    solver.FactoriseShifted(j, pattern, 1.0, n);
    solver.Solve(b2);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(b2[i], x[i], 1e-13) << i;
}

TEST(CroutSolverTest, ZeroPivotRaisesDivisionByZero) {
    const std::vector<std::vector<double>> singular = {
        {0, 1, 1, 0}, // zero first pivot (no pivoting)
        {1, 1, 1, 1}, // rank one
        {1, 0, 0, 0}, // a zero column
    };
    for (const auto& m : singular) {
        TCroutSolver solver;
        try {
            solver.Factorise(m, 2);
            ADD_FAILURE() << "no error";
        } catch (const NumericError& e) {
            EXPECT_EQ(e.fault(), NumericFault::ZeroDivide);
        }
    }
}

} // namespace
} // namespace kr

namespace kr {
namespace {

// Refactorising with a known structure (only the numbers again) gives the same solution
// bit for bit as planning the fill-in anew, also when entries of the pattern are 0 once.
TEST(CroutSolverTest, KnownStructureGivesTheSameSolution) {
    const int n = 6;
    std::vector<std::vector<int>> pattern = {{0, 3}, {1, 4, 5}, {0, 2}, {1, 3}, {2, 4}, {0, 5}};
    auto matrix = [&](double shift) {
        std::vector<double> j(n * n, 0.0);
        for (int r = 0; r < n; ++r)
            for (int c : pattern[r])
                j[r * n + c] = (r == 4 && c == 2) ? 0.0 : 0.5 + 0.1 * r - 0.07 * c + shift;
        return j;
    };
    for (double shift : {0.0, 0.3, -0.2}) {
        std::vector<double> j = matrix(shift);
        std::vector<double> fresh(n), known(n);
        for (int i = 0; i < n; ++i)
            fresh[i] = known[i] = 1.0 + i;
        TCroutSolver planned, reused;
        planned.FactoriseShifted(j, pattern, -0.7, n);
        planned.Solve(fresh);
        reused.FactoriseShifted(matrix(0.9), pattern, -0.3, n, 5);
        reused.FactoriseShifted(j, pattern, -0.7, n, 5);
        reused.Solve(known);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(known[i], fresh[i]) << "shift " << shift << " row " << i;
    }
}

} // namespace
} // namespace kr

namespace kr {
namespace {

// An arrow whose dense row and column come first fills the whole matrix in the natural
// order; eliminated last, they fill nothing. The reordered factors stay small and solve
// the system as accurately.
TEST(CroutSolverTest, KnownStructureIsEliminatedInAnOrderThatAvoidsFillIn) {
    const int n = 40;
    std::vector<double> j(n * n, 0.0);
    std::vector<std::vector<int>> pattern(n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (r == 0 || c == 0 || r == c) {
                j[r * n + c] = r == c ? 3.0 + 0.1 * r : 0.2 + 0.01 * (r + c);
                pattern[r].push_back(c);
            }
    const double factor = -0.5;
    std::vector<double> x(n), b(n, 0.0);
    for (int i = 0; i < n; ++i)
        x[i] = 1.0 + 0.25 * i * (i % 2 ? -1 : 1);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            b[r] += ((r == c ? 1.0 : 0.0) + factor * j[r * n + c]) * x[c];

    TCroutSolver natural, planned;
    std::vector<double> fresh = b, known = b;
    natural.FactoriseShifted(j, pattern, factor, n);
    natural.Solve(fresh);
    EXPECT_FALSE(natural.Reordered());
    EXPECT_EQ(natural.FactorEntries(), static_cast<size_t>(n * n));
    planned.FactoriseShifted(j, pattern, factor, n, 1);
    planned.Solve(known);
    EXPECT_TRUE(planned.Reordered());
    EXPECT_LE(planned.FactorEntries(), static_cast<size_t>(3 * n));
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(fresh[i], x[i], 1e-12) << i;
        EXPECT_NEAR(known[i], x[i], 1e-12) << i;
    }
}

} // namespace
} // namespace kr
