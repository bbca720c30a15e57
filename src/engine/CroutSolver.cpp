#include "engine/CroutSolver.h"

#include "platform/Errors.h"

#include <cmath>

namespace kr {

namespace {

[[noreturn]] void ZeroPivot() {
    throw NumericError(NumericFault::ZeroDivide, "Floating point division by zero");
}

} // namespace

void TCroutSolver::Factorise(std::vector<double> matrix, int n) {
    n_ = n;
    lu_ = std::move(matrix);
    rowScale_.assign(n, 1.0);
    columnScale_.assign(n, 1.0);
    auto at = [&](int i, int j) -> double& { return lu_[static_cast<size_t>(i) * n + j]; };

    // Divide every row by its largest magnitude, then every column likewise.
    for (int i = 0; i < n; ++i) {
        double largest = 0.0;
        for (int j = 0; j < n; ++j)
            largest = std::max(largest, std::fabs(at(i, j)));
        if (largest == 0.0) ZeroPivot();
        rowScale_[i] = largest;
        for (int j = 0; j < n; ++j)
            at(i, j) /= largest;
    }
    for (int j = 0; j < n; ++j) {
        double largest = 0.0;
        for (int i = 0; i < n; ++i)
            largest = std::max(largest, std::fabs(at(i, j)));
        if (largest == 0.0) ZeroPivot();
        columnScale_[j] = largest;
        for (int i = 0; i < n; ++i)
            at(i, j) /= largest;
    }

    // Crout: column k of L, then row k of U (unit diagonal). The inner sums are
    // accumulated right-looking: after step k every later entry has had the term of
    // step k subtracted, in the same order as the textbook form, so the results are
    // the same; terms with a zero factor are skipped, which makes the sparse
    // matrices of large reaction networks cheap to factorise.
    std::vector<int> rows, columns;
    for (int k = 0; k < n; ++k) {
        double pivot = at(k, k);
        if (pivot == 0.0)
            ZeroPivot();
        columns.clear();
        for (int j = k + 1; j < n; ++j)
            if (at(k, j) != 0.0) {
                at(k, j) /= pivot;
                columns.push_back(j);
            }
        rows.clear();
        for (int i = k + 1; i < n; ++i)
            if (at(i, k) != 0.0)
                rows.push_back(i);
        for (int i : rows) {
            const double l = at(i, k);
            double* row = &lu_[static_cast<size_t>(i) * n];
            const double* u = &lu_[static_cast<size_t>(k) * n];
            for (int j : columns)
                row[j] -= l * u[j];
        }
    }
}

void TCroutSolver::Solve(std::vector<double>& b) const {
    const int n = n_;
    auto at = [&](int i, int j) { return lu_[static_cast<size_t>(i) * n + j]; };
    for (int i = 0; i < n; ++i)
        b[i] /= rowScale_[i];
    // Forward substitution with L (diagonal included).
    for (int i = 0; i < n; ++i) {
        double sum = b[i];
        for (int p = 0; p < i; ++p)
            sum -= at(i, p) * b[p];
        b[i] = sum / at(i, i);
    }
    // Back substitution with U (unit diagonal).
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int p = i + 1; p < n; ++p)
            sum -= at(i, p) * b[p];
        b[i] = sum;
    }
    for (int i = 0; i < n; ++i)
        b[i] /= columnScale_[i];
}

} // namespace kr
