// Property value checks and key filters.
#include "model/ReactionScheme.h"

#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <array>
#include <cctype>
#include <string_view>

namespace kr {

namespace {

bool IsOneOf(const std::string& text, std::initializer_list<std::string_view> words) {
    // The comparison is exact and case-sensitive.
    for (std::string_view w : words)
        if (text == w) return true;
    return false;
}

[[noreturn]] void Incorrect(const std::string& rowTitle) {
    // Every refusal has the form CR LF, the row title, " is an incorrect value.", then a tab.
    throw Error(std::string("\r\n") + rowTitle + " is an incorrect value." + "\t");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string CheckPropertyValue(const std::string& rowTitle, const std::string& text,
                               bool allowMinus) {
    // "unknown" is accepted in every row, before any other check.
    if (text == "unknown") return text;
    // These text rows are returned unchecked.
    if (IsOneOf(rowTitle, {"Reactant Type", "Compartment", "Inverse", "Signal Generator", "Name"}))
        return text;
    if (rowTitle == "Symbol Name") {
        if (text.empty()) Incorrect(rowTitle);
        return text;
    }
    std::optional<double> value = ParseNumber(text);
    // The text must parse as a number and must not equal MissingValue.
    if (!value || *value == MissingValue) Incorrect(rowTitle);
    // Phase is returned before the sign check, so it accepts negative values even without
    // allowMinus.
    if (rowTitle == "Phase") return text;
    if (*value < 0.0 && !allowMinus) Incorrect(rowTitle);
    if (rowTitle == "Coefficient") {
        // A coefficient must be above zero, so "0" is refused even when allowMinus is set.
        if (!(*value > 0.0)) Incorrect(rowTitle);
        return FormatGeneral(*value);
    }
    return text;
}

bool IsNameCharacter(char key) {
    // Accepted are backspace, digits, underscore, ASCII letters, and the characters " ()*+,-./".
    if (key == '\b' || IsDigit(key) || key == '_') return true;
    if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) return true;
    return std::string_view(" ()*+,-./").find(key) != std::string_view::npos;
}

char FilterValueKey(const std::string& rowTitle, char key) {
    if (rowTitle == "Symbol Name") return IsNameCharacter(key) ? key : '\0';
    // Coefficient rows take only digits, '.' and backspace, with no sign or exponent.
    if (rowTitle == "Coefficient") return (key == '\b' || key == '.' || IsDigit(key)) ? key : '\0';
    // A lower-case 'e' becomes the exponent 'E' in every other row.
    if (key == 'e') key = 'E';
    if (key == '\b' || key == '+' || key == '-' || key == '.' || key == 'E' || IsDigit(key))
        return key;
    // These rows take numbers only; for other rows the letters of "unknown" stay possible.
    if (IsOneOf(rowTitle, {"Concentration", "Amplitude", "Offset", "Cycle", "Phase", "Slope",
                           "Maximum", "Minimum"}))
        return '\0';
    // The letters of "unknown"; upper-case ones are turned into lower case.
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    // Upper-case letters of "unknown" are accepted in lower case: 'U' gives 'u', while 'x' is
    // discarded.
    if (std::string_view("unkow").find(lower) != std::string_view::npos && lower != '\0')
        return lower;
    return '\0';
}

} // namespace kr
