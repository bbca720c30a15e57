#pragma once

#include "analyses/OptConditions.h"
#include "analyses/ScanConditions.h"
#include "results/CalculationData.h"

#include <string>
#include <vector>

namespace kr {

// The variant of a result window: after a time course (or the Virtual Lab), a scan or an
// estimation. They differ in tab captions, the foot line and the time-axis length.
enum class ResultVariant { TimeCourse, Scan, Estimation };

// What a result window shows: the calculation data and how its runs are captioned.
struct TResultSource {
    const TCalculationData* Data = nullptr;
    ResultVariant Variant = ResultVariant::TimeCourse;
    std::vector<std::string> Captions; // per run; the time-course variant has "Sheet1"
    std::string Foot;                  // the scan variant's "Scan Target is [...]" line
    std::vector<double> TimeLengths;   // per run (estimation); empty: DataEndTime
    // The scan whose runs are shown (scan variant): the target, the values and the
    // by-variable view, which the graph window toggles.
    TScanConditions* Scan = nullptr;
    // The estimation whose runs are shown (estimation variant): the measured points.
    const TOptConditions* Estimation = nullptr;
    // Some variable is held as an amount (the value-axis title of the by-variable view).
    bool AnyAmount = false;

    double TimeLength(int run) const {
        if (run < static_cast<int>(TimeLengths.size())) return TimeLengths[run];
        return Data->DataEndTime;
    }
    std::string Caption(int run) const {
        if (run < static_cast<int>(Captions.size())) return Captions[run];
        return "Sheet" + std::to_string(run + 1);
    }
    // One run shown without a tab strip.
    bool SingleRun() const { return Variant == ResultVariant::TimeCourse; }
    // The scan graph shows one tab per variable, each with one line per run.
    bool ByVariable() const {
        return Variant == ResultVariant::Scan && Scan && Scan->ByVariableView;
    }
};

// The sources of the three variants over the calculation data.
TResultSource TimeCourseResultSource(const TCalculationData& data);
TResultSource ScanResultSource(const TCalculationData& data, TScanConditions& scan, bool anyAmount);
TResultSource EstimationResultSource(const TCalculationData& data, const TOptConditions& opt);

} // namespace kr
