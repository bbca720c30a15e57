/*
 * Cuts an expression text into tokens, one per call of Next. Next skips blanks and tabs, hands
 * digits to ScanNumber and letters to ScanWord, and matches anything else against the operator
 * symbols by longest match. The keyword and symbol lists are built at compile time from the
 * spellings of the operation table, split by whether a spelling starts with a letter. ScanWord
 * tries an indexed reference first, then keywords, two-letter references and names; in IPTermOnly
 * mode it accepts keywords only. The lexer only views the text, so the caller must keep it alive
 * while tokens are read, and positions are 32-bit offsets into it.
 */
#include "expression/Lexer.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kr {

namespace {

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// The apostrophe and comma count as name characters too, so a name such as A',B runs on through
// them; a blank ends it.
bool IsNameChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '\'' || c == ',';
}
// ASCII only. Keyword matches compare the upper-cased text against the keyword letters as they
// stand.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

struct TKeyword {
    std::string_view Text;
    TTokenKind Kind;
    TOpCode Operation; // of TTokenKind::Operation
};

// Words that are operands rather than operations.
constexpr TKeyword OperandKeywords[] = {
    {UniformWord, TTokenKind::Uniform, TOpCode::PushUniform},
    {GaussianWord, TTokenKind::Gaussian, TOpCode::PushGaussian},
    {PiWord, TTokenKind::Pi, TOpCode::PushConstant},
    {TimeWord, TTokenKind::Time, TOpCode::PushConstant},
};
// There is one operand keyword row for each operand word declared with the operation table.
static_assert(std::size(OperandKeywords) == std::size(OperandWords));

// Sizes the arrays of CollectSpellings by counting the table spellings that start with a letter
// (words) or with anything else (symbols).
constexpr std::size_t CountSpellings(bool words) {
    std::size_t count = 0;
    for (const TOperationInfo& info : Operations)
        ForEachSpelling(info, [&](std::string_view spelling) {
            if (IsLetter(spelling[0]) == words) ++count;
        });
    return count;
}

// The spellings of the operation table, split once into words (the keywords, with the
// operand words after them) and symbols.
template <bool Words> constexpr auto CollectSpellings() {
    constexpr std::size_t extra = Words ? std::size(OperandKeywords) : 0;
    // The count and the fill must split by the same test, or n would run past or fall short of the
    // array size.
    std::array<TKeyword, CountSpellings(Words) + extra> list{};
    std::size_t n = 0;
    for (const TOperationInfo& info : Operations)
        ForEachSpelling(info, [&](std::string_view spelling) {
            if (IsLetter(spelling[0]) == Words)
                list[n++] = {spelling, TTokenKind::Operation, info.Code};
        });
    if constexpr (Words)
        for (const TKeyword& keyword : OperandKeywords)
            list[n++] = keyword;
    return list;
}

constexpr auto Keywords = CollectSpellings<true>();
constexpr auto Symbols = CollectSpellings<false>();

// Prefix test: true when text starts with keyword, even if the text runs on beyond it.
bool MatchesIgnoreCase(std::string_view text, std::string_view keyword) {
    if (text.size() < keyword.size()) return false;
    for (size_t i = 0; i < keyword.size(); ++i)
        if (Upper(text[i]) != keyword[i]) return false;
    return true;
}

