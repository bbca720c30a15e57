#pragma once

#include "expression/Lexer.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kr {

enum class TNodeKind : std::uint8_t {
    Number, // Value
    Pi,
    Time,         // 1.0
    Uniform,      // RANDU
    Gaussian,     // RANDG
    CheckValue,   // a name or two-letter reference: 1 + a uniform draw
    StateRef,     // X[Index]
    ParameterRef, // k[Index]
    RateRef,      // t[Index]
    Unary,        // prefix Operation applied to the node before it
    Binary,       // Operation; left operand at Left, right operand is the node before it
    Function,     // function Operation applied to the node before it
    Parentheses,  // ( node before it )
};

struct TSyntaxNode {
    TNodeKind Kind = TNodeKind::Number;
    TOpCode Operation = TOpCode::Add; // a row of the operation table
    std::uint32_t Index = 0;
    std::uint32_t Left = 0;
    std::uint32_t TextBegin = 0; // token text of leaves
    std::uint32_t TextLength = 0;
    double Value = 0.0;
};

// A parsed expression as nodes in postfix order: every operand precedes its
// operator, so a forward walk evaluates and the last node is the root. Kept
// flat so that 10^5 nesting levels need neither recursion nor many allocations.
struct TSyntaxTree {
    std::vector<TSyntaxNode> Nodes;
    std::uint32_t Root() const { return static_cast<std::uint32_t>(Nodes.size() - 1); }
};

// Leaf tokens that the caller may want to see while parsing (check mode
// collects the names and letters in the order of the text).
class TTokenObserver {
public:
    virtual ~TTokenObserver() = default;
    virtual void OnToken(const TToken& token, std::string_view text) = 0;
};

// Parses one expression followed by one line end; anything else raises
// Error("syntax error"). The caller appends the line end.
TSyntaxTree ParseExpression(std::string_view text, TLexerMode mode,
                            TTokenObserver* observer = nullptr);

} // namespace kr
