#pragma once

#include "expression/Operations.h"

#include <cstdint>
#include <string_view>

namespace kr {

enum class TTokenKind : std::uint8_t {
    End,       // end of the text
    LineEnd,   // CR, LF, CR LF or LF CR: ends one expression
    Operation, // an operator or function of the operation table; the parser picks the
               // binary or prefix form and demands "(" after a function name
    LeftParen,
    RightParen,
    Number,
    Uniform,
    Gaussian,
    Pi,
    Time,
    StateRef,
    ParameterRef,
    RateRef, // X[n], k[n], t[n]
    SubstrateRef,
    ModifierRef,
    GlobalRef,
    Name,  // user-form quantities
    Error, // unknown character, unconvertible number or index
};

struct TToken {
    TTokenKind Kind = TTokenKind::End;
    std::uint32_t Begin = 0; // position of the token text
    std::uint32_t Length = 0;
    double Value = 0.0;               // Number
    std::uint32_t Index = 0;          // references: the index; two-letter references: letter 0..25
    TOpCode Operation = TOpCode::Add; // Operation: the first row with this spelling
};

// Which quantities the scanner knows. IP terms that go to C carry only indexed
// references, so names, two-letter references and TIME are not tokens there.
enum class TLexerMode : std::uint8_t { Expression, IPTermOnly };

// Cuts a text into tokens by longest match; among matches of equal length
// keywords come first, then numbers, indexed references, two-letter
// references and names.
class TExpressionLexer {
public:
    TExpressionLexer(std::string_view text, TLexerMode mode) : text_(text), mode_(mode) {}

    TToken Next();

private:
    TToken ScanWord(std::uint32_t begin);
    TToken ScanNumber(std::uint32_t begin);
    bool ScanReference(std::uint32_t begin, TToken& token) const;

    std::string_view text_;
    TLexerMode mode_;
    std::uint32_t pos_ = 0;
};

} // namespace kr
