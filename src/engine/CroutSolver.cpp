#include "engine/CroutSolver.h"

#include "platform/Errors.h"

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

[[noreturn]] void ZeroPivot() {
    throw NumericError(NumericFault::ZeroDivide, "Floating point division by zero");
}

} // namespace

// Clears the entries of the previous factorisation only, not the whole matrix.
void TCroutSolver::Reset(int n) {
    if (n != n_) {
        n_ = n;
        lu_.assign(static_cast<size_t>(n) * n, 0.0);
        present_.assign(static_cast<size_t>(n) * n, 0);
        rows_.assign(n, {});
        columns_.assign(n, {});
    } else {
        for (int i = 0; i < n; ++i) {
            for (int j : rows_[i]) {
                At(i, j) = 0.0;
                present_[static_cast<size_t>(i) * n + j] = 0;
            }
            rows_[i].clear();
            columns_[i].clear();
        }
    }
}

void TCroutSolver::Touch(int i, int j) {
    char& present = present_[static_cast<size_t>(i) * n_ + j];
    if (!present) {
        present = 1;
        rows_[i].push_back(j);
        columns_[j].push_back(i);
    }
}

namespace {

// A minimum-degree order of the symmetric structure of the pattern: each step eliminates
// the vertex with the fewest neighbours left (the lowest index among equals) and joins its
// neighbours to each other, as the elimination fills them in.
std::vector<int> MinimumDegreeOrder(const std::vector<std::vector<int>>& pattern, int n) {
    std::vector<std::vector<int>> adjacent(n);
    for (int i = 0; i < n; ++i)
        for (int j : pattern[i])
            if (j != i) {
                adjacent[i].push_back(j);
                adjacent[j].push_back(i);
            }
    for (auto& list : adjacent) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    std::vector<char> eliminated(n, 0);
    std::vector<int> order, mark(n, -1), joined;
    order.reserve(n);
    for (int step = 0; step < n; ++step) {
        int v = -1;
        for (int i = 0; i < n; ++i)
            if (!eliminated[i] && (v < 0 || adjacent[i].size() < adjacent[v].size())) v = i;
        eliminated[v] = 1;
        order.push_back(v);
        const std::vector<int> neighbours = std::move(adjacent[v]);
        adjacent[v].clear();
        for (int u : neighbours) {
            joined.clear();
            for (int w : adjacent[u])
                if (w != v) {
                    joined.push_back(w);
                    mark[w] = u;
                }
            for (int w : neighbours)
                if (w != u && mark[w] != u) {
                    joined.push_back(w);
                    mark[w] = u;
                }
            adjacent[u].swap(joined);
        }
        for (int u : neighbours)
            for (int w : adjacent[u])
                mark[w] = -1;
    }
    return order;
}

} // namespace

// Plans the fill-in in the natural order and in a minimum-degree order, and keeps the
// reordering when it at least halves the entries of the factors and saves two per row:
// small or lightly filled systems keep the natural order and its roundings.
void TCroutSolver::PlanFillIn(const std::vector<std::vector<int>>& pattern, int n) {
    position_.resize(n);
    for (int i = 0; i < n; ++i)
        position_[i] = i;
    reordered_ = false;
    const size_t natural = PlanFillInAt(pattern, n);
    // No order holds fewer entries than the pattern and the diagonal: when half the natural
    // count is below that, there is no order to look for.
    size_t given = 0;
    for (int i = 0; i < n; ++i)
        given += pattern[i].size() +
                 (std::find(pattern[i].begin(), pattern[i].end(), i) == pattern[i].end() ? 1 : 0);
    if (2 * given > natural) return;
    const std::vector<int> order = MinimumDegreeOrder(pattern, n);
    bool identity = true;
    for (int k = 0; k < n; ++k) {
        position_[order[k]] = k;
        identity = identity && order[k] == k;
    }
    if (!identity) {
        const size_t reordered = PlanFillInAt(pattern, n);
        if (2 * reordered <= natural && natural - reordered >= 2 * static_cast<size_t>(n)) {
            reordered_ = true;
            return;
        }
    }
    for (int i = 0; i < n; ++i)
        position_[i] = i;
    PlanFillInAt(pattern, n);
}

