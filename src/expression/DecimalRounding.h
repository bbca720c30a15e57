#pragma once

namespace kr {

// The double that reading back the text of %.15G gives: `value` rounded to 15
// significant decimal digits (ties to even on the exact binary value).
// Non-finite values come back unchanged.
double RoundTo15Digits(double value);

} // namespace kr
