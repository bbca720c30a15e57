/*
 * Backs the Signal Generator window. Each signal kind has a fixed list of numeric fields, which
 * CheckSignalInput validates before a preview or store. SignalValues parses them leniently for
 * SignalPreview, which samples the curve with a random generator for the noise kinds.
 * StoreSignalInput writes the input into a symbol's named properties and perturbation points, and
 * SignalInputOf reads it back, so the field names tie the window to the symbol.
 */
#include "analyses/SignalGenerator.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kr {

namespace {

constexpr const char* IncorrectValue = "\r\nIncorrect value.\t";

// A value drawn again while it is negative (at most a bounded number of times, so that a
// distribution entirely below 0 cannot hang the preview).
template <typename Draw> double NonNegativeDraw(Draw draw) {
    // After 10000 negative draws the sample is 0.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        double v = draw();
        if (v >= 0.0) return v;
    }
    return 0.0;
}

} // namespace

std::vector<std::string> SignalFieldNames(const std::string& kind) {
    if (kind == "Sine Wave") return {"Amplitude", "Offset", "Cycle", "Phase"};
    if (kind == "Square Wave") return {"Amplitude", "Offset", "Cycle"};
    if (kind == "Ramp Signal") return {"Slope", "Offset"};
    if (kind == "Uniform Noise") return {"Base", "Bound"};
    if (kind == "Gaussian Noise") return {"Mean", "Variance"};
    return {};
}

TSignalCheck CheckSignalInput(TSignalInput& input) {
    const std::vector<std::string> names = SignalFieldNames(input.Kind);
    std::vector<double> numbers(names.size(), 0.0);
    for (size_t i = 0; i < names.size(); ++i) {
        // A missing text is read as empty and so fails to parse.
        const std::string text = i < input.Texts.size() ? input.Texts[i] : std::string();
        const bool allowMinus = i < input.AllowMinus.size() && input.AllowMinus[i];
        auto value = ParseNumber(text);
        // Refuses missing, non-finite and, unless the field allows negatives, negative values; a
        // Cycle must also be above 0 unless negatives are allowed.
        if (!value || *value == MissingValue || !std::isfinite(*value) ||
            (*value < 0.0 && !allowMinus) ||
            (names[i] == "Cycle" && !(*value > 0.0) && !allowMinus))
            return {IncorrectValue, static_cast<int>(i)};
        numbers[i] = *value;
    }
    // Equal values pass both comparisons; only a first field below the second is refused.
    if (input.Kind == "Uniform Noise" && numbers[0] < numbers[1])
        return {"\r\nThe base must be larger than the bound !!\t", 0};
    if (input.Kind == "Gaussian Noise" && numbers[0] < numbers[1])
        return {"\r\nThe mean must be larger than the variance !!\t", 0};
    if (input.Kind == "Arbitrary Signal") {
        double previous = 0.0;
        for (size_t r = 0; r < input.Points.size(); ++r) {
            TPerturbationPoint& p = input.Points[r];
            // Rows end at the first empty time, and rows after it are ignored.
            if (p.Time.empty()) break;
            const int row = static_cast<int>(r);
            auto time = ParseNumber(p.Time);
            if (!time || !std::isfinite(*time) || *time < 0.0) return {IncorrectValue, -1, row, 0};
            // The first time is rewritten to "0" in the input before refusing, so the window shows
            // the corrected time.
            if (r == 0 && *time != 0.0) {
                p.Time = "0";
                return {"\r\nThe start time must be 0.\t", -1, row, 0};
            }
            // Times must strictly increase; a repeated time is refused.
            if (r > 0 && !(*time > previous)) return {IncorrectValue, -1, row, 0};
            previous = *time;
            auto value = ParseNumber(p.Value);
            if (!value || !std::isfinite(*value)) return {IncorrectValue, -1, row, 1};
        }
    }
    return {};
}

TSignalValues SignalValues(const TSignalInput& input) {
    TSignalValues values;
    for (const std::string& text : input.Texts)
        values.Numbers.push_back(ParseNumber(text).value_or(0.0));
    // Numbers is padded or cut to the kind's field count, so the preview's fixed indices stay in
    // range even for short Texts.
    values.Numbers.resize(SignalFieldNames(input.Kind).size(), 0.0);
    for (const TPerturbationPoint& p : input.Points) {
        auto time = ParseNumber(p.Time);
        auto value = ParseNumber(p.Value);
        // Stops quietly at the first row with an empty or unparsable time or value, where
        // CheckSignalInput would refuse.
        if (p.Time.empty() || !time || !value) break;
        values.Points.emplace_back(*time, *value);
    }
    return values;
}

