#pragma once

#include "expression/NumericOperations.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kr {

// How an operation takes its operands.
enum class TOperationMode : std::uint8_t {
    Binary,   // a op b
    Prefix,   // op a
    Function, // NAME(a)
};

enum class TAssociativity : std::uint8_t { Left, Right, None };

// MATLAB's grouping of operators, tightest last; a call groups like an operand.
enum class TMATLABLevel : std::uint8_t {
    Or = 1,       // ||
    And = 2,      // &&
    Relation = 3, // == ~= < > <= >=
    Add = 4,      // + -
    Multiply = 5, // * /
    Prefix = 6,   // unary + - ~
    Power = 7,    // ^
    Call = 8,     // name(operands), operands and parentheses
};

// The C type of an operation's result; C computes int op int in int.
enum class TCType : std::uint8_t {
    Double,
    Int,      // 0/1 of comparisons and logic, the int of fact
    Operand,  // the type of its operand (the signs)
    Promoted, // double: an int op int gets "(double)" before its left operand, so 1/2 is 0.5
};

// Every operator and function of the expression language, one row each:
//   opcode, mode, spellings (blank-separated, case-insensitive words),
//   precedence (binary and prefix operators; higher binds tighter), associativity,
//   C text ('%' stands for each operand in turn), C type, evaluation,
//   MATLAB/Octave spelling (an operator, or the name of a function called with the operands)
//   and its MATLAB grouping level.
// The lexer, the parser, the compiled form, the interpreter, the C and MATLAB translations
// and the word lists of the equation texts all read this table; a new function is one more
// row.
// clang-format off
#define KR_OPERATIONS(ROW)                                                                                                 \
    ROW(Add,          Binary,   "+",     6,  Left,  "%+%",                Promoted, Sum,            "+",         Add)      \
    ROW(Subtract,     Binary,   "-",     6,  Left,  "%-%",                Promoted, Difference,     "-",         Add)      \
    ROW(Multiply,     Binary,   "*",     7,  Left,  "%*%",                Promoted, Product,        "*",         Multiply) \
    ROW(Divide,       Binary,   "/",     7,  Left,  "%/%",                Promoted, CheckedDivide,  "/",         Multiply) \
    ROW(Power,        Binary,   "^ **",  9,  Right, "pow(%,%)",           Double,   Power,          "^",         Power)    \
    ROW(Modulo,       Binary,   "MOD",   7,  Left,  "fmod(%,%)",          Double,   Modulo,         "rem",       Call)     \
    ROW(Equal,        Binary,   "=",     4,  None,  "%==%",               Int,      IsEqual,        "==",        Relation) \
    ROW(NotEqual,     Binary,   "<>",    4,  None,  "%!=%",               Int,      IsNotEqual,     "~=",        Relation) \
    ROW(Less,         Binary,   "<",     5,  None,  "%<%",                Int,      IsLess,         "<",         Relation) \
    ROW(Greater,      Binary,   ">",     5,  None,  "%>%",                Int,      IsGreater,      ">",         Relation) \
    ROW(LessEqual,    Binary,   "<=",    5,  None,  "%<=%",               Int,      IsLessEqual,    "<=",        Relation) \
    ROW(GreaterEqual, Binary,   ">=",    5,  None,  "%>=%",               Int,      IsGreaterEqual, ">=",        Relation) \
    ROW(And,          Binary,   "AND",   2,  Left,  "%&&%",               Int,      LogicalAnd,     "&&",        And)      \
    ROW(Or,           Binary,   "OR",    1,  Left,  "%||%",               Int,      LogicalOr,      "||",        Or)       \
    /* C's "^" is bitwise and rejects double operands: compare the truth values */                                         \
    ROW(Xor,          Binary,   "XOR",   3,  Left,  "((%)!=0)!=((%)!=0)", Int,      LogicalXor,     "xor",       Call)     \
    ROW(Plus,         Prefix,   "+",     8,  Right, "+%",                 Operand,  Identity,       "+",         Prefix)   \
    ROW(Negate,       Prefix,   "-",     8,  Right, "-%",                 Operand,  Negated,        "-",         Prefix)   \
    ROW(Not,          Prefix,   "NOT",   10, Right, "!%",                 Int,      LogicalNot,     "~",         Prefix)   \
    ROW(Abs,          Function, "ABS",   0,  None,  "fabs(%)",            Double,   AbsoluteValue,  "abs",       Call)     \
    ROW(Sqrt,         Function, "SQRT",  0,  None,  "sqrt(%)",            Double,   SquareRoot,     "sqrt",      Call)     \
    ROW(Fact,         Function, "FACT",  0,  None,  "fact(%)",            Int,      Factorial,      "factorial", Call)     \
    ROW(Exp,          Function, "EXP",   0,  None,  "exp(%)",             Double,   Exponential,    "exp",       Call)     \
    ROW(Log,          Function, "LOG",   0,  None,  "log(%)",             Double,   NaturalLog,     "log",       Call)     \
    ROW(Log10,        Function, "LOG10", 0,  None,  "log10(%)",           Double,   DecimalLog,     "log10",     Call)     \
    ROW(Ceil,         Function, "CEIL",  0,  None,  "ceil(%)",            Double,   Ceiling,        "ceil",      Call)     \
    ROW(Floor,        Function, "FLOOR", 0,  None,  "floor(%)",           Double,   Floor,          "floor",     Call)     \
    ROW(Round,        Function, "ROUND", 0,  None,  "round(%)",           Double,   RoundHalfAway,  "round",     Call)     \
    ROW(Sin,          Function, "SIN",   0,  None,  "sin(%)",             Double,   Sine,           "sin",       Call)     \
    ROW(Cos,          Function, "COS",   0,  None,  "cos(%)",             Double,   Cosine,         "cos",       Call)     \
    ROW(Tan,          Function, "TAN",   0,  None,  "tan(%)",             Double,   Tangent,        "tan",       Call)     \
    ROW(Asin,         Function, "ASIN",  0,  None,  "asin(%)",            Double,   ArcSine,        "asin",      Call)     \
    ROW(Acos,         Function, "ACOS",  0,  None,  "acos(%)",            Double,   ArcCosine,      "acos",      Call)     \
    ROW(Atan,         Function, "ATAN",  0,  None,  "atan(%)",            Double,   ArcTangent,     "atan",      Call)
