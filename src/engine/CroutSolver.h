#pragma once

#include <cstddef>
#include <vector>

namespace kr {

// The Gear corrector's iteration matrix P = I + factor * J: scaled by rows and
// columns, then factorised in place without pivoting (Crout: L carries the
// diagonal, U has a unit diagonal). A zero pivot raises a division-by-zero
// NumericError. Only structurally non-zero entries are visited, so the sparse
// matrices of large reaction networks factorise quickly. With a known structure the
// rows and columns are eliminated in a minimum-degree order when that at least halves
// the entries the factors hold (a symmetric reordering: the pivots stay the diagonal).
class TCroutSolver {
public:
    // J is row-major n x n; pattern[i] lists the columns of the non-zero entries of row i.
    // `structure` names the pattern: while it stays the same (and is not negative), the
    // entries the elimination fills in are known from the last call and only the numbers
    // are computed again.
    void FactoriseShifted(const std::vector<double>& J,
                          const std::vector<std::vector<int>>& pattern, double factor, int n,
                          long long structure = -1);
    // Factorises a dense row-major matrix as it is.
    void Factorise(const std::vector<double>& matrix, int n);
    // Solves P x = b in place using the stored factorisation and scale factors.
    void Solve(std::vector<double>& b) const;

    // Entries the factors hold, and whether the elimination order differs from the
    // natural one.
    size_t FactorEntries() const { return lowerIndex_.size() + upperIndex_.size() + n_; }
    bool Reordered() const { return reordered_; }

private:
    void Reset(int n);
    double& At(int i, int j) { return lu_[static_cast<size_t>(i) * n_ + j]; }
    void Touch(int i, int j);
    void ScaleAndFactorise(bool structureKnown);
    void PlanFillIn(const std::vector<std::vector<int>>& pattern, int n);
    size_t PlanFillInAt(const std::vector<std::vector<int>>& pattern, int n);
    void SolveInPlace(double* b) const;
    void OrderEntries();
    void GatherFactors();

    int n_ = 0;
    std::vector<double> lu_;
    std::vector<char> present_;                    // structurally non-zero entries
    std::vector<std::vector<int>> rows_, columns_; // non-zero columns per row, rows per column
    std::vector<std::vector<int>> lower_,
        upper_; // per row, ascending: L left of, U right of the diagonal
    std::vector<double> rowScale_;
    std::vector<double> columnScale_;
    long long structure_ = -1; // the pattern whose fill-in rows_ and columns_ hold
    // The factors row by row as the substitutions read them.
    std::vector<int> lowerStart_, lowerIndex_, upperStart_, upperIndex_;
    std::vector<double> lowerValue_, upperValue_, diagonal_;
    // Rows and columns whose scale factor is not 1; rows the forward substitution changes
    // (entries left of the diagonal or a pivot other than 1), ascending; rows the back
    // substitution changes (entries right of the diagonal), descending.
    std::vector<int> scaledRows_, scaledColumns_, forwardRows_, backRows_;
    // The elimination order of a planned structure: position_[i] is the place of row and
    // column i of the matrix (the identity unless reordered_).
    bool reordered_ = false;
    std::vector<int> position_;
    mutable std::vector<double> permuted_; // the right-hand side in elimination order
};

} // namespace kr