// Every entry the elimination can fill in, whatever the numbers: the entries of the
// pattern and the diagonal, and for each pivot k the products of its column below and
// its row to the right. Rows and columns at their places in position_. Returns the number
// of entries.
size_t TCroutSolver::PlanFillInAt(const std::vector<std::vector<int>>& pattern, int n) {
    Reset(n);
    for (int i = 0; i < n; ++i) {
        for (int j : pattern[i])
            Touch(position_[i], position_[j]);
        Touch(position_[i], position_[i]);
    }
    std::vector<int> rows, cols;
    for (int k = 0; k < n; ++k) {
        cols.clear();
        for (int j : rows_[k])
            if (j > k) cols.push_back(j);
        rows.clear();
        for (int i : columns_[k])
            if (i > k) rows.push_back(i);
        for (int i : rows)
            for (int j : cols)
                Touch(i, j);
    }
    OrderEntries();
    size_t entries = 0;
    for (int i = 0; i < n; ++i)
        entries += rows_[i].size();
    return entries;
}

void TCroutSolver::FactoriseShifted(const std::vector<double>& J,
                                    const std::vector<std::vector<int>>& pattern, double factor,
                                    int n, long long structure) {
    const bool known = structure >= 0;
    if (!known || structure != structure_ || n != n_) {
        if (known) {
            PlanFillIn(pattern, n);
            structure_ = structure;
        } else {
            Reset(n);
            structure_ = -1;
            reordered_ = false;
        }
    }
    if (known) {
        for (int i = 0; i < n; ++i)
            for (int j : rows_[i])
                At(i, j) = 0.0;
    }
    if (reordered_) {
        for (int i = 0; i < n; ++i) {
            const int pi = position_[i];
            for (int j : pattern[i])
                At(pi, position_[j]) = factor * J[static_cast<size_t>(i) * n + j];
            At(pi, pi) = factor * J[static_cast<size_t>(i) * n + i] + 1.0;
        }
        ScaleAndFactorise(true);
        return;
    }
    for (int i = 0; i < n; ++i) {
        for (int j : pattern[i]) {
            if (!known) Touch(i, j);
            At(i, j) = factor * J[static_cast<size_t>(i) * n + j];
        }
        if (!known) Touch(i, i);
        At(i, i) = factor * J[static_cast<size_t>(i) * n + i] + 1.0;
    }
    ScaleAndFactorise(known);
}

void TCroutSolver::Factorise(const std::vector<double>& matrix, int n) {
    Reset(n);
    structure_ = -1;
    reordered_ = false;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (matrix[static_cast<size_t>(i) * n + j] != 0.0 || i == j) {
                Touch(i, j);
                At(i, j) = matrix[static_cast<size_t>(i) * n + j];
            }
    ScaleAndFactorise(false);
}

void TCroutSolver::ScaleAndFactorise(bool structureKnown) {
    const int n = n_;
    rowScale_.assign(n, 1.0);
    columnScale_.assign(n, 1.0);

    // Divide every row by its largest magnitude, then every column likewise (a division by 1
    // is left out: it changes nothing).
    for (int i = 0; i < n; ++i) {
        double largest = 0.0;
        for (int j : rows_[i])
            largest = std::max(largest, std::fabs(At(i, j)));
        if (largest == 0.0) ZeroPivot();
        rowScale_[i] = largest;
        if (largest != 1.0)
            for (int j : rows_[i])
                At(i, j) /= largest;
    }
    for (int j = 0; j < n; ++j) {
        double largest = 0.0;
        for (int i : columns_[j])
            largest = std::max(largest, std::fabs(At(i, j)));
        if (largest == 0.0) ZeroPivot();
        columnScale_[j] = largest;
        if (largest != 1.0)
            for (int i : columns_[j])
                At(i, j) /= largest;
    }

    // Crout: column k of L, then row k of U (unit diagonal). The inner sums are
    // accumulated right-looking: after step k every later entry has had the term of
    // step k subtracted, in the same order as the textbook form, so the results are
    // the same; terms with a zero factor change nothing and are skipped.
    std::vector<int> rows, cols;
    for (int k = 0; k < n; ++k) {
        double pivot = At(k, k);
        if (pivot == 0.0) ZeroPivot();
        cols.clear();
        for (int j : rows_[k])
            if (j > k && At(k, j) != 0.0) {
                if (pivot != 1.0) At(k, j) /= pivot;
                cols.push_back(j);
            }
        rows.clear();
        for (int i : columns_[k])
            if (i > k && At(i, k) != 0.0) rows.push_back(i);
        const double* u = &lu_[static_cast<size_t>(k) * n];
        for (int i : rows) {
            const double l = At(i, k);
            double* row = &lu_[static_cast<size_t>(i) * n];
            if (structureKnown) {
                for (int j : cols)
                    row[j] -= l * u[j];
            } else {
                for (int j : cols) {
                    Touch(i, j);
                    row[j] -= l * u[j];
                }
            }
        }
    }
    if (!structureKnown) OrderEntries();
    GatherFactors();
}

