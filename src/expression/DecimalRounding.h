#pragma once

namespace kr {

// The double that reading back the text of %.15G gives: `value` rounded to 15
// significant decimal digits (ties to even on the exact binary value).
// Non-finite values come back unchanged.
double RoundTo15Digits(double value);

// The slow path of the rounding for magnitudes beyond its fast paths: through the text
// of %.14e and back (a text beyond the largest double reads back as infinity). Also handed
// to compiled models.
double RoundThroughText(double value);

// digits * 10^-shift correctly rounded (digits a whole number below 2^64): the slow path of
// the rounding, also handed to compiled models so that they round exactly alike.
double ScaleDownDecimal(double digits, int shift);

} // namespace kr
