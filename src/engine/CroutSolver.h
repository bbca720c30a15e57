#pragma once

#include <vector>

namespace kr {

// The Gear corrector's iteration matrix: scaled by rows and columns, then
// factorised in place without pivoting (Crout: L carries the diagonal, U has a
// unit diagonal). A zero pivot raises a division-by-zero NumericError.
class TCroutSolver {
public:
    // Takes the N x N matrix (row-major) and factorises it.
    void Factorise(std::vector<double> matrix, int n);
    // Solves P x = b in place using the stored factorisation and scale factors.
    void Solve(std::vector<double>& b) const;

private:
    int n_ = 0;
    std::vector<double> lu_;
    std::vector<double> rowScale_;
    std::vector<double> columnScale_;
};

} // namespace kr