TSignalPreview SignalPreview(const TSignalInput& input, TRandomGenerator& random) {
    TSignalPreview preview;
    const TSignalValues v = SignalValues(input);
    const std::vector<double>& n = v.Numbers;
    auto add = [&](double t, double value) {
        preview.Times.push_back(t);
        preview.Values.push_back(value);
    };
    const std::string& kind = input.Kind;
    if (kind == "Sine Wave" || kind == "Square Wave") {
        const double amplitude = n[0], offset = n[1], cycle = n[2];
        // Five cycles in 1001 samples: a cycle of 2 gives times 0 to 10 in steps of 0.01.
        const double end = 5.0 * cycle;
        for (int i = 0; i <= 1000; ++i) {
            const double t = end * i / 1000.0;
            double value;
            if (kind == "Sine Wave") {
                // The phase is in units of pi, so 0.5 shifts the wave by a quarter cycle; the
                // result is clipped below at 0.
                value = amplitude *
                            std::sin(2.0 * std::numbers::pi * t / cycle + n[3] * std::numbers::pi) +
                        offset;
                value = std::max(value, 0.0);
            } else {
                // d is t modulo the cycle: with cycle 4, t = 5 gives d = 1, the high half. Inverse
                // makes the second half high, and the exact midpoint is low either way.
                const double d = t - std::floor(t / cycle) * cycle;
                const bool high = input.Inverse ? !(d <= cycle / 2.0) : d < cycle / 2.0;
                value = (high ? amplitude : 0.0) + offset;
            }
            add(t, value);
        }
        preview.AxisEnd = end;
    } else if (kind == "Ramp Signal") {
        for (int i = 0; i <= 1000; ++i) {
            // Ramp and noise previews use 1001 samples over 0 to 20 in steps of 0.02; the ramp is
            // clipped below at 0.
            const double t = i * 0.02;
            add(t, std::max(n[0] * t + n[1], 0.0));
        }
        preview.AxisEnd = 20.0;
    } else if (kind == "Uniform Noise") {
        const double base = n[0], bound = n[1];
        for (int i = 0; i <= 1000; ++i)
            add(i * 0.02, NonNegativeDraw([&] {
                    // The first draw sets the size of the deviation and the second picks its sign.
                    const double u = random.NextUniform();
                    return random.NextUniform() < 0.5 ? base + u * bound : base - u * bound;
                }));
        preview.AxisEnd = 20.0;
    } else if (kind == "Gaussian Noise") {
        const double mean = n[0], deviation = n[1];
        for (int i = 0; i <= 1000; ++i)
            add(i * 0.02,
                NonNegativeDraw([&] { return mean + deviation * random.NextGaussian(); }));
        preview.AxisEnd = 20.0;
    } else if (kind == "Arbitrary Signal") {
        // The axis doubles from 30 until it covers the last time: a last time of 70 gives 120.
        double axis = 30.0;
        if (!v.Points.empty())
            while (axis < v.Points.back().first)
                axis *= 2.0;
        for (size_t i = 0; i < v.Points.size(); ++i) {
            const auto [t, value] = v.Points[i];
            // Each point is drawn as a step held until just before the next point's time; the last
            // one is held to the axis end.
            const double until = i + 1 < v.Points.size() ? v.Points[i + 1].first - 1e-50 : axis;
            add(t, value);
            add(std::max(until, t), value);
        }
        preview.AxisEnd = axis;
    }
    double top = 0.0;
    for (double value : preview.Values)
        top = std::max(top, value);
    // Twice the largest sample, or 0 when no sample is above 0.
    preview.ValueMaximum = 2.0 * top;
    return preview;
}

void StoreSignalInput(const TSignalInput& input, TReactant& symbol) {
    const std::vector<std::string> names = SignalFieldNames(input.Kind);
    // Overwrites an existing property's text, or appends a new local parameter with this name and
    // text.
    auto set = [&](const std::string& name, const std::string& text) {
        if (TKineticVariable* p = symbol.parameter(name))
            p->Value = text;
        else
            symbol.LocalParameters.push_back({name, text, false});
    };
    for (size_t i = 0; i < names.size() && i < input.Texts.size(); ++i)
        set(names[i], input.Texts[i]);
    // Inverse is stored as the text "True" or "False", which SignalInputOf compares against.
    if (input.Kind == "Square Wave") set("Inverse", input.Inverse ? "True" : "False");
    if (input.Kind == "Arbitrary Signal") {
        // Stored points are rebuilt from the rows up to the first empty time.
        symbol.PerturbationPoints.clear();
        for (const TPerturbationPoint& p : input.Points) {
            if (p.Time.empty()) break;
            symbol.PerturbationPoints.push_back(p);
        }
    }
}

TSignalInput SignalInputOf(const TReactant& symbol) {
    TSignalInput input;
    input.Kind = symbol.SymbolType;
    for (const std::string& name : SignalFieldNames(input.Kind)) {
        const TKineticVariable* p = symbol.parameter(name);
        // A property the symbol lacks reads as "0.0" and does not allow negatives.
        input.Texts.push_back(p ? p->Value : "0.0");
        input.AllowMinus.push_back(p && p->AllowMinusQuantity);
    }
    if (const TKineticVariable* inverse = symbol.parameter("Inverse"))
        input.Inverse = inverse->Value == "True";
    input.Points = symbol.PerturbationPoints;
    return input;
}

} // namespace kr
