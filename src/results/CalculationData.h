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

// Receives the rows of the calculation data as they are completed, so that a front
// end can write them out while the calculation goes on.
class TCalculationRowSink {
public:
    virtual ~TCalculationRowSink() = default;
    // Row `row` of run `run` is complete; `values` holds every state column.
    virtual void RowComplete(int run, int row, const std::vector<double>& values) = 0;
};

// The result store every analysis writes and every result view reads:
// runs x (columns + 5 check-model columns) x rows of doubles.
//
// With a row sink the store keeps only row 0 and the row being written of each run,
// so memory does not grow with the number of rows: the integrator writes the rows of a
// run in increasing order, a row is complete when a later row is begun or the run is
// completed, and rows not reached (written as MissingValue before the run) are never
// passed on. Rows already passed on read as MissingValue.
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
        if (sink_) return StreamedValue(run, column, row);
        return values_[Index(run, column, row)];
    }
    void SetCalcValue(int run, int column, double value, int row) {
        if (sink_)
            SetStreamedValue(run, column, value, row);
        else
            values_[Index(run, column, row)] = value;
    }

    // The same as SetCalcValue for each of columns 0..columns-1 in turn, at one row.
    void SetCalcRow(int run, int row, const double* values, int columns);
    // The same as SetCalcValue(run, c, MissingValue, r) for columns 0..columns-1 and rows
    // firstRow (at least 1) to the last: the rows a run has not reached.
    void MarkRowsMissing(int run, int columns, int firstRow);

    // Streams completed rows to `sink` (null: keep every row in memory, as the result
    // views need). The values held are dropped; AllocateCalcData sizes the store anew.
    void SetRowSink(TCalculationRowSink* sink);
    TCalculationRowSink* RowSink() const { return sink_; }
    // The run has ended: its last row is complete and goes to the sink.
    void CompleteRun(int run);

private:
    double StreamedValue(int run, int column, int row) const;
    void SetStreamedValue(int run, int column, double value, int row);
    void PassOn(int run);

    size_t Index(int run, int column, int row) const {
        return (static_cast<size_t>(run) * allocatedColumns_ + static_cast<size_t>(column)) *
                   allocatedRows_ +
               static_cast<size_t>(row);
    }

    std::vector<double> values_;
    TCalculationRowSink* sink_ = nullptr;
    std::vector<int> currentRow_;     // with a sink: the row being written per run
    std::vector<double> passedOnRow_; // with a sink: the row handed to it
    int allocatedRuns_ = 0;
    int allocatedColumns_ = 0;
    int allocatedRows_ = 0;
};

// The text appended to "Calculation error !!" for a calculation error code.
std::string CalcErrorText(int errorCode);

} // namespace kr
