/*
 * Turns a derived model and a conditions-window request into the values a parameter scan runs
 * over. FillScanTargets sorts the model's scannable parameters into the three target lists.
 * AcceptScanConditions checks a request against the model and, only when every check passes,
 * writes target, range and point count into the shared TScanConditions. ComputeScanValues then
 * expands that range into ScanValues, which ScanRunLabel reads to name each run. Target lists must
 * be filled before acceptance, because SelectedTarget is looked up in them, and scan values must
 * be computed after it.
 */
#include "analyses/ScanConditions.h"

#include "model/Symbol.h"
#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"
#include "results/CalculationData.h"

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

const char* IncorrectValue = "\r\nIncorrect value.\t";

// A range text that is not a number reads as -1e300.
double RangeNumber(const std::string& text) {
    return ParseNumber(text).value_or(-1e300);
}

// A global name is exactly two characters, "G" and an uppercase letter: "GA" and "GZ" match, "G1"
// and "GAB" do not.
bool IsGlobalName(const std::string& name) {
    return name.size() == 2 && name[0] == 'G' && name[1] >= 'A' && name[1] <= 'Z';
}

// Returns the first scannable parameter with this name whose kind fits, or null. Initial-value
// entries match only the InitialValue kind, and other entries match either parameter kind, but a
// GlobalParameter search also needs a global name.
const TScannableParameter* FindTarget(const TMathematicalModel& model, ScanTarget kind,
                                      const std::string& name) {
    for (const TScannableParameter& p : model.ScannableParameters) {
        bool initial = p.Where == TScannableParameter::Kind::InitialValue;
        if (p.Name != name || initial != (kind == ScanTarget::InitialValue)) continue;
        if (kind == ScanTarget::GlobalParameter && !IsGlobalName(p.Name)) continue;
        return &p;
    }
    return nullptr;
}

} // namespace

void FillScanTargets(const TMathematicalModel& model, TScanConditions& conditions) {
    conditions.InitialValueTargets.clear();
    conditions.KineticParameterTargets.clear();
    conditions.GlobalParameterTargets.clear();
    // One flag per ParameterValues entry, all false until a non-initial-value target with an
    // in-range index copies its AllowMinusQuantity in.
    conditions.AllowNegative.assign(model.ParameterValues.size(), false);
    for (const TScannableParameter& p : model.ScannableParameters) {
        if (p.Where == TScannableParameter::Kind::InitialValue) {
            conditions.InitialValueTargets.push_back(p.Name);
            continue;
        }
        if (p.Index >= 0 && p.Index < static_cast<int>(conditions.AllowNegative.size()))
            conditions.AllowNegative[p.Index] = p.AllowMinusQuantity;
        // A global-looking name counts as global only with index 1 to 26; with any other index it
        // is listed as kinetic.
        if (IsGlobalName(p.Name) && p.Index >= 1 && p.Index <= 26)
            conditions.GlobalParameterTargets.push_back(p.Name);
        else
            conditions.KineticParameterTargets.push_back(p.Name);
    }
}

