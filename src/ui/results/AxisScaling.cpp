/*
 * Turns the data extent of a graph axis into a range, tick increment and label form, and writes
 * tick labels. AutoRangeAxis rounds the extremes outward with NiceCeiling and splits the span into
 * five ticks. SetAxisRange takes a given range with five ticks, and ZoomedScale a zoomed range
 * with ten. The chosen Format then tells AxisLabelText whether to use FixedText, which groups
 * thousands, or ExponentText.
 */
#include "ui/results/AxisScaling.h"

#include <cmath>
#include <cstdio>

namespace kr {

namespace {

// Exponent labels are used for a maximum in (0, 0.01] or from 100000 up; zero and negative maxima
// stay plain.
bool NeedsExponent(double maximum) {
    return (maximum > 0.0 && maximum <= 0.01) || maximum >= 100000.0;
}

// "1234567.891" -> "1,234,567.891": the digits before the point grouped by three.
std::string GroupThousands(const std::string& text) {
    size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
    size_t point = text.find('.');
    if (point == std::string::npos) point = text.size();
    std::string result = text.substr(0, start);
    for (size_t i = start; i < point; ++i) {
        result += text[i];
        size_t left = point - i - 1;
        if (left > 0 && left % 3 == 0) result += ',';
    }
    return result + text.substr(point);
}

std::string FixedText(double value, int decimals, bool trimZeros) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // Trimming runs only when there is a point, so integer digits are never stripped: 2.500
    // becomes "2.5" and 3.000 becomes "3".
    if (trimZeros && text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // -0.0004 at three decimals prints "-0.000", which trims to "-0" and is shown as 0.
    if (text == "-0") text = "0";
    return GroupThousands(text);
}

// Mantissa with `decimals` decimals, "E", the exponent's sign and its digits without
// leading zeros: 2.0E+5, 1.5E-3.
std::string ExponentText(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*E", decimals, value);
    std::string text = buffer;
    size_t e = text.find('E');
    std::string mantissa = text.substr(0, e);
    char sign = text[e + 1];
    std::string digits = text.substr(e + 2);
    // printf writes at least two exponent digits ("E+05"); this loop keeps at least one, so an
    // exponent of zero reads "E+0".
    while (digits.size() > 1 && digits[0] == '0')
        digits.erase(0, 1);
    return mantissa + "E" + sign + digits;
}

} // namespace

double NiceCeiling(double x) {
    if (x == 0.0) return 0.0;
    // From 1 up, the first power of ten that brings x below 12 decides: 57/10 = 5.7 gives 60,
    // while 130/10 = 13 fails and 130/100 = 1.3 gives 200. Below 10, b < 1 at once and x is ceiled
    // to an integer (7.2 gives 8).
    if (x >= 1.0) {
        for (int i = 1; i <= 11; ++i) {
            double power = std::pow(10.0, i);
            double b = x / power;
            if (b < 1.0) return std::ceil(x);
            if (b < 12.0) return std::ceil(b) * power;
        }
        return 1e12;
    }
    for (int i = 1; i <= 12; ++i) {
        double power = std::pow(10.0, i);
        // Below 1, the first power that lifts x to at least 1 decides: 0.037 becomes 3.7 at 100,
        // giving 0.04. Rounding to four decimals first keeps a floating residue just above an
        // integer from ceiling one step too high.
        double c = std::round(x * power * 10000.0);
        if (c >= 10000.0) return std::ceil(c / 10000.0) / power;
    }
    return 1e-12;
}

TAxisScale AutoRangeAxis(double largest, double smallest) {
    TAxisScale scale;
    if (largest > 0.0 && smallest < 0.0) {
        scale.Max = NiceCeiling(largest);
        scale.Min = -NiceCeiling(-smallest);
        // A negative part under a thousandth of the top is dropped: with 60 and -0.03 the axis
        // becomes 0..60 with ticks of 12.
        if (std::fabs(scale.Min / scale.Max) < 0.001) scale.Min = 0.0;
        scale.Increment = (scale.Max - scale.Min) / 5.0;
    } else if (largest == 0.0 && smallest < 0.0) {
        scale.Max = 0.0;
        scale.Min = -NiceCeiling(-smallest);
        scale.Increment = (std::fabs(scale.Min) - std::fabs(scale.Max)) / 5.0;
    } else if (largest == 0.0 && smallest == 0.0) {
        scale.Min = 0.0;
        scale.Max = 1.0;
        scale.Increment = 0.2;
    } else {
        scale.Min = 0.0;
        scale.Max = NiceCeiling(largest);
        scale.Increment = (scale.Max - scale.Min) / 5.0;
    }
    // A range that collapsed to one value takes the positive-only form 0..NiceCeiling(largest).
    if (scale.Max == scale.Min) {
        scale.Min = 0.0;
        scale.Max = NiceCeiling(largest);
        scale.Increment = (scale.Max - scale.Min) / 5.0;
    }
    // The form follows Max alone: Max 200000 gives exponent labels 40 wide, and Max 60 gives plain
    // labels 30 wide.
    if (NeedsExponent(scale.Max)) {
        scale.Format = AxisLabelFormat::Exponent;
        scale.LabelWidth = 40;
    } else {
        scale.Format = AxisLabelFormat::Plain;
        scale.LabelWidth = 30;
    }
    return scale;
}

TAxisScale SetAxisRange(double minimum, double maximum) {
    TAxisScale scale;
    scale.Min = minimum;
    scale.Max = maximum;
    scale.Increment = (maximum - minimum) / 5.0;
    scale.Format = NeedsExponent(maximum) ? AxisLabelFormat::Exponent : AxisLabelFormat::Plain;
    scale.LabelWidth = scale.Format == AxisLabelFormat::Exponent ? 40 : 25;
    return scale;
}

TAxisScale ZoomedScale(double minimum, double maximum, bool valueAxis) {
    TAxisScale scale;
    scale.Min = minimum;
    scale.Max = maximum;
    scale.Increment = (maximum - minimum) / 10.0;
    // Unlike NeedsExponent, this test also counts a maximum of 0 or below as exponent.
    bool exponent = maximum <= 0.01 || maximum >= 100000.0;
    scale.Format = exponent ? AxisLabelFormat::ZoomExponent : AxisLabelFormat::ZoomPlain;
    scale.LabelWidth = valueAxis && exponent ? 40 : 25;
    return scale;
}

std::string AxisLabelText(double value, AxisLabelFormat format) {
    // 1234.5 reads "1,234.5" as Plain and "1,234.50" as ZoomPlain; 200000 reads "2.0E+5" as
    // Exponent and "2.00E+5" as ZoomExponent.
    switch (format) {
    case AxisLabelFormat::Plain:
        return FixedText(value, 3, true);
    case AxisLabelFormat::ZoomPlain:
        return FixedText(value, 2, false);
    case AxisLabelFormat::Exponent:
        if (std::fabs(value) < 1e-18) return "0.0E+0";
        return ExponentText(value, 1);
    case AxisLabelFormat::ZoomExponent:
        if (std::fabs(value) < 1e-18) return "0.0E+0";
        return ExponentText(value, 2);
    }
    return {};
}

} // namespace kr
