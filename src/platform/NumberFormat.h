#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kr {

// Value marking a missing or invalid number in calculation and experimental data.
inline constexpr double MissingValue = -1e300;

// General form with up to `digits` significant digits, like C's %.<digits>G but
// with the exponent written without "+" and leading zeros: 1.5E-5, 1E20, 0.0001.
// Non-finite values are written "INF", "-INF" and "NAN".
std::string FormatGeneral(double value, int digits = 15);
// Whether `text` is one of the words for a non-finite value ("INF", "-INF", "NAN", in any case).
bool IsNonFiniteText(std::string_view text);

// Exponent form with `digits` significant digits and at least `exponentDigits`
// exponent digits: FormatExponent(1234.5, 8, 1) == "1.2345000E3".
std::string FormatExponent(double value, int digits, int exponentDigits);

// Fixed form with `decimals` decimals: FormatFixed(1.5, 3) == "1.500".
std::string FormatFixed(double value, int decimals);

// Reads a whole text as a decimal number ("1", "-2.5", "1E-3", ".5"); leading
// and trailing blanks are allowed. Returns nothing for any other text.
std::optional<double> ParseNumber(std::string_view text);

// Reads a whole text as a decimal integer.
std::optional<long long> ParseInteger(std::string_view text);

// Case-insensitive ASCII comparison.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

} // namespace kr