// clang-format on

// Instructions of a compiled term: the operand pushes, then one opcode per row above.
enum class TOpCode : std::uint8_t {
    PushConstant,   // Value
    PushState,      // StateValues[Index]
    PushParameter,  // ParameterValues[Index]
    PushRate,       // RateValues[Index]
    PushUniform,    // RANDU
    PushGaussian,   // RANDG
    PushCheckValue, // 1 + a uniform draw (names and two-letter references)
#define KR_OPCODE(name, ...) name,
    KR_OPERATIONS(KR_OPCODE)
#undef KR_OPCODE
};

constexpr std::size_t FirstOperation = static_cast<std::size_t>(TOpCode::PushCheckValue) + 1;

// The function an operation is evaluated with: unary for prefix operators and
// functions, binary for binary operators.
struct TEvaluator {
    constexpr TEvaluator(double (*unary)(double)) : Unary(unary) {}
    constexpr TEvaluator(double (*binary)(double, double)) : Binary(binary) {}
    double (*Unary)(double) = nullptr;
    double (*Binary)(double, double) = nullptr;
};

struct TOperationInfo {
    TOpCode Code;
    TOperationMode Mode;
    std::string_view Spellings;
    int Precedence;
    TAssociativity Associativity;
    std::string_view CText;
    TCType CType;
    TEvaluator Evaluate;
    std::string_view MATLAB;
    TMATLABLevel MATLABLevel;
};

