/*
 * Builds the result source of each variant. Every source only points at the calculation data, scan
 * or estimation conditions passed in, so those objects must outlive any window holding the source.
 */
#include "ui/results/ResultSource.h"

#include "results/CalculationTables.h"

namespace kr {

TResultSource TimeCourseResultSource(const TCalculationData& data) {
    TResultSource source;
    source.Data = &data;
    source.Variant = ResultVariant::TimeCourse;
    source.Captions = TimeCourseCaptions();
    return source;
}

TResultSource ScanResultSource(const TCalculationData& data, TScanConditions& scan,
                               bool anyAmount) {
    TResultSource source;
    source.Data = &data;
    source.Variant = ResultVariant::Scan;
    source.Captions = ScanCaptions(scan.TargetName, scan.ScanValues);
    // Only the scan variant gets a foot line. It keeps a non-const pointer to the scan so the
    // graph window can toggle its by-variable view.
    source.Foot = "               Scan Target is [" + scan.TargetName + "]";
    source.Scan = &scan;
    source.AnyAmount = anyAmount;
    return source;
}

TResultSource EstimationResultSource(const TCalculationData& data, const TOptConditions& opt) {
    TResultSource source;
    source.Data = &data;
    source.Variant = ResultVariant::Estimation;
    // Estimation runs are captioned by experiment sheet and each has its own end time. The other
    // variants leave TimeLengths empty, so TimeLength falls back to DataEndTime.
    source.Captions = opt.ExpSheetNames;
    source.TimeLengths = opt.ExpEndTimes;
    source.Estimation = &opt;
    return source;
}

} // namespace kr
