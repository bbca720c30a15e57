#pragma once

#include "expression/RandomGenerator.h"
#include "model/Symbol.h"

#include <string>
#include <vector>

namespace kr {

// The fields of the "Signal Generator" window for one signal kind, in window order:
// "Sine Wave": Amplitude, Offset, Cycle, Phase; "Square Wave": Amplitude, Offset, Cycle
// (and the "Inverse" choice); "Ramp Signal": Slope, Offset; "Uniform Noise": Base, Bound;
// "Gaussian Noise": Mean, Variance; "Arbitrary Signal": none (a grid of points).
std::vector<std::string> SignalFieldNames(const std::string& kind);

// What the window holds when it is checked.
struct TSignalInput {
    std::string Kind;
    std::vector<std::string> Texts;         // one per field of SignalFieldNames(Kind)
    std::vector<bool> AllowMinus;           // per field: the property allows negative values
    bool Inverse = false;                   // "Square Wave"
    std::vector<TPerturbationPoint> Points; // "Arbitrary Signal": the grid rows as typed
};

// Result of the checks: an empty message when accepted; otherwise the message and the
// field (index into the fields) or the grid cell (row, column 0 time / 1 value) to focus.
struct TSignalCheck {
    std::string Message;
    int Field = -1;
    int Row = -1, Column = -1;
    bool Accepted() const { return Message.empty(); }
};

// The checks made before the preview is drawn and on "Ok". A first time of an arbitrary
// signal that is not 0 is set to "0" in `input`. Rows of an arbitrary signal count up to
// the first one without a time; such a row with a time but no value (or times that do not
// increase) is refused.
TSignalCheck CheckSignalInput(TSignalInput& input);

// The checked field values (Texts parsed) and the arbitrary points up to the first empty
// time.
struct TSignalValues {
    std::vector<double> Numbers;
    std::vector<std::pair<double, double>> Points;
};
TSignalValues SignalValues(const TSignalInput& input);

// The preview line of the window: samples over model time and the time axis length.
struct TSignalPreview {
    std::vector<double> Times, Values;
    double AxisEnd = 0.0;
    double ValueMaximum = 0.0; // twice the largest sample (the invisible point)
};
TSignalPreview SignalPreview(const TSignalInput& input, TRandomGenerator& random);

// Writes the checked input into the symbol's properties under the field names (and
// "Inverse" "True"/"False"); an arbitrary signal's points are rebuilt from the rows.
void StoreSignalInput(const TSignalInput& input, TReactant& symbol);
// The window's input from a symbol.
TSignalInput SignalInputOf(const TReactant& symbol);

} // namespace kr
