#pragma once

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
};

} // namespace kr
