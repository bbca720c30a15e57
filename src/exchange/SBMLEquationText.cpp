/*
 * Rewrites converted kinetic-law formulas into slot form and provides small text helpers for such
 * formulas. SlotFormula walks the words between delimiter characters: local parameters are kept,
 * substrates and modifiers become positional symbols (SA, SB, … and MA, MB, …), time becomes
 * "Time", and language words and numbers are copied. Any other word refuses the import through the
 * components. SplitPiecewise cuts the colon-separated piecewise text into parts and repairs each
 * part with BalanceParentheses, and ReplaceWord swaps whole words only.
 */
#include "exchange/SBMLEquationText.h"

#include "exchange/MathML.h"
#include "exchange/SBMLComponents.h"
#include "expression/Operations.h"
#include "model/ReactionScheme.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cctype>

namespace kr {

namespace {

// Every character listed here ends a word and is copied on its own; every other character, the
// colon included, belongs to a word.
constexpr std::string_view Delimiters = "+-*/^ ()%&|!><=?";

// Returns the first match, so a name listed twice always gets the lower slot; returns -1 when the
// word is absent.
int IndexOf(const std::vector<std::string>& list, std::string_view word) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == word) return static_cast<int>(i);
    return -1;
}

// Index of the parenthesis that closes the one at `open`, or npos.
size_t ClosingParenthesis(const std::string& text, size_t open) {
    // This expects text[open] to be '('. The match is the point where the depth count returns to
    // zero.
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')' && --depth == 0) return i;
    }
    return std::string::npos;
}

} // namespace

// The order of the tests matters: a local parameter that shares its name with a species stays a
// parameter, and substrates take precedence over modifiers. For example, with locals {k, Km},
// substrates {A, B} and modifiers {E}, "k*A*B/(Km+E)" becomes "k*SA*SB/(Km+MA)".
std::string SlotFormula(const std::string& formula, const TSBMLFormulaNames& names,
                        const std::string& symbolName, TSBMLComponents& components) {
    std::string out;
    size_t pos = 0;
    while (pos < formula.size()) {
        char c = formula[pos];
        if (Delimiters.find(c) != std::string_view::npos) {
            out += c;
            ++pos;
            continue;
        }
        size_t end = formula.find_first_of(Delimiters, pos);
        std::string word =
            formula.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (IndexOf(names.Locals, word) >= 0) {
            out += word;
        } else if (int s = IndexOf(names.Substrates, word); s >= 0) {
            out += 'S';
            out += static_cast<char>('A' + s);
        } else if (int m = IndexOf(names.Modifiers, word); m >= 0) {
            out += 'M';
            out += static_cast<char>('A' + m);
        } else if (EqualsIgnoreCase(word, "TIME")) {
            out += "Time";
        } else if (IsLanguageWord(word)) {
            out += word;
        } else if (size_t n = EquationNumberLength(formula, pos, word); n > 0) {
            out += formula.substr(pos, n);
            pos += n;
            continue;
        } else if (word.size() == 2 && std::isalpha(static_cast<unsigned char>(word[1])) &&
                   (std::toupper(static_cast<unsigned char>(word[0])) == 'S' ||
                    std::toupper(static_cast<unsigned char>(word[0])) == 'M')) {
            char role = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            int slot = std::toupper(static_cast<unsigned char>(word[1])) - 'A';
            size_t count = role == 'S' ? names.Substrates.size() : names.Modifiers.size();
            if (slot >= static_cast<int>(count))
                components.Refuse(std::string("Error: The ") +
                                      (role == 'S' ? "substrate" : "modifier") + " symbol of [" +
                                      symbolName + "] cannot be found.",
                                  SBMLErrors::CriticalError);
            out += role;
            out += static_cast<char>('A' + slot);
        } else {
            components.Refuse("Error: WinKINO-RAX cannot parse the mathematical equation of [" +
                                  symbolName + "].",
                              SBMLErrors::CannotParse);
        }
        pos += word.size();
    }
    std::erase(out, ' ');
    out = ReplaceInternalOperators(out);
    // A leading factor 1 (a compartment of size 1) says nothing.
    while (out.rfind("(1*", 0) == 0 && ClosingParenthesis(out, 0) == out.size() - 1)
        out = out.substr(3, out.size() - 4);
    if (out.rfind("1*", 0) == 0 && out.size() > 2) out = out.substr(2);
    return out;
}

// The formula has the form value:condition or value:condition:otherwise; a text without a colon
// gives nothing. Every colon after the second one stays in the otherwise part. Cutting can split a
// pair of parentheses, as in "(a:b)" giving "(a" and "b)", which the balancing turns into "(a)"
// and "(b)".
std::optional<TPiecewiseParts> SplitPiecewise(const std::string& formula) {
    size_t first = formula.find(':');
    if (first == std::string::npos) return std::nullopt;
    size_t second = formula.find(':', first + 1);
    TPiecewiseParts parts;
    parts.Value = BalanceParentheses(formula.substr(0, first));
    if (second == std::string::npos) {
        parts.Condition = BalanceParentheses(formula.substr(first + 1));
    } else {
        parts.Condition = BalanceParentheses(formula.substr(first + 1, second - first - 1));
        parts.Otherwise = BalanceParentheses(formula.substr(second + 1));
    }
    return parts;
}

// Only the counts are compared, not the order, so ")(" is returned unchanged. Missing closers are
// appended, and missing openers are put in front.
std::string BalanceParentheses(std::string text) {
    long open = std::count(text.begin(), text.end(), '(');
    long close = std::count(text.begin(), text.end(), ')');
    if (open > close) text.append(static_cast<size_t>(open - close), ')');
    if (close > open) text.insert(0, static_cast<size_t>(close - open), '(');
    return text;
}

// Matching is exact and case-sensitive on whole words. For example, replacing "k" in "k1*k"
// changes only the second word.
std::string ReplaceWord(const std::string& text, const std::string& word,
                        const std::string& replacement) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        if (Delimiters.find(text[pos]) != std::string_view::npos) {
            out += text[pos++];
            continue;
        }
        size_t end = text.find_first_of(Delimiters, pos);
        std::string current =
            text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        out += current == word ? replacement : current;
        pos += current.size();
    }
    return out;
}

} // namespace kr
