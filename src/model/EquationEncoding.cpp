// Equation encoding, legacy numbered names and the used global parameters.
#include "model/ReactionScheme.h"

#include "expression/Operations.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <cctype>
#include <limits>

namespace kr {

namespace {

// EncodingDelimiters separates equation words and includes the comparison and power signs.
// LegacyDelimiters has only arithmetic signs and parentheses, so in legacy text a word runs on
// through "<", "=", ">" and "^".
constexpr std::string_view EncodingDelimiters = " ()*+-/<=>^";
constexpr std::string_view LegacyDelimiters = " ()*+-/";

// The char is cast to unsigned char because passing a negative char to std::isalpha is undefined.
bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// Accepts S, M or G in either case, the first letter of the two-letter slot and global names.
bool IsSlotOrGlobalLetter(char c) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u == 'S' || u == 'M' || u == 'G';
}

// Returns the index of the first local parameter whose Name equals `word` exactly
// (case-sensitive), or -1 when none does.
int LocalIndex(std::string_view word, const std::vector<TKineticVariable>& locals) {
    for (size_t i = 0; i < locals.size(); ++i)
        if (locals[i].Name == word) return static_cast<int>(i);
    return -1;
}

// The word starting at `pos`: up to the next delimiter.
std::string_view WordAt(std::string_view text, size_t pos, std::string_view delimiters) {
    // When no delimiter follows, the word runs to the end of the text. Both callers skip
    // delimiters first, so the word is never empty.
    size_t end = text.find_first_of(delimiters, pos);
    return text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

[[noreturn]] void CannotParse() {
    throw Error("Cannot parse");
}

} // namespace

// Length of a number word at `pos`. A mantissa ending in "E" followed by a signed exponent
// ("1E-3": the sign is a delimiter) is taken as one number together with the exponent.
size_t EquationNumberLength(std::string_view text, size_t pos, std::string_view word) {
    // A word that parses as a whole number is taken as it stands.
    if (ParseNumber(word)) return word.size();
    // Otherwise the word must have at least two characters, end in "E" or "e", and be a number
    // without that last letter.
    if (word.size() < 2 || std::toupper(static_cast<unsigned char>(word.back())) != 'E' ||
        !ParseNumber(word.substr(0, word.size() - 1)))
        return 0;
    // The sign sits right after the word, because the sign is a delimiter and ends the word.
    size_t sign = pos + word.size();
    if (sign >= text.size() || (text[sign] != '+' && text[sign] != '-')) return 0;
    size_t end = sign + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    // At least one digit is needed, and the exponent must end at the end of the text or at a
    // delimiter. For "2*1E-3)" at pos 2, the word is "1E", the sign is at 4, digits run to 6, and
    // text[6] is ')', so the result is 4. "1E-3x" gives 0.
    if (end == sign + 1 ||
        (end < text.size() && EncodingDelimiters.find(text[end]) == std::string_view::npos))
        return 0;
    return end - pos;
}

std::string EncodeEquation(const std::string& source, const std::vector<TKineticVariable>& locals) {
    // The scan works on a copy, because replacements change its length and positions.
    std::string text = source;
    size_t pos = 0;
    size_t steps = 0;
    while (pos < text.size()) {
        // The limit is the current length of the text. A word that no branch consumes keeps the
        // scan in place, so it ends here with "Cannot parse".
        if (++steps > text.size()) CannotParse();
        if (EncodingDelimiters.find(text[pos]) != std::string_view::npos) {
            ++pos;
            continue;
        }
        std::string_view word = WordAt(text, pos, EncodingDelimiters);
        // Local parameter i becomes two characters: '@' followed by the byte i + 1. The first
        // local becomes '@' and byte 1, and the scan moves past both.
        if (int i = LocalIndex(word, locals); i >= 0) {
            std::string code = "@";
            code += static_cast<char>(i + 1);
            text.replace(pos, word.size(), code);
            pos += 2;
        } else if (EqualsIgnoreCase(word, "TIME")) {
            text.replace(pos, word.size(), "M@");
            pos += 2;
        } else if (IsLanguageWord(word)) {
            pos += word.size();
        } else if (word.size() == 2 && IsSlotOrGlobalLetter(word[0]) && IsLetter(word[1])) {
            text[pos] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos])));
            text[pos + 1] =
                static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos + 1])));
            pos += 2;
        } else if (size_t n = EquationNumberLength(text, pos, word); n > 0) {
            pos += n;
        }
        // Any other word is not consumed: the scan stays on it until the step limit.
    }
    return text;
}

