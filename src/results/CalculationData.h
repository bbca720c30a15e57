#pragma once

#include "platform/NumberFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kr {

// Kind of the last calculation held in the store.
enum class CalcModeKind : int { TimeCourse = 0, ParameterScan = 1, VirtualLab = 2, Estimation = 3 };

// Outcome of the last calculation.
enum class CalcStatusKind : int { Completed = 0, CalculationError = 1, Aborted = 2, NoResult = 3 };

// Calculation error code meaning "no fault" (also the integrator's non-convergence text).
inline constexpr int NoCalcError = 10;
inline constexpr int CheckModelFailure = 9;
inline constexpr double TinyValue = 1e-300;

// The result store every analysis writes and every result view reads:
// runs x (columns + 5 check-model columns) x rows of doubles.
class TCalculationData {
public:
    TCalculationData() { Reset(); }

    double EndTime = 1.0;
    double DataEndTime = 1.0;
    int PlotPoints = 100;
    int RowCount = 101;
    int RunCount = 1;
    int ColumnCount = 1; // model variables + 1 (time)
    std::vector<std::string> ColumnNames;
    CalcModeKind CalcMode = CalcModeKind::TimeCourse;
    std::uint32_t CalcTime = 0;
    CalcStatusKind CalcStatus = CalcStatusKind::NoResult;
    int CalcErrorCode = NoCalcError;
    // Set by the front end after a derivation whose variable names differ from those
    // its result views were made for (TResultViewState::FollowVariables).
    bool VariablesChanged = false;

    // Back to the state of a new scheme.
    void Reset();
    void SetEndTime(double value);
    void SetPlotPoints(int count);
    // Sizes the values to RunCount x (ColumnCount + 5) x RowCount, keeping what fits, and
    // writes row 0 of time and of the check-model columns of every run.
    void AllocateCalcData();

    int StateCount() const { return ColumnCount + 5; }
    double GetCalcValue(int run, int column, int row) const {
        return values_[Index(run, column, row)];
    }
    void SetCalcValue(int run, int column, double value, int row) {
        values_[Index(run, column, row)] = value;
    }

private:
    size_t Index(int run, int column, int row) const {
        return (static_cast<size_t>(run) * allocatedColumns_ + static_cast<size_t>(column)) *
                   allocatedRows_ +
               static_cast<size_t>(row);
    }

    std::vector<double> values_;
    int allocatedRuns_ = 0;
    int allocatedColumns_ = 0;
    int allocatedRows_ = 0;
};

// The text appended to "Calculation error !!" for a calculation error code.
std::string CalcErrorText(int errorCode);

} // namespace kr
