#pragma once

#include "engine/MathematicalModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kr {

enum class ScanTarget : std::uint8_t {
    InitialValue = 0,
    KineticParameter = 1,
    GlobalParameter = 2
};
enum class ScanRange : std::uint8_t { Sensitivity = 0, Value = 1, Specify = 2 };

// The conditions of a parameter scan, kept between scans.
struct TScanConditions {
    std::vector<std::string> InitialValueTargets;
    std::vector<std::string> KineticParameterTargets; // "R1" or "E1:k"
    std::vector<std::string> GlobalParameterTargets;
    ScanTarget ScanTargetKind = ScanTarget::InitialValue;
    ScanRange RangeType = ScanRange::Sensitivity;
    int TargetIndex = 0; // column (initial values) or ParameterValues index
    int SelectedTarget = -1;
    std::string TargetName;
    double RangeMin = -10.0;
    double RangeMax = 10.0;
    std::vector<std::string> SpecifiedValues;
    int ScanPointCount = 11;
    std::vector<double> ScanValues;
    bool ByVariableView = false;
    std::vector<bool> AllowNegative; // indexed like ParameterValues
};

// Fills the three target lists and the allow-negative flags from a derived model.
void FillScanTargets(const TMathematicalModel& model, TScanConditions& conditions);

// What the conditions window holds when "Scan" is pressed.
struct TScanRequest {
    ScanTarget Kind = ScanTarget::InitialValue;
    std::string Target; // the selected list text; empty when none is selected
    ScanRange RangeType = ScanRange::Sensitivity;
    std::string MinText = "-10", MaxText = "10";
    std::string SpecifyText;
    int PointCount = 11;
};

// Result of the acceptance checks: an empty message when accepted; otherwise the
// message and the field the window focuses.
struct TScanCheck {
    enum class Field { None, Target, Minimum, Maximum, Specify };
    std::string Message;
    Field Focus = Field::None;
    bool Accepted() const { return Message.empty(); }
};

// Checks the request in the window's order and, when it is accepted, stores it into
// `conditions` (target kind, index and name, range, points, specified values).
TScanCheck AcceptScanConditions(const TScanRequest& request, const TMathematicalModel& model,
                                TScanConditions& conditions);

// Fills ScanValues; `base` is the current value of the target (used by Sensitivity).
void ComputeScanValues(TScanConditions& conditions, double base);

// The label of run k in the result views: "TargetName = value".
std::string ScanRunLabel(const TScanConditions& conditions, int run);

} // namespace kr
