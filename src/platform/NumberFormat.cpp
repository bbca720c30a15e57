/*
 * Turns doubles into text in general, exponent or fixed form and reads decimal numbers and
 * integers back, with ASCII case helpers. Each formatter first maps NaN and infinities to "NAN",
 * "INF" or "-INF" through NonFinite and only prints finite values with snprintf; the general and
 * exponent forms then pass through NormalizeExponent for an upper-case E with no plus sign. Both
 * parsers trim surrounding white space and accept a value only when the whole text is consumed.
 */
#include "platform/NumberFormat.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kr {

namespace {

// Rewrites the exponent of a printf text: "1.5e-05" -> "1.5E-5", "1e+20" -> "1E20",
// keeping at least `minDigits` exponent digits.
std::string NormalizeExponent(const std::string& text, int minDigits) {
    auto e = text.find_first_of("eE");
    if (e == std::string::npos) return text;
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        negative = exponent[0] == '-';
        exponent.erase(0, 1);
    }
    // Leading zeros go only while more than minDigits digits remain, then zeros are padded back:
    // "1.5e-05" with minDigits 1 gives "5" and "1.5E-5"; "5" with minDigits 3 gives "005".
    while (exponent.size() > 1 && exponent[0] == '0' &&
           static_cast<int>(exponent.size()) > minDigits)
        exponent.erase(0, 1);
    while (static_cast<int>(exponent.size()) < minDigits)
        exponent.insert(0, "0");
    return mantissa + "E" + (negative ? "-" : "") + exponent;
}

std::string Trimmed(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::optional<std::string> NonFinite(double value) {
    if (std::isnan(value)) return std::string("NAN");
    if (std::isinf(value)) return std::string(value < 0 ? "-INF" : "INF");
    return std::nullopt;
}

} // namespace

std::string FormatGeneral(double value, int digits) {
    if (auto text = NonFinite(value)) return *text;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
    std::string text = NormalizeExponent(buffer, 1);
    // A negative zero prints as "-0" and is shown as "0"; small negatives such as "-0.001" keep
    // their sign.
    if (text == "-0") text = "0";
    return text;
}

std::string FormatExponent(double value, int digits, int exponentDigits) {
    if (auto text = NonFinite(value)) return *text;
    char buffer[64];
    // The %E precision counts digits after the point, so `digits` 3 prints 1234.5 as "1.23E+03",
    // which becomes "1.23E03" with exponentDigits 2.
    std::snprintf(buffer, sizeof buffer, "%.*E", digits > 0 ? digits - 1 : 0, value);
    return NormalizeExponent(buffer, exponentDigits);
}

std::string FormatFixed(double value, int decimals) {
    if (auto text = NonFinite(value)) return *text;
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::optional<double> ParseNumber(std::string_view text) {
    std::string buffer = Trimmed(text);
    if (buffer.empty()) return std::nullopt;
    // strtod also accepts hex, "inf" and "nan"; only plain decimal forms count here.
    bool digits = false;
    // Letters other than e and E end the parse here, so "inf", "nan" and "0x1p3" are refused
    // before strtod sees them.
    for (char c : buffer) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return std::nullopt;
    }
    if (!digits) return std::nullopt;
    char* stop = nullptr;
    errno = 0;
    double value = std::strtod(buffer.c_str(), &stop);
    // Text left after the number is refused: "1.2.3" stops at the second point.
    if (stop != buffer.c_str() + buffer.size()) return std::nullopt;
    // Only overflow is refused; an underflow such as "1e-400" also sets ERANGE but gives zero or a
    // tiny value and is accepted.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

std::optional<long long> ParseInteger(std::string_view text) {
    std::string buffer = Trimmed(text);
    if (buffer.empty()) return std::nullopt;
    char* stop = nullptr;
    errno = 0;
    long long value = std::strtoll(buffer.c_str(), &stop, 10);
    // Out-of-range values set ERANGE and are refused rather than clamped to the long long limits.
    if (stop != buffer.c_str() + buffer.size() || errno == ERANGE) return std::nullopt;
    return value;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string ToUpperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string ToLowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool IsNonFiniteText(std::string_view text) {
    const std::string upper = ToUpperAscii(text);
    // These are exactly the spellings NonFinite writes, in any letter case; "+INF" is not one of
    // them.
    return upper == "NAN" || upper == "INF" || upper == "-INF";
}

} // namespace kr
