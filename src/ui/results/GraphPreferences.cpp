/*
 * Resets and seeds the shared graph preferences. The time-course reset clears its variable lists
 * and restores the line width, both colour tables and the axis scales. The phase-plane reset
 * replaces the whole struct with a default-constructed one. StartFrom resets both, then lists a
 * new set of variables as unselected in each. SelectAll reuses ResetAxisScales, so a changed
 * selection goes back to automatic scales.
 */
#include "ui/results/GraphPreferences.h"

#include <utility>

namespace kr {

// Built once, on the first call, as a function-local static; the preferences assign it into their
// own std::array fields, which copies it, so editing a preference's colours leaves the defaults
// unchanged.
const TColourTable& DefaultGraphColours() {
    // Entry 3 is a dark yellow: pure yellow cannot be read on a white or grey background.
    static const TColourTable colours = {
        0xFF0000, 0x008000, 0x0000FF, 0xB39B00, 0x808080, 0x800000, 0x008080, 0x000080, 0x808000,
        0x000000, 0x800080, 0x00FF00, 0x00FFFF, 0xFF00FF, 0xC0C0C0, 0xFF4500, 0x8FBC8F, 0x4682B4,
        0xFFA500, 0x696969, 0xFF1493, 0x00FF7F, 0x6A5ACD, 0xB8860B, 0x708090};
    return colours;
}

void TTimeCourseGraphPreference::ResetGraphPreferences() {
    GraphVariables.clear();
    SelectedVariables.clear();
    UnselectedVariables.clear();
    LeftAxisVariables.clear();
    RightAxisVariables.clear();
    LineWidth = 2;
    VariableColours = DefaultGraphColours();
    RunColours = DefaultGraphColours();
    ResetAxisScales();
}

// These are the same values as the member initializers in the header, so a reset preference
// matches a freshly built one.
void TTimeCourseGraphPreference::ResetAxisScales() {
    LeftAxisAuto = RightAxisAuto = BottomAxisAuto = true;
    LeftAxisMin = 0.0;
    LeftAxisMax = 1.0;
    RightAxisMin = 0.0;
    RightAxisMax = 1.0;
    BottomAxisMin = 0.0;
    BottomAxisMax = 20.0;
}

void TTimeCourseGraphPreference::SelectAll() {
    // Only the counts are compared: when as many variables are selected as exist, the call returns
    // and keeps the current axis split and the manual scales.
    if (SelectedVariables.size() == GraphVariables.size()) return;
    SelectedVariables = GraphVariables;
    UnselectedVariables = GraphVariables;
    LeftAxisVariables = GraphVariables;
    RightAxisVariables.clear();
    ResetAxisScales();
}

// Assigning a value-initialized object restores every field, the variable lists included, to the
// header's defaults.
void TPhasePlaneDiagramPreference::Reset() {
    *this = TPhasePlaneDiagramPreference();
}

void TPhasePlaneDiagramPreference::ExchangeAxes() {
    std::swap(VerticalVariable, HorizontalVariable);
    std::swap(LeftAxisMin, BottomAxisMin);
    std::swap(LeftAxisMax, BottomAxisMax);
    std::swap(LeftAxisAuto, BottomAxisAuto);
}

void TGraphPreferences::Reset() {
    TimeCourse.ResetGraphPreferences();
    PhasePlane.Reset();
}

// Resetting first means no old selection or axis choice survives a change of variable list; the
// phase-plane lists are copied from the time-course list, so both keep the same order.
void TGraphPreferences::StartFrom(std::span<const std::string> variables) {
    Reset();
    TimeCourse.GraphVariables.assign(variables.begin(), variables.end());
    TimeCourse.UnselectedVariables = TimeCourse.GraphVariables;
    PhasePlane.GraphVariables = TimeCourse.GraphVariables;
    PhasePlane.UnselectedVariables = TimeCourse.GraphVariables;
}

} // namespace kr
