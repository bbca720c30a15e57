/*
 * Stores calculation results as one flat array indexed by run, then column, then row. Once a row
 * sink is set, it instead keeps two row slots per run and hands rows to the sink as they complete.
 * GetCalcValue and SetCalcValue choose the path by whether a sink is set. In streamed form a row
 * is complete when a later row begins or CompleteRun is called, and PassOn hands it over.
 * SetRowSink empties the store, so AllocateCalcData must follow before any value is written.
 */
#include "results/CalculationData.h"

#include <algorithm>
#include <array>

namespace kr {

void TCalculationData::Reset() {
    SetEndTime(1.0);
    SetPlotPoints(100);
    CalcStatus = CalcStatusKind::NoResult;
    CalcErrorCode = NoCalcError;
}

void TCalculationData::SetEndTime(double value) {
    EndTime = value;
    DataEndTime = value;
}

void TCalculationData::SetPlotPoints(int count) {
    PlotPoints = count;
    // Row 0 is the start, so 100 plot points give 101 rows.
    RowCount = count + 1;
}

void TCalculationData::AllocateCalcData() {
    int runs = RunCount, columns = StateCount(), rows = RowCount;
    if (sink_) {
        // Row 0 and the row being written (slot 1) of each run.
        allocatedRows_ = 0;
        rows = 2;
        currentRow_.assign(static_cast<size_t>(runs), 0);
    }
    std::vector<double> values(static_cast<size_t>(runs) * columns * rows, 0.0);
    // The copy reads through the old sizes, which is why the allocated sizes change only after it;
    // going from 2 runs to 3 keeps runs 0 and 1 and leaves run 2 at zero.
    for (int r = 0; r < std::min(runs, allocatedRuns_); ++r)
        for (int c = 0; c < std::min(columns, allocatedColumns_); ++c)
            for (int w = 0; w < std::min(rows, allocatedRows_); ++w)
                values[(static_cast<size_t>(r) * columns + c) * rows + w] = GetCalcValue(r, c, w);
    values_ = std::move(values);
    allocatedRuns_ = runs;
    allocatedColumns_ = columns;
    allocatedRows_ = rows;
    const std::array<double, 5> checkModel = {10.0, 0.0, 0.0, 0.0, 10.0};
    // With a sink, each run's current row is 0 here, so these row 0 values land in slot 0.
    for (int r = 0; r < runs; ++r) {
        SetCalcValue(r, 0, 0.0, 0);
        for (int k = 0; k < 5; ++k)
            SetCalcValue(r, ColumnCount + k, checkModel[k], 0);
    }
}

// Slot 0 holds row 0, slot 1 the current row once it is past row 0.
double TCalculationData::StreamedValue(int run, int column, int row) const {
    if (row == 0) return values_[Index(run, column, 0)];
    if (row == currentRow_[static_cast<size_t>(run)]) return values_[Index(run, column, 1)];
    return MissingValue;
}

void TCalculationData::SetStreamedValue(int run, int column, double value, int row) {
    int& current = currentRow_[static_cast<size_t>(run)];
    if (row == 0) {
        // Row 0 is taken only while no later row has begun; after that it has been passed on.
        if (current == 0) values_[Index(run, column, 0)] = value;
        return;
    }
    if (row < current) return; // passed on already
    if (row > current) {
        // The marker of rows not reached begins no row.
        if (value == MissingValue || current >= RowCount) return;
        // Example: with row 3 being written, a value for row 5 passes row 3 to the sink and clears
        // slot 1, so columns of row 5 not yet written read as MissingValue, then stores the value.
        PassOn(run);
        current = row;
        for (int c = 0; c < allocatedColumns_; ++c)
            values_[Index(run, c, 1)] = MissingValue;
    }
    values_[Index(run, column, 1)] = value;
}

void TCalculationData::SetCalcRow(int run, int row, const double* values, int columns) {
    if (!sink_ || row == 0) {
        for (int c = 0; c < columns; ++c)
            SetCalcValue(run, c, values[c], row);
        return;
    }
    // SetStreamedValue column by column: the first value that is not the marker begins
    // the row, and the columns after it go to the row being written.
    int& current = currentRow_[static_cast<size_t>(run)];
    if (row < current) return;
    int c = 0;
    if (row > current) {
        // Leading MissingValue columns are skipped as SetStreamedValue would ignore them; when all
        // are skipped, or the run is completed, nothing changes.
        while (c < columns && (values[c] == MissingValue || current >= RowCount))
            ++c;
        if (c == columns) return;
        PassOn(run);
        current = row;
        for (int k = 0; k < allocatedColumns_; ++k)
            values_[Index(run, k, 1)] = MissingValue;
    }
    for (; c < columns; ++c)
        values_[Index(run, c, 1)] = values[c];
}

void TCalculationData::MarkRowsMissing(int run, int columns, int firstRow) {
    // Row 0 is never marked.
    firstRow = std::max(firstRow, 1);
    if (!sink_) {
        for (int c = 0; c < columns; ++c)
            for (int row = firstRow; row < RowCount; ++row)
                values_[Index(run, c, row)] = MissingValue;
        return;
    }
    // Streamed, the marker begins no row: only the row being written takes it.
    const int current = currentRow_[static_cast<size_t>(run)];
    // Later rows do not exist yet in streamed form; since the marker begins no row, they are
    // passed on only if a real value begins them.
    if (current >= firstRow && current < RowCount)
        for (int c = 0; c < columns; ++c)
            values_[Index(run, c, 1)] = MissingValue;
}

void TCalculationData::PassOn(int run) {
    int current = currentRow_[static_cast<size_t>(run)];
    // Until a later row begins, the row being written is row 0, held in slot 0.
    int slot = current == 0 ? 0 : 1;
    // The buffer is reused between calls and holds every allocated column, check-model columns
    // included.
    passedOnRow_.resize(static_cast<size_t>(allocatedColumns_));
    for (int c = 0; c < allocatedColumns_; ++c)
        passedOnRow_[static_cast<size_t>(c)] = values_[Index(run, c, slot)];
    sink_->RowComplete(run, current, passedOnRow_);
}

void TCalculationData::SetRowSink(TCalculationRowSink* sink) {
    sink_ = sink;
    values_.clear();
    currentRow_.clear();
    allocatedRuns_ = allocatedColumns_ = allocatedRows_ = 0;
}

void TCalculationData::CompleteRun(int run) {
    if (!sink_ || run < 0 || static_cast<size_t>(run) >= currentRow_.size()) return;
    int& current = currentRow_[static_cast<size_t>(run)];
    // Setting current to RowCount makes a second call do nothing and makes later writes to the run
    // be ignored.
    if (current >= RowCount) return;
    PassOn(run);
    current = RowCount;
}

std::string CalcErrorText(int errorCode) {
    static const std::array<const char*, 11> texts = {
        "  Floating-point divide-by-zero errors",
        "  Integer divide-by-zero errors",
        "  Floating-point register overflows",
        "  Too small to be represented with a floating-point variable",
        "  Undefined floating-point operations such as 0/0",
        "  Out of range parameters in mathematical functions",
        "  Mathematical errors",
        "  The calculation cannot be unconvergenced",
        "  Out of range values",
        "  Stability check errors",
        "  The calculation cannot be unconvergenced",
    };
    // Codes out of range get the same text as NoCalcError.
    if (errorCode < 0 || errorCode >= static_cast<int>(texts.size())) return texts[NoCalcError];
    return texts[errorCode];
}

} // namespace kr