// Substitution visits each row's entries in ascending column order.
void TCroutSolver::OrderEntries() {
    const int n = n_;
    lower_.assign(n, {});
    upper_.assign(n, {});
    for (int i = 0; i < n; ++i) {
        for (int j : rows_[i])
            (j < i ? lower_[i] : upper_[i]).push_back(j);
        std::erase(upper_[i], i);
        std::sort(lower_[i].begin(), lower_[i].end());
        std::sort(upper_[i].begin(), upper_[i].end());
    }
}

// The factors in the order the substitutions read them, in contiguous arrays.
void TCroutSolver::GatherFactors() {
    const int n = n_;
    lowerStart_.assign(n + 1, 0);
    upperStart_.assign(n + 1, 0);
    lowerIndex_.clear();
    upperIndex_.clear();
    for (int i = 0; i < n; ++i) {
        lowerIndex_.insert(lowerIndex_.end(), lower_[i].begin(), lower_[i].end());
        upperIndex_.insert(upperIndex_.end(), upper_[i].begin(), upper_[i].end());
        lowerStart_[i + 1] = static_cast<int>(lowerIndex_.size());
        upperStart_[i + 1] = static_cast<int>(upperIndex_.size());
    }
    lowerValue_.resize(lowerIndex_.size());
    upperValue_.resize(upperIndex_.size());
    diagonal_.resize(n);
    for (int i = 0; i < n; ++i) {
        for (int p = lowerStart_[i]; p < lowerStart_[i + 1]; ++p)
            lowerValue_[p] = At(i, lowerIndex_[p]);
        for (int p = upperStart_[i]; p < upperStart_[i + 1]; ++p)
            upperValue_[p] = At(i, upperIndex_[p]);
        diagonal_[i] = At(i, i);
    }
    // Divisions by exactly 1 change nothing: rows and columns of values that do not change
    // (parameters, the run's own values) keep the unit row of the identity, so most of the
    // scale factors and pivots of a reaction network are 1. The substitutions visit only the
    // rows that change something.
    scaledRows_.clear();
    scaledColumns_.clear();
    forwardRows_.clear();
    backRows_.clear();
    for (int i = 0; i < n; ++i) {
        if (rowScale_[i] != 1.0) scaledRows_.push_back(i);
        if (columnScale_[i] != 1.0) scaledColumns_.push_back(i);
        if (lowerStart_[i] != lowerStart_[i + 1] || diagonal_[i] != 1.0) forwardRows_.push_back(i);
    }
    for (int i = n - 1; i >= 0; --i)
        if (upperStart_[i] != upperStart_[i + 1]) backRows_.push_back(i);
}

void TCroutSolver::Solve(std::vector<double>& b) const {
    if (!reordered_) {
        SolveInPlace(b.data());
        return;
    }
    const int n = n_;
    permuted_.resize(n);
    for (int i = 0; i < n; ++i)
        permuted_[position_[i]] = b[i];
    SolveInPlace(permuted_.data());
    for (int i = 0; i < n; ++i)
        b[i] = permuted_[position_[i]];
}

void TCroutSolver::SolveInPlace(double* b) const {
    for (int i : scaledRows_)
        b[i] /= rowScale_[i];
    // Forward substitution with L (diagonal included), in ascending rows.
    for (int i : forwardRows_) {
        double sum = b[i];
        for (int p = lowerStart_[i]; p < lowerStart_[i + 1]; ++p)
            sum -= lowerValue_[p] * b[lowerIndex_[p]];
        b[i] = diagonal_[i] != 1.0 ? sum / diagonal_[i] : sum;
    }
    // Back substitution with U (unit diagonal), in descending rows.
    for (int i : backRows_) {
        double sum = b[i];
        for (int p = upperStart_[i]; p < upperStart_[i + 1]; ++p)
            sum -= upperValue_[p] * b[upperIndex_[p]];
        b[i] = sum;
    }
    for (int i : scaledColumns_)
        b[i] /= columnScale_[i];
}

} // namespace kr
