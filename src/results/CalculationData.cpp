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
    RowCount = count + 1;
}

void TCalculationData::AllocateCalcData() {
    int runs = RunCount, columns = StateCount(), rows = RowCount;
    std::vector<double> values(static_cast<size_t>(runs) * columns * rows, 0.0);
    for (int r = 0; r < std::min(runs, allocatedRuns_); ++r)
        for (int c = 0; c < std::min(columns, allocatedColumns_); ++c)
            for (int w = 0; w < std::min(rows, allocatedRows_); ++w)
                values[(static_cast<size_t>(r) * columns + c) * rows + w] = GetCalcValue(r, c, w);
    values_ = std::move(values);
    allocatedRuns_ = runs;
    allocatedColumns_ = columns;
    allocatedRows_ = rows;
    const std::array<double, 5> checkModel = {10.0, 0.0, 0.0, 0.0, 10.0};
    for (int r = 0; r < runs; ++r) {
        SetCalcValue(r, 0, 0.0, 0);
        for (int k = 0; k < 5; ++k)
            SetCalcValue(r, ColumnCount + k, checkModel[k], 0);
    }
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
    if (errorCode < 0 || errorCode >= static_cast<int>(texts.size())) return texts[NoCalcError];
    return texts[errorCode];
}

} // namespace kr
