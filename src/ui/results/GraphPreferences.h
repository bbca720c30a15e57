#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kr {

using TColourTable = std::array<std::uint32_t, 25>; // 0xRRGGBB

// The default colours of variables and runs, entries 0 to 24.
const TColourTable& DefaultGraphColours();

// What the time-course graph draws: the variables shown, their axes, colours and the
// axis ranges. Shared by every time-course graph window and kept while they are closed.
struct TTimeCourseGraphPreference {
    std::vector<std::string> GraphVariables; // every variable, in column order
    std::vector<std::string> SelectedVariables;
    std::vector<std::string> UnselectedVariables;
    std::vector<std::string> LeftAxisVariables;
    std::vector<std::string> RightAxisVariables;
    double LeftAxisMin = 0.0, LeftAxisMax = 1.0;
    bool LeftAxisAuto = true;
    double RightAxisMin = 0.0, RightAxisMax = 1.0;
    bool RightAxisAuto = true;
    double BottomAxisMin = 0.0, BottomAxisMax = 20.0;
    bool BottomAxisAuto = true;
    TColourTable VariableColours = DefaultGraphColours();
    TColourTable RunColours = DefaultGraphColours();
    int LineWidth = 2;

    void ResetGraphPreferences();
    void ResetAxisScales();
    // "Time Course Graph (All)": every variable on the left axis with automatic scales,
    // unless every variable is shown already (a user's split and scales then stay).
    void SelectAll();
};

// What the phase-plane diagram draws: two variables, their axis ranges, the point size.
struct TPhasePlaneDiagramPreference {
    std::vector<std::string> GraphVariables;
    std::vector<std::string> SelectedVariables;
    std::vector<std::string> UnselectedVariables;
    std::string VerticalVariable;
    double LeftAxisMin = 0.0, LeftAxisMax = 1.0;
    bool LeftAxisAuto = true;
    std::string HorizontalVariable;
    double BottomAxisMin = 0.0, BottomAxisMax = 20.0;
    bool BottomAxisAuto = true;
    int PointSize = 3;

    void Reset();
    // "Exchange Left Axis for Bottom Axis": swaps the variables with their ranges.
    void ExchangeAxes();
};

struct TGraphPreferences {
    TTimeCourseGraphPreference TimeCourse;
    TPhasePlaneDiagramPreference PhasePlane;

    void Reset();
    // Both preferences start again from a new variable list: reset, every variable
    // listed and none selected.
    void StartFrom(std::span<const std::string> variables);
};

} // namespace kr