inline constexpr TOperationInfo Operations[] = {
#define KR_OPERATION_ROW(name, mode, spellings, precedence, associativity, cText, cType, evaluate, \
                         matlab, matlabLevel)                                                      \
    {TOpCode::name, TOperationMode::mode, spellings, precedence, TAssociativity::associativity,    \
     cText,         TCType::cType,        evaluate,  matlab,     TMATLABLevel::matlabLevel},
    KR_OPERATIONS(KR_OPERATION_ROW)
#undef KR_OPERATION_ROW
};

constexpr bool RowsFollowOpcodes() {
    for (std::size_t i = 0; i < std::size(Operations); ++i)
        if (static_cast<std::size_t>(Operations[i].Code) != FirstOperation + i) return false;
    return true;
}
static_assert(RowsFollowOpcodes());

constexpr bool IsOperation(TOpCode code) {
    return static_cast<std::size_t>(code) >= FirstOperation;
}

// The row of an operation (not of a push).
constexpr const TOperationInfo& OperationInfo(TOpCode code) {
    return Operations[static_cast<std::size_t>(code) - FirstOperation];
}

// Calls visit(spelling) for each blank-separated spelling of a row.
template <typename TVisit>
constexpr void ForEachSpelling(const TOperationInfo& info, TVisit visit) {
    std::string_view rest = info.Spellings;
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        visit(rest.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
}

namespace operations_detail {

// For every row, the row of each mode with the same spellings, found once.
struct TSpeltAlike {
    bool Found[3] = {};
    TOpCode Code[3] = {};
};

constexpr auto SpeltAlike = [] {
    std::array<TSpeltAlike, std::size(Operations)> table{};
    for (std::size_t i = 0; i < std::size(Operations); ++i) {
        for (const TOperationInfo& other : Operations) {
            const auto mode = static_cast<std::size_t>(other.Mode);
            if (other.Spellings == Operations[i].Spellings && !table[i].Found[mode]) {
                table[i].Found[mode] = true;
                table[i].Code[mode] = other.Code;
            }
        }
    }
    return table;
}();

} // namespace operations_detail

// The operation of the given mode that is spelt like `code` (the prefix "-" for the
// binary one); false when there is none.
constexpr bool FindOperationSpeltAs(TOpCode code, TOperationMode mode, TOpCode& found) {
    const auto& alike =
        operations_detail::SpeltAlike[static_cast<std::size_t>(code) - FirstOperation];
    const auto m = static_cast<std::size_t>(mode);
    if (!alike.Found[m]) return false;
    found = alike.Code[m];
    return true;
}

// Words of the language that stand for operands: the uniform and Gaussian draws, pi and
// the time.
inline constexpr std::string_view UniformWord = "RANDU";
inline constexpr std::string_view GaussianWord = "RANDG";
inline constexpr std::string_view PiWord = "PI";
inline constexpr std::string_view TimeWord = "TIME";
inline constexpr std::string_view OperandWords[] = {UniformWord, GaussianWord, PiWord, TimeWord};

constexpr bool SameWordIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

constexpr bool SpeltWithLetters(std::string_view spelling) {
    return !spelling.empty() && ((spelling[0] >= 'A' && spelling[0] <= 'Z') ||
                                 (spelling[0] >= 'a' && spelling[0] <= 'z'));
}

// Calls visit(word) for every word of the language: the operators and functions spelt with
// letters, then the operand words.
template <typename TVisit> constexpr void ForEachLanguageWord(TVisit visit) {
    for (const TOperationInfo& info : Operations)
        ForEachSpelling(info, [&](std::string_view spelling) {
            if (SpeltWithLetters(spelling)) visit(spelling);
        });
    for (std::string_view word : OperandWords)
        visit(word);
}

// True when `word`, in any letter case, is a word of the language.
constexpr bool IsLanguageWord(std::string_view word) {
    bool found = false;
    ForEachLanguageWord([&](std::string_view spelling) {
        if (SameWordIgnoringCase(word, spelling)) found = true;
    });
    return found;
}

} // namespace kr
