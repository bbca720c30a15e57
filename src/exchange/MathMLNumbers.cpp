/*
 * Turns the content of a cn element into number text that the kinetic expression syntax reads.
 * NumberValue accepts base 10 only and reads the rational, e-notation, plain and untyped forms;
 * TextContent splits the two parts at sep. KineticNumberText keeps the source spelling when
 * IsKineticNumber accepts it, and otherwise writes the parsed value with ExactText, the shortest
 * text that reads back as the same double. Enclosed, used by AtomValue, puts parentheses around
 * negative or non-numeric values so they can stand as operands.
 */
#include "exchange/MathMLConverter.h"

#include "platform/NumberFormat.h"

#include <cmath>
#include <optional>

namespace kr {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number as the kinetic expression syntax writes it:
// (0|[1-9][0-9]*)(\.[0-9]+)?([Ee][+-]?[0-9]+)?
bool IsKineticNumber(std::string_view s) {
    // "0.5" and "1e5" pass; ".5", "1." and "007" fail.
    size_t i = 0;
    if (i >= s.size() || !IsDigit(s[i])) return false;
    // After a leading '0' no more integer digits are read, so "01" fails at the final length
    // check.
    if (s[i++] != '0')
        while (i < s.size() && IsDigit(s[i]))
            ++i;
    if (i < s.size() && s[i] == '.') {
        if (++i >= s.size() || !IsDigit(s[i])) return false;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
    }
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        if (++i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (i >= s.size() || !IsDigit(s[i])) return false;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
    }
    return i == s.size();
}

// The shortest general form that reads back as the same double.
std::string ExactText(double value) {
    // 17 significant digits always round-trip a double, so the loop only looks for something
    // shorter. 0.1 already comes back from 15 digits.
    for (int digits = 15; digits < 17; ++digits) {
        std::string text = FormatGeneral(value, digits);
        if (ParseNumber(text) == value) return text;
    }
    return FormatGeneral(value, 17);
}

// A number text the kinetic expression syntax reads: kept as written when it
// already is one, else written anew (".5", "1.", "007", "+2").
std::string KineticNumberText(std::string_view text, double value) {
    // The sign is stripped and put back in front: "-0.5" is kept as written, and "+2" becomes "2".
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (IsKineticNumber(digits)) return (negative ? "-" : "") + std::string(digits);
    return ExactText(value);
}

} // namespace

namespace mathml_detail {

// Numbers below zero and constants written as names go in parentheses.
std::string Enclosed(std::string value) {
    // "2" stays as it is; "-2" gives "(-2)", and "x" gives "(x)". "-0" parses as 0 but starts with
    // '-', so it is enclosed too.
    std::optional<double> number = ParseNumber(value);
    if (number && *number >= 0 && !value.empty() && value[0] != '-') return value;
    return "(" + value + ")";
}

} // namespace mathml_detail

using namespace mathml_detail;

std::string TMathMLConverter::NumberValue(pugi::xml_node cn) {
    const std::string type = Trimmed(cn.attribute("type").value());
    const std::string base = Trimmed(cn.attribute("base").value());
    std::string second;
    const std::string first = TextContent(cn, &second);
    auto incorrect = [&](const std::string& text) {
        Refuse(UnsupportedFunctionsError, "Error: The number [" + text +
                                              "] in the mathematical equation of " + Owner() +
                                              " is an incorrect value.");
    };
    // An absent base and base 10 are the only ones accepted; blanks around the attribute are
    // ignored.
    if (!base.empty() && base != "10")
        Refuse(UnsupportedFunctionsError, "Error: WinKINO-RAX does not support the number base " +
                                              base + " in the mathematical equation of " + Owner() +
                                              ".");
    if (type == "rational" || type == "e-notation") {
        // Both two-part types need a sep, and a missing one is refused with the first part as the
        // number.
        if (!HasSep(cn)) incorrect(first);
        const std::string both = first + " " + second;
        std::optional<double> a = ParseNumber(first);
        if (type == "rational") {
            std::optional<double> b = ParseNumber(second);
            // A zero denominator, or an overflowing quotient such as 1e308 / 1e-10, is refused; 1
            // <sep/> 3 gives FormatGeneral of 1/3.
            if (!a || !b || *b == 0 || !std::isfinite(*a / *b)) incorrect(both);
            return FormatGeneral(*a / *b);
        }
        std::optional<long long> exponent = ParseInteger(second);
        // A leading '+' is dropped from the mantissa, so +2 <sep/> 3 gives "2E3". A mantissa with
        // its own exponent is refused below.
        const std::string mantissa = first.empty() || first[0] != '+' ? first : first.substr(1);
        const std::string text = mantissa + "E" + second;
        std::optional<double> value = ParseNumber(text);
        if (!a || !exponent || mantissa.find_first_of("eE") != std::string::npos || !value)
            incorrect(both);
        return KineticNumberText(text, *value);
    }
    if (!type.empty() && type != "real" && type != "integer" && type != "double")
        Refuse(UnsupportedFunctionsError, "Error: WinKINO-RAX does not support the number type " +
                                              type + " in the mathematical equation of " + Owner() +
                                              ".");
    // A plain number holding a sep is refused.
    std::optional<double> value = HasSep(cn) ? std::nullopt : ParseNumber(first);
    if (!value) incorrect(first);
    return KineticNumberText(first, *value);
}

} // namespace kr