// Index of a reference: "0" or digits without a leading zero, as a 32-bit int.
bool ScanIndex(std::string_view text, size_t& pos, std::uint32_t& index) {
    size_t begin = pos;
    if (pos >= text.size() || !IsDigit(text[pos])) return false;
    // A leading 0 is the whole index. For "01" the scan stops after the 0, and the caller then
    // finds no ']'.
    if (text[pos] == '0') {
        ++pos;
    } else {
        while (pos < text.size() && IsDigit(text[pos]))
            ++pos;
    }
    std::uint64_t value = 0;
    for (size_t i = begin; i < pos; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // The limit is checked per digit, so a long run of digits cannot overflow the 64-bit sum;
        // 2147483648 fails here.
        if (value > 2147483647u) return false;
    }
    index = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace

// At the end of the text this returns an End token, and it keeps returning one on later calls
// because pos_ stays there.
TToken TExpressionLexer::Next() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
        ++pos_;
    TToken token;
    token.Begin = pos_;
    if (pos_ >= text_.size()) {
        token.Kind = TTokenKind::End;
        return token;
    }
    const char c = text_[pos_];
    const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    auto single = [&](TTokenKind kind, std::uint32_t length = 1) {
        token.Kind = kind;
        token.Length = length;
        pos_ += length;
        return token;
    };
    switch (c) {
    case '\r':
        // A CR LF or LF CR pair is one line end of length 2; two CRs in a row are two line ends.
        return single(TTokenKind::LineEnd, next == '\n' ? 2 : 1);
    case '\n':
        return single(TTokenKind::LineEnd, next == '\r' ? 2 : 1);
    case '(':
        return single(TTokenKind::LeftParen);
    case ')':
        return single(TTokenKind::RightParen);
    default:
        break;
    }
    if (IsDigit(c)) return ScanNumber(pos_);
    if (IsLetter(c)) return ScanWord(pos_);
    // The longest operator symbol of the table; of rows spelt alike the first
    // (the binary one) stands for all.
    const std::string_view rest = text_.substr(pos_);
    std::uint32_t length = 0;
    for (const TKeyword& symbol : Symbols) {
        // A symbol must start with c and be strictly longer than the best so far. Where a one- and
        // a two-character symbol both match, the longer wins; among equal lengths the first in
        // table order is kept.
        if (symbol.Text[0] == c && symbol.Text.size() > length && rest.starts_with(symbol.Text)) {
            length = static_cast<std::uint32_t>(symbol.Text.size());
            token.Operation = symbol.Operation;
        }
    }
    // An unknown character becomes an Error token of length 1, so scanning can go on after it.
    return length > 0 ? single(TTokenKind::Operation, length) : single(TTokenKind::Error);
}

// Takes an integer part that is 0 alone or has no leading zero, then an optional fraction with at
// least one digit. So "012" scans as 0 followed by a second number 12, and in "1.e5" only "1" is
// the number.
TToken TExpressionLexer::ScanNumber(std::uint32_t begin) {
    size_t pos = begin;
    if (text_[pos] == '0') {
        ++pos;
    } else {
        while (pos < text_.size() && IsDigit(text_[pos]))
            ++pos;
    }
    if (pos + 1 < text_.size() && text_[pos] == '.' && IsDigit(text_[pos + 1])) {
        pos += 2;
        while (pos < text_.size() && IsDigit(text_[pos]))
            ++pos;
    }
    // An E with no digit after it (and after its optional sign) stays out of the number: in "2E+"
    // the number is 2 and the E starts the next token.
    if (pos < text_.size() && (text_[pos] == 'E' || text_[pos] == 'e')) {
        size_t exponent = pos + 1;
        if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-'))
            ++exponent;
        if (exponent < text_.size() && IsDigit(text_[exponent])) {
            pos = exponent;
            while (pos < text_.size() && IsDigit(text_[pos]))
                ++pos;
        }
    }
    TToken token;
    token.Kind = TTokenKind::Number;
    token.Begin = begin;
    token.Length = static_cast<std::uint32_t>(pos - begin);
    pos_ = static_cast<std::uint32_t>(pos);

    const char* first = text_.data() + begin;
    const char* last = text_.data() + pos;
    // Any other conversion failure, or a read that stops short of the scanned text, makes the
    // whole token an Error.
    auto [end, ec] = std::from_chars(first, last, token.Value);
    // On out-of-range from_chars leaves token.Value unset, so a terminated copy is read again by
    // strtod. For example, 1E-400 becomes 0, while 1E400 becomes infinity and so an Error token.
    if (ec == std::errc::result_out_of_range) {
        // Too small a value reads as 0 or a subnormal; too large cannot be converted.
        std::string copy(first, last);
        errno = 0;
        token.Value = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(token.Value)) token.Kind = TTokenKind::Error;
    } else if (ec != std::errc() || end != last) {
        token.Kind = TTokenKind::Error;
    }
    return token;
}

