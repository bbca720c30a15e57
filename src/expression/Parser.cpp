/*
 * Turns one line of expression text into a flat postfix TSyntaxTree in a single pass over the
 * lexer's tokens. Parse alternates between expecting an operand and expecting an operator. Leaves
 * go straight into the node list, while prefix operators, binary operators and open groups wait on
 * stack_ until a lookahead or closing token shows they are complete; Reduce then appends their
 * node. Because a node is appended only after its operands, the list stays in postfix order and
 * the last node is the root.
 */
#include "expression/SyntaxTree.h"

#include "platform/Errors.h"

#include <limits>

namespace kr {

namespace {

// Prefix and Binary entries are operators weighed by precedence; Parenthesis and Function entries
// are markers that stop every reduction below them.
enum class TEntryKind : std::uint8_t { Prefix, Binary, Parenthesis, Function };

struct TStackEntry {
    TEntryKind Kind;
    TOpCode Operation;
    int Precedence;
    std::uint32_t Left; // Binary: root of the left operand
};

[[noreturn]] void SyntaxError() {
    throw Error("syntax error");
}

// An operator-precedence parser with explicit stacks. It settles every
// shift/reduce choice the way an LALR parser built from the same precedence
// declarations does: reduce when the pending operator binds tighter than the
// lookahead (or equally and left-associative), fail on equal non-associative
// operators, shift otherwise.
class TParser {
public:
    TParser(std::string_view text, TLexerMode mode, TTokenObserver* observer)
        : text_(text), lexer_(text, mode), observer_(observer) {}

    TSyntaxTree Parse();

private:
    void PushLeaf(const TToken& token);
    void Reduce(const TStackEntry& entry);
    void ReduceFor(const TOperationInfo& lookahead);
    void ReduceToMarker(bool closing);
    std::uint32_t LastNode() const { return static_cast<std::uint32_t>(tree_.Nodes.size() - 1); }