void EncodeEquations(TMathematicalEquation& equation) {
    const auto& locals = equation.LocalParameters;
    // All five texts are encoded before any field is assigned, so a "Cannot parse" from any of
    // them leaves the equation's encoded fields unchanged.
    std::string main = EncodeEquation(equation.MathematicalEquation, locals);
    std::string trigger = EncodeEquation(equation.TriggerEquation, locals);
    std::string otherwise = EncodeEquation(equation.ElseEquation, locals);
    std::string delay = EncodeEquation(equation.DelayEquation, locals);
    std::string priority = EncodeEquation(equation.PriorityEquation, locals);
    equation.EncodedEquation = std::move(main);
    equation.EncodedTrigger = std::move(trigger);
    equation.EncodedElse = std::move(otherwise);
    equation.EncodedDelay = std::move(delay);
    equation.EncodedPriority = std::move(priority);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Delay and priority keep a numeric value only when their whole text is a number, and NaN
    // otherwise.
    equation.DelayValue = ParseNumber(equation.DelayEquation).value_or(nan);
    equation.PriorityValue = ParseNumber(equation.PriorityEquation).value_or(nan);
}

std::string ConvertLegacyNames(const std::string& source,
                               const std::vector<TKineticVariable>& locals,
                               bool standardReactionStep) {
    std::string text = source;
    // Only standard reaction steps use the "V" + n names.
    if (standardReactionStep) {
        // "V" + n (any case, anywhere) -> the name of local parameter n (1-based).
        for (size_t n = 1; n <= locals.size(); ++n) {
            const std::string key = "V" + std::to_string(n);
            const std::string& name = locals[n - 1].Name;
            size_t pos = 0;
            while (pos + key.size() <= text.size()) {
                // The match is case-insensitive and may fall inside a longer word. pos jumps past
                // the inserted name, so that name is not scanned again. With locals {k1, k2},
                // "v2*SA" becomes "k2*SA".
                if (EqualsIgnoreCase(std::string_view(text).substr(pos, key.size()), key)) {
                    text.replace(pos, key.size(), name);
                    pos += name.size();
                } else {
                    ++pos;
                }
            }
        }
    }
    size_t pos = 0;
    size_t steps = 0;
    // The scan uses the same step limit as EncodeEquation: an unrecognised word ends it with
    // "Cannot parse".
    while (pos < text.size()) {
        if (++steps > text.size()) CannotParse();
        if (LegacyDelimiters.find(text[pos]) != std::string_view::npos) {
            ++pos;
            continue;
        }
        std::string_view word = WordAt(text, pos, LegacyDelimiters);
        // The digit becomes a letter: '1' -> 'A' ... '9' -> 'I', so "S1" -> "SA" and "G3" -> "GC".
        // The first letter keeps its case, and "S0" is not converted.
        if (word.size() == 2 && IsSlotOrGlobalLetter(word[0]) && word[1] >= '1' && word[1] <= '9') {
            text[pos + 1] = static_cast<char>('A' + (word[1] - '1'));
            pos += 2;
        } else if (LocalIndex(word, locals) >= 0 ||
                   (word.size() == 2 && IsSlotOrGlobalLetter(word[0]) && IsLetter(word[1]))) {
            // Known local names and two-letter names that already use a letter are kept as they
            // are.
            pos += word.size();
        } else if (size_t n = EquationNumberLength(text, pos, word); n > 0) {
            pos += n;
        }
        // Any other word is not consumed.
    }
    return text;
}

void TReactionScheme::RecomputeUsedGlobals() {
    // The scheme-wide flags are rebuilt from scratch, so a symbol that no longer uses a global
    // stops counting.
    GlobalUsed.fill(false);
    for (const auto& layer : Layers)
        for (const auto& reaction : layer->Reactions) {
            if (reaction->symbolClass() != SymbolClass::MathematicalEquation) continue;
            auto& e = static_cast<TMathematicalEquation&>(*reaction);
            // Each equation's flags and count are rebuilt too.
            e.UsedGlobals.fill(false);
            e.UsedGlobalCount = 0;
            // Only 'A' to 'Z' after the 'G' mark a global. The count grows on every occurrence, so
            // "GA*GA" gives one flag and a count of 2.
            auto mark = [&](char letter) {
                if (letter >= 'A' && letter <= 'Z') {
                    e.UsedGlobals[static_cast<size_t>(letter - 'A')] = true;
                    ++e.UsedGlobalCount;
                }
            };
            // Only the encoded main, trigger and else texts are scanned, not delay or priority.
            // Their two-letter names were upper-cased by EncodeEquation.
            for (const std::string* text : {&e.EncodedEquation, &e.EncodedTrigger, &e.EncodedElse})
                for (size_t i = 0; i + 1 < text->size(); ++i)
                    if ((*text)[i] == 'G') mark((*text)[i + 1]);
            for (const auto& switcher : e.SwitcherSlots)
                for (const std::string* threshold :
                     {&switcher.HighThreshold, &switcher.LowThreshold})
                    if (threshold->size() >= 2) mark((*threshold)[1]);
            // The equation's flags are ORed into the scheme's, so GlobalUsed is the union over
            // every equation.
            if (e.UsedGlobalCount > 0)
                for (size_t i = 0; i < 26; ++i)
                    GlobalUsed[i] = GlobalUsed[i] || e.UsedGlobals[i];
        }
}

} // namespace kr
