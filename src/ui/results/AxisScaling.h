#pragma once

#include <string>

namespace kr {

// The label formats of the graph axes: plain numbers with thousands separators and up
// to three decimals ("#,##0.###"), two fixed decimals after a zoom ("#,##0.00"), and the
// exponent forms "0.0E+" and "0.00E+" for very small or very large ranges.
enum class AxisLabelFormat { Plain, Exponent, ZoomPlain, ZoomExponent };

// The range, tick increment, label format and label width of one axis.
struct TAxisScale {
    double Min = 0.0;
    double Max = 1.0;
    double Increment = 0.2;
    AxisLabelFormat Format = AxisLabelFormat::Plain;
    int LabelWidth = 25;
};

// Rounds a positive value up to one or two leading digits (57 -> 60, 115 -> 120,
// 130 -> 200) and a value below 1 up to one significant digit (0.37 -> 0.4).
double NiceCeiling(double x);

// The automatic scale of an axis whose series reach up to `largest` and down to
// `smallest` (both already taken together with 0: largest >= 0 >= smallest).
TAxisScale AutoRangeAxis(double largest, double smallest);
// A range set by hand (or the time axis of a run).
TAxisScale SetAxisRange(double minimum, double maximum);
// The scale after a rectangle zoom; value axes get wider exponent labels.
TAxisScale ZoomedScale(double minimum, double maximum, bool valueAxis);

// The label of a tick in a format. On the exponent formats a value whose magnitude is
// below 1e-18 (a rounding residue of zero) reads "0.0E+0".
std::string AxisLabelText(double value, AxisLabelFormat format);

} // namespace kr