// The reference letters are case-sensitive: x[1] or K[1] is not an indexed reference.
bool TExpressionLexer::ScanReference(std::uint32_t begin, TToken& token) const {
    const char c = text_[begin];
    if ((c != 'X' && c != 'k' && c != 't') || begin + 1 >= text_.size() || text_[begin + 1] != '[')
        return false;
    size_t pos = begin + 2;
    std::uint32_t index = 0;
    if (!ScanIndex(text_, pos, index) || pos >= text_.size() || text_[pos] != ']') {
        // An index that cannot be converted is an error token; any other
        // mismatch leaves the letter to the name rule.
        size_t digits = begin + 2;
        while (digits < text_.size() && IsDigit(text_[digits]))
            ++digits;
        // This is the shape of a reference whose index only overflows: digits without a leading
        // zero, then a closing bracket. X[2147483648] becomes one Error token of 13 characters,
        // while X[01] or a lone X[ returns false.
        bool wellFormed = digits > begin + 2 && text_[begin + 2] != '0' && digits < text_.size() &&
                          text_[digits] == ']';
        if (!wellFormed) return false;
        token.Kind = TTokenKind::Error;
        token.Length = static_cast<std::uint32_t>(digits + 1 - begin);
        return true;
    }
    token.Kind = c == 'X' ? TTokenKind::StateRef
                          : (c == 'k' ? TTokenKind::ParameterRef : TTokenKind::RateRef);
    token.Index = index;
    // The length covers letter, brackets and digits: X[12] is 5 characters.
    token.Length = static_cast<std::uint32_t>(pos + 1 - begin);
    return true;
}

TToken TExpressionLexer::ScanWord(std::uint32_t begin) {
    TToken token;
    token.Begin = begin;
    if (ScanReference(begin, token)) {
        pos_ = begin + token.Length;
        return token;
    }
    std::string_view rest = text_.substr(begin);
    // In this mode TIME is never a keyword and no name is formed. A keyword may be followed
    // directly by more letters, which then start the next token.
    if (mode_ == TLexerMode::IPTermOnly) {
        // Only keywords: the longest keyword that starts here, else the letter alone.
        token.Kind = TTokenKind::Error;
        token.Length = 1;
        size_t best = 0;
        for (const TKeyword& keyword : Keywords) {
            if (keyword.Kind != TTokenKind::Time && keyword.Text.size() > best &&
                MatchesIgnoreCase(rest, keyword.Text)) {
                best = keyword.Text.size();
                token.Kind = keyword.Kind;
                token.Operation = keyword.Operation;
                token.Length = static_cast<std::uint32_t>(best);
            }
        }
        pos_ = begin + token.Length;
        return token;
    }

    // A name runs from its letter over every following name character, so SA_1 is one name, not
    // the reference SA.
    size_t length = 1;
    while (length < rest.size() && IsNameChar(rest[length]))
        ++length;
    token.Length = static_cast<std::uint32_t>(length);
    pos_ = static_cast<std::uint32_t>(begin + length);
    // Every keyword is made of name characters, so a keyword wins only when it
    // spans the whole name.
    for (const TKeyword& keyword : Keywords) {
        // A keyword must match the full name length, ignoring case.
        if (keyword.Text.size() == length && MatchesIgnoreCase(rest, keyword.Text)) {
            token.Kind = keyword.Kind;
            token.Operation = keyword.Operation;
            return token;
        }
    }
    const char first = Upper(rest[0]);
    // Applies to exactly two letters with S, M or G first, in either case: sa and SA both give
    // substrate index 0, and Gz gives global index 25. This test comes after the keywords, so a
    // two-letter keyword would win.
    if (length == 2 && IsLetter(rest[1]) && (first == 'S' || first == 'M' || first == 'G')) {
        token.Kind = first == 'S'   ? TTokenKind::SubstrateRef
                     : first == 'M' ? TTokenKind::ModifierRef
                                    : TTokenKind::GlobalRef;
        token.Index = static_cast<std::uint32_t>(Upper(rest[1]) - 'A');
        return token;
    }
    token.Kind = TTokenKind::Name;
    return token;
}

} // namespace kr