TScanCheck AcceptScanConditions(const TScanRequest& request, const TMathematicalModel& model,
                                TScanConditions& conditions) {
    using Field = TScanCheck::Field;
    const TScannableParameter* target =
        request.Target.empty() ? nullptr : FindTarget(model, request.Kind, request.Target);
    // An empty selection, or a name the model lacks for this kind, is refused before any range
    // text is read.
    if (!target) return {"\r\nSelect a scan target !\t", Field::Target};

    // Unparsable texts read as -1e300 here; for Specify both ends are replaced below by the
    // extremes of the list.
    double minimum = RangeNumber(request.MinText);
    double maximum = RangeNumber(request.MaxText);
    std::vector<double> specified;
    if (request.RangeType == ScanRange::Specify) {
        std::string text = request.SpecifyText;
        // Commas and spaces both separate values, and empty pieces between separators are skipped,
        // so "1, 2,,3" gives 1, 2 and 3.
        std::replace(text.begin(), text.end(), ',', ' ');
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            if (end > at) {
                auto value = ParseNumber(text.substr(at, end - at));
                if (!value) return {IncorrectValue, Field::Specify};
                // Duplicates are dropped, so "1 1 2" yields two values; fewer than two distinct
                // values is refused.
                if (std::find(specified.begin(), specified.end(), *value) == specified.end())
                    specified.push_back(*value);
            }
            at = end + 1;
        }
        if (specified.size() < 2) return {IncorrectValue, Field::Specify};
        // After sorting, the list's ends become the range: "5 1 3" gives minimum 1 and maximum 5.
        std::sort(specified.begin(), specified.end());
        minimum = specified.front();
        maximum = specified.back();
    }
    const bool value = request.RangeType == ScanRange::Value;
    // Negative ends of an initial-value scan are refused unless the target's 1-based column names
    // a variable whose symbol type is "Parameter".
    if (request.Kind == ScanTarget::InitialValue && value) {
        int column = target->Index;
        bool parameter = column >= 1 && column <= static_cast<int>(model.Variables.size()) &&
                         model.Variables[column - 1]->SymbolType == "Parameter";
        if (!parameter && minimum < 0) return {IncorrectValue, Field::Minimum};
        if (!parameter && maximum < 0) return {IncorrectValue, Field::Maximum};
    }
    // A Sensitivity range is a percentage of the base value; -100 maps a positive base to 0.
    if (request.RangeType == ScanRange::Sensitivity && minimum < -100)
        return {"\r\nThe minimum range must be set to equal to or larger than -100% !\t",
                Field::Minimum};
    // Equal ends such as 5 and 5 are refused, as is any NaN end, since every comparison with NaN
    // is false.
    if (!(minimum < maximum))
        return {"\r\nThe maximum range must be set to larger than the minimum one !\t",
                Field::Maximum};
    // Parameters scanned by value need both texts to parse, because RangeNumber's -1e300 would
    // otherwise pass as a minimum when negatives are allowed.
    if (request.Kind != ScanTarget::InitialValue && value) {
        bool negative = target->AllowMinusQuantity;
        if (!ParseNumber(request.MinText) || (!negative && minimum < 0))
            return {IncorrectValue, Field::Minimum};
        if (!ParseNumber(request.MaxText) || (!negative && maximum < 0))
            return {IncorrectValue, Field::Maximum};
    }

    // Nothing above writes to conditions, so a refused request leaves the previous scan's
    // conditions as they were.
    conditions.ScanTargetKind = request.Kind;
    conditions.TargetIndex = target->Index;
    conditions.TargetName = request.Target;
    // SelectedTarget is the target's position in the FillScanTargets list of its kind, or -1 when
    // it is not listed there.
    const std::vector<std::string>& list =
        request.Kind == ScanTarget::InitialValue       ? conditions.InitialValueTargets
        : request.Kind == ScanTarget::KineticParameter ? conditions.KineticParameterTargets
                                                       : conditions.GlobalParameterTargets;
    auto position = std::find(list.begin(), list.end(), request.Target);
    conditions.SelectedTarget =
        position == list.end() ? -1 : static_cast<int>(position - list.begin());
    conditions.RangeType = request.RangeType;
    conditions.RangeMin = minimum;
    conditions.RangeMax = maximum;
    if (request.RangeType == ScanRange::Specify) {
        conditions.SpecifiedValues.clear();
        // Specified values are kept as shortest text; ComputeScanValues parses them back.
        for (double v : specified)
            conditions.SpecifiedValues.push_back(ShortestText(v));
        conditions.ScanPointCount = static_cast<int>(specified.size());
    } else {
        // Point counts outside 2 to 21 fall back to 11.
        conditions.ScanPointCount =
            request.PointCount < 2 || request.PointCount > 21 ? 11 : request.PointCount;
    }
    return {};
}

void ComputeScanValues(TScanConditions& conditions, double base) {
    const int count = conditions.ScanPointCount;
    // A count of zero or less leaves ScanValues empty.
    conditions.ScanValues.assign(static_cast<size_t>(std::max(count, 0)), 0.0);
    if (count <= 0) return;
    if (conditions.RangeType == ScanRange::Specify) {
        for (int k = 0; k < count && k < static_cast<int>(conditions.SpecifiedValues.size()); ++k)
            conditions.ScanValues[k] = ParseNumber(conditions.SpecifiedValues[k]).value_or(0.0);
        return;
    }
    double first = conditions.RangeMin, last = conditions.RangeMax;
    // Sensitivity ends are the base plus a percentage of its magnitude: base -4 with range -10 to
    // 10 gives -4.4 to -3.6.
    if (conditions.RangeType == ScanRange::Sensitivity) {
        first = base + std::fabs(base) * conditions.RangeMin / 100.0;
        last = base + std::fabs(base) * conditions.RangeMax / 100.0;
    }
    // The ends are stored exactly, not computed, so they carry no roundoff.
    conditions.ScanValues.front() = first;
    if (count > 1) conditions.ScanValues.back() = last;
    // Inner points are evenly spaced: first 0, last 10 and count 11 give 1 to 9. Values smaller in
    // magnitude than TinyValue become exactly 0, so a range that crosses zero shows a clean 0.
    for (int k = 1; k <= count - 2; ++k) {
        double v = first + k * (last - first) / (count - 1);
        conditions.ScanValues[k] = std::fabs(v) < TinyValue ? 0.0 : v;
    }
}

std::string ScanRunLabel(const TScanConditions& conditions, int run) {
    // A run outside ScanValues is labelled with the value 0.
    double v = run >= 0 && run < static_cast<int>(conditions.ScanValues.size())
                   ? conditions.ScanValues[run]
                   : 0.0;
    return conditions.TargetName + " = " + FormatGeneral(v);
}

} // namespace kr
