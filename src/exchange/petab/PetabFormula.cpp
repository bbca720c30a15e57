/*
 * Converts a PEtab infix formula into the program's expression language in two passes. Tokens
 * splits the text into number, name and operator tokens, with a closing End token. TTranslator
 * then walks them by recursive descent from the loosest level (||) to the tightest (primary) and
 * builds a fully parenthesised text. TranslateFormula supplies a resolver that turns each
 * identifier into an X[index] slot. FormulaIdentifiers supplies none, so identifiers become "0"
 * and only the collected Names list is returned. Every problem is raised as Error, with a message
 * that names the offending token or function.
 */
#include "exchange/petab/PetabFormula.h"

#include "platform/Errors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace kr::petab {

namespace {

struct TToken {
    // The End token lets the parser always peek at t_[p_]. No rule consumes it, so p_ never moves
    // past the last element.
    enum Kind { Number, Name, Op, End } Type = End;
    std::string Text;
};

// Numbers take digits and dots greedily. An exponent is consumed only when a digit follows it:
// "1e-3" is one Number, but "2ex" becomes Number "2" followed by Name "ex". Names start with a
// letter or underscore.
std::vector<TToken> Tokens(std::string_view s) {
    std::vector<TToken> tokens;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() &&
                                       std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t b = i;
            while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'))
                ++i;
            if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
                size_t e = i + 1;
                if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
                if (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) {
                    i = e;
                    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                        ++i;
                }
            }
            tokens.push_back({TToken::Number, std::string(s.substr(b, i - b))});
        } else if (std::isalpha(c) || c == '_') {
            size_t b = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                ++i;
            tokens.push_back({TToken::Name, std::string(s.substr(b, i - b))});
        } else {
            // Two-character operators are tried before single ones, so "<=" is not split into "<"
            // and "=". "**" is stored as "^". A lone character outside the allowed set, such as
            // "=" or "&", raises Error.
            static const char* two[] = {"**", "<=", ">=", "==", "!=", "&&", "||"};
            std::string op(1, s[i]);
            for (const char* t : two)
                if (s.substr(i, 2) == t) op = t;
            if (op.size() == 1 && std::string("+-*/^()<>!,").find(s[i]) == std::string::npos)
                throw Error("the character '" + op + "' is not part of a formula");
            i += op.size();
            tokens.push_back({TToken::Op, op == "**" ? "^" : op});
        }
    }
    // Appended even for empty or all-blank input, which then fails in Primary with "the formula
    // ends too early".
    tokens.push_back({TToken::End, ""});
    return tokens;
}

// Recursive descent over the tokens; every result is a parenthesised text of the
// program's language.
class TTranslator {
public:
    // resolve may be null. Primary then records names and emits "0" without resolving anything.
    TTranslator(std::vector<TToken> tokens,
                const std::function<std::optional<int>(const std::string&)>* resolve)
        : t_(std::move(tokens)), resolve_(resolve) {}