    std::string_view text_;
    TExpressionLexer lexer_;
    TTokenObserver* observer_;
    TSyntaxTree tree_;
    std::vector<TStackEntry> stack_;
};

TSyntaxTree TParser::Parse() {
    // Text offsets and lengths are kept in 32-bit node fields, so longer text is rejected before
    // any token is read.
    if (text_.size() >= std::numeric_limits<std::uint32_t>::max()) SyntaxError();
    bool expectOperand = true;
    for (;;) {
        TToken token = lexer_.Next();
        // Placeholder; FindOperationSpeltAs overwrites it when it finds a row.
        TOpCode operation = TOpCode::Add;
        if (expectOperand) {
            if (token.Kind == TTokenKind::LeftParen) {
                stack_.push_back({TEntryKind::Parenthesis, TOpCode::Add, 0, 0});
            } else if (token.Kind == TTokenKind::Operation &&
                       OperationInfo(token.Operation).Mode == TOperationMode::Function) {
                // The function's own "(" is consumed here, so one Function marker stands for both
                // name and parenthesis, and its ")" yields a Function node rather than a
                // Parentheses node.
                if (lexer_.Next().Kind != TTokenKind::LeftParen) SyntaxError();
                stack_.push_back({TEntryKind::Function, token.Operation, 0, 0});
            } else if (token.Kind == TTokenKind::Operation) {
                // In operand position an operator token needs a prefix spelling: "-" becomes
                // Negate, while "*" or a binary-only word fails.
                if (!FindOperationSpeltAs(token.Operation, TOperationMode::Prefix, operation))
                    SyntaxError();
                stack_.push_back(
                    {TEntryKind::Prefix, operation, OperationInfo(operation).Precedence, 0});
            } else {
                PushLeaf(token);
                expectOperand = false;
            }
            // Markers and prefix operators still need their operand, so expectOperand stays true.
            continue;
        }
        if (token.Kind == TTokenKind::Operation &&
            FindOperationSpeltAs(token.Operation, TOperationMode::Binary, operation)) {
            const TOperationInfo& info = OperationInfo(operation);
            ReduceFor(info);
            // ReduceFor has just closed every tighter operator, so the last node is the complete
            // left operand: in a*b+c it is the node of a*b, in a+b*c it is b.
            stack_.push_back({TEntryKind::Binary, operation, info.Precedence, LastNode()});
            expectOperand = true;
        } else if (token.Kind == TTokenKind::RightParen) {
            // expectOperand stays false: the closed group counts as an operand.
            ReduceToMarker(true);
        } else if (token.Kind == TTokenKind::LineEnd) {
            ReduceToMarker(false);
            // One expression per text: a further line would be a second value.
            if (lexer_.Next().Kind != TTokenKind::End) SyntaxError();
            return std::move(tree_);
        } else {
            // Two operands in a row, a prefix-only word such as NOT, or a "(" right after an
            // operand all end here.
            SyntaxError();
        }
    }
}

void TParser::PushLeaf(const TToken& token) {
    TSyntaxNode node;
    switch (token.Kind) {
    case TTokenKind::Number:
        node.Kind = TNodeKind::Number;
        node.Value = token.Value;
        break;
    case TTokenKind::Pi:
        node.Kind = TNodeKind::Pi;
        break;
    case TTokenKind::Time:
        node.Kind = TNodeKind::Time;
        break;
    case TTokenKind::Uniform:
        node.Kind = TNodeKind::Uniform;
        break;
    case TTokenKind::Gaussian:
        node.Kind = TNodeKind::Gaussian;
        break;
    case TTokenKind::StateRef:
        node.Kind = TNodeKind::StateRef;
        break;
    case TTokenKind::ParameterRef:
        node.Kind = TNodeKind::ParameterRef;
        break;
    case TTokenKind::RateRef:
        node.Kind = TNodeKind::RateRef;
        break;
    case TTokenKind::SubstrateRef:
    case TTokenKind::ModifierRef:
    case TTokenKind::GlobalRef:
    case TTokenKind::Name:
        node.Kind = TNodeKind::CheckValue;
        break;
    default:
        SyntaxError();
    }
    // Every accepted leaf keeps its token's index and text span; the observer is called only after
    // the switch accepted the token, so it sees leaves in text order.
    node.Index = token.Index;
    node.TextBegin = token.Begin;
    node.TextLength = token.Length;
    if (observer_) observer_->OnToken(token, text_);
    tree_.Nodes.push_back(node);
}

void TParser::Reduce(const TStackEntry& entry) {
    TSyntaxNode node;
    node.Operation = entry.Operation;
    switch (entry.Kind) {
    case TEntryKind::Prefix:
        node.Kind = TNodeKind::Unary;
        break;
    case TEntryKind::Binary:
        node.Kind = TNodeKind::Binary;
        node.Left = entry.Left;
        break;
    case TEntryKind::Parenthesis:
        node.Kind = TNodeKind::Parentheses;
        break;
    case TEntryKind::Function:
        node.Kind = TNodeKind::Function;
        break;
    }
    tree_.Nodes.push_back(node);
}

void TParser::ReduceFor(const TOperationInfo& lookahead) {
    while (!stack_.empty()) {
        const TStackEntry& top = stack_.back();
        if (top.Kind != TEntryKind::Prefix && top.Kind != TEntryKind::Binary) return;
        // With - (8) on top and ^ (9) ahead, -2^2 shifts and becomes -(2^2); with NOT (10) on top
        // and = (4) ahead, NOT a = b reduces to (NOT a) = b.
        if (top.Precedence < lookahead.Precedence) return;
        if (top.Precedence == lookahead.Precedence) {
            if (lookahead.Associativity == TAssociativity::None)
                SyntaxError(); // a = b = c, a < b < c
            if (lookahead.Associativity == TAssociativity::Right) return;
        }
        // Reduce reads through the reference top, so it must run before pop_back.
        Reduce(top);
        stack_.pop_back();
    }
}

void TParser::ReduceToMarker(bool closing) {
    while (!stack_.empty()) {
        // Copied, since the entry is popped before Reduce uses it.
        TStackEntry top = stack_.back();
        stack_.pop_back();
        if (top.Kind == TEntryKind::Parenthesis || top.Kind == TEntryKind::Function) {
            if (!closing) SyntaxError(); // unclosed "("
            Reduce(top);
            return;
        }
        Reduce(top);
    }
    if (closing) SyntaxError(); // ")" without "("
}

} // namespace

TSyntaxTree ParseExpression(std::string_view text, TLexerMode mode, TTokenObserver* observer) {
    return TParser(text, mode, observer).Parse();
}

} // namespace kr