    // The whole token list must be consumed. For "a b", Or stops at "b" and the formula is refused
    // with "unexpected 'b'".
    std::string Whole() {
        std::string e = Or();
        if (t_[p_].Type != TToken::End) throw Error("unexpected '" + t_[p_].Text + "'");
        return e;
    }
    // Identifiers in order of first use, without duplicates. Function names and the constants pi,
    // e, true and false return before the push, so they are left out. "time" and "t" are included.
    std::vector<std::string> Names;

private:
    bool Is(const char* op) const { return t_[p_].Type == TToken::Op && t_[p_].Text == op; }
    void Expect(const char* op) {
        if (!Is(op))
            throw Error(
                std::string("'") + op + "' expected" +
                (t_[p_].Type == TToken::End ? " at the end" : " before '" + t_[p_].Text + "'"));
        ++p_;
    }
    // Precedence runs Or, And, Compare, Sum, Product, Unary, Power, Primary, and each binary level
    // folds left to right. For example, "a-b-c" becomes "((a-b)-c)".
    std::string Or() {
        std::string a = And();
        while (Is("||")) {
            ++p_;
            a = "(" + a + " OR " + And() + ")";
        }
        return a;
    }
    std::string And() {
        std::string a = Compare();
        while (Is("&&")) {
            ++p_;
            a = "(" + a + " AND " + Compare() + ")";
        }
        return a;
    }
    // "==" maps to "=" and "!=" to "<>". Chained comparisons fold left: "a<b<c" becomes
    // "((a<b)<c)".
    std::string Compare() {
        std::string a = Sum();
        static const std::map<std::string, std::string> ops = {
            {"<", "<"}, {">", ">"}, {"<=", "<="}, {">=", ">="}, {"==", "="}, {"!=", "<>"}};
        while (t_[p_].Type == TToken::Op && ops.count(t_[p_].Text)) {
            std::string op = ops.at(t_[p_++].Text);
            a = "(" + a + op + Sum() + ")";
        }
        return a;
    }
    std::string Sum() {
        std::string a = Product();
        while (Is("+") || Is("-")) {
            std::string op = t_[p_++].Text;
            a = "(" + a + op + Product() + ")";
        }
        return a;
    }
    std::string Product() {
        std::string a = Unary();
        while (Is("*") || Is("/")) {
            std::string op = t_[p_++].Text;
            a = "(" + a + op + Unary() + ")";
        }
        return a;
    }
    // Signs and "!" bind looser than "^", because Power sits below Unary: "-x^2" gives "(-(x^2))".
    std::string Unary() {
        if (Is("-")) {
            ++p_;
            return "(-" + Unary() + ")";
        }
        if (Is("+")) {
            ++p_;
            return Unary();
        }
        if (Is("!")) {
            ++p_;
            return "(NOT " + Unary() + ")";
        }
        return Power();
    }
    // The exponent is parsed through Unary, so "2^-x" is accepted, and "2^3^2" gives "(2^(3^2))".
    std::string Power() {
        std::string a = Primary();
        if (Is("^")) {
            ++p_;
            a = "(" + a + "^" + Unary() + ")"; // right-associative; -x binds the exponent
        }
        return a;
    }
    // Each argument is a full Or expression, so comparisons and logic may appear inside calls.
    // "f()" yields an empty list, which arity checks then reject.
    std::vector<std::string> Arguments() {
        std::vector<std::string> args;
        Expect("(");
        if (!Is(")")) {
            args.push_back(Or());
            while (Is(",")) {
                ++p_;
                args.push_back(Or());
            }
        }
        Expect(")");
        return args;
    }
    // One-argument log is the natural log. log(x, b) becomes a quotient of natural logs, and log2
    // is LOG(x)/LOG(2). For example, log(8, 2) gives "(LOG(8)/LOG(2))".
    std::string Call(const std::string& name) {
        std::vector<std::string> a = Arguments();
        auto arity = [&](size_t n) {
            if (a.size() != n)
                throw Error("the function '" + name + "' takes " + std::to_string(n) +
                            (n == 1 ? " argument" : " arguments"));
        };
        static const std::map<std::string, std::string> unary = {
            {"exp", "EXP"},     {"ln", "LOG"},      {"log10", "LOG10"}, {"sqrt", "SQRT"},
            {"abs", "ABS"},     {"sin", "SIN"},     {"cos", "COS"},     {"tan", "TAN"},
            {"arcsin", "ASIN"}, {"arccos", "ACOS"}, {"arctan", "ATAN"}, {"asin", "ASIN"},
            {"acos", "ACOS"},   {"atan", "ATAN"},   {"floor", "FLOOR"}, {"ceil", "CEIL"}};
        if (auto it = unary.find(name); it != unary.end()) {
            arity(1);
            return "(" + it->second + "(" + a[0] + "))";
        }
        if (name == "log") {
            if (a.size() == 1) return "(LOG(" + a[0] + "))";
            arity(2); // log(x, base)
            return "(LOG(" + a[0] + ")/LOG(" + a[1] + "))";
        }
        if (name == "log2") {
            arity(1);
            return "(LOG(" + a[0] + ")/LOG(2))";
        }
        if (name == "pow") {
            arity(2);
            return "(" + a[0] + "^" + a[1] + ")";
        }
        throw Error("the function '" + name + "' is not supported");
    }
    std::string Primary() {
        const TToken& token = t_[p_];
        if (token.Type == TToken::Number) {
            ++p_;
            // Reprinting with %.17g keeps the value exactly while normalising the spelling: ".5"
            // becomes "0.5". An overflow such as "1e400" gives inf and is refused.
            double v = std::strtod(token.Text.c_str(), nullptr);
            if (!std::isfinite(v)) throw Error("the number " + token.Text + " is out of range");
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "%.17g", v);
            std::string text = buffer;
            // The language writes numbers as digits with an optional fraction and exponent.
            if (text.find_first_of("ni") != std::string::npos)
                throw Error("the number " + token.Text + " is out of range");
            return text;
        }
        if (token.Type == TToken::Name) {
            ++p_;
            // A name directly followed by "(" is a call, checked before the constants, so "e(1)"
            // is treated as a function call.
            if (Is("(")) return Call(token.Text);
            if (token.Text == "pi") return "PI";
            if (token.Text == "e") return "2.718281828459045";
            if (token.Text == "true") return "1";
            if (token.Text == "false") return "0";
            if (token.Text == "inf" || token.Text == "INF" || token.Text == "nan")
                throw Error("'" + token.Text + "' is not supported in a formula");
            if (std::find(Names.begin(), Names.end(), token.Text) == Names.end())
                Names.push_back(token.Text);
            if (!resolve_) return "0";
            // time and t become X[0] when the resolver gives nothing. Any other unresolved id
            // raises Error.
            if (token.Text == "time" || token.Text == "t") {
                auto index = (*resolve_)(token.Text);
                return "X[" + std::to_string(index ? *index : 0) + "]";
            }
            auto index = (*resolve_)(token.Text);
            if (!index) throw Error("'" + token.Text + "' is neither in the model nor a parameter");
            return "X[" + std::to_string(*index) + "]";
        }
        if (Is("(")) {
            ++p_;
            std::string e = Or();
            Expect(")");
            return "(" + e + ")";
        }
        if (token.Type == TToken::End) throw Error("the formula ends too early");
        throw Error("unexpected '" + token.Text + "'");
    }

    std::vector<TToken> t_;
    size_t p_ = 0;
    const std::function<std::optional<int>(const std::string&)>* resolve_;
};

} // namespace

// The resolver is held by pointer, which is sound because the translator does not outlive this
// call.
std::string TranslateFormula(std::string_view formula,
                             const std::function<std::optional<int>(const std::string&)>& resolve) {
    TTranslator translator(Tokens(formula), &resolve);
    return translator.Whole();
}

// The full parse still runs, so syntax errors and unsupported functions raise Error here as well.
std::vector<std::string> FormulaIdentifiers(std::string_view formula) {
    TTranslator translator(Tokens(formula), nullptr);
    translator.Whole();
    return translator.Names;
}

} // namespace kr::petab
