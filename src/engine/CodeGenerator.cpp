/*
 * Turns a model and its change conditions into C source for up to three libraries and builds them
 * with an external compiler. The SDE source (rate terms and right-hand sides) is always made; the
 * ARE source (algebraic rules) and the EVE source (events) are made only when the conditions have
 * rules or events. Every expression text passes through Checked before it is written. Each
 * function gets the same preamble of helpers, and each source ends with a stamp of its own digest.
 * GenerateModelSources makes the units, and BuildModelSources compiles them in order through
 * CompileUnit under one shared time limit and an optional cache. In every generated function, c[0]
 * holds the index of the expression being evaluated and -1 once all are done.
 */
#include "engine/CodeGenerator.h"

#include "engine/ChangeConditions.h"
#include "engine/CompiledModelCache.h"
#include "engine/MathematicalModel.h"
#include "expression/CTranslator.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Process.h"
#include "settings/Options.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace kr {

namespace fs = std::filesystem;

namespace {

// The cast keeps bytes above 127 from reaching isalpha or isalnum as negative values, which the C
// library does not accept.
bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Every expression text goes into the source only when it consists of numbers,
// the allowed names and operator characters: no statement, comment, string or
// preprocessor text, and no call of anything outside the mathematics.
const std::string& Checked(const std::string& text) {
    // Declared to return the same type as Checked, so that each rejecting branch can be written as
    // return reject(); it never returns, because it throws an Error naming the whole text.
    auto reject = [&]() -> const std::string& {
        throw Error("Expression cannot be written as C: " + text);
    };
    // An empty or all-blank text would leave an empty condition or an empty kr_round15() in the
    // source; a missing else term arrives here as an empty string and is rejected.
    if (text.find_first_not_of(' ') == std::string::npos) return reject();
    // Each branch either consumes at least one character or rejects, so the scan always ends.
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        // A number runs over digits and dots in any mix, so ".5" starts a number just as "0.5"
        // does.
        if (IsDigit(c) || c == '.') {
            size_t begin = i;
            while (i < text.size() && (IsDigit(text[i]) || text[i] == '.'))
                ++i;
            // C would read an integer with a leading zero as octal.
            std::string_view digits(text.data() + begin, i - begin);
            // "010" is rejected because C would read it as eight. "0.5", "00.5" and "010e2" pass,
            // since the dot or the exponent makes them floating constants, and "0" alone passes
            // because it is one digit.
            if (digits.size() > 1 && digits[0] == '0' && IsDigit(digits[1]) &&
                digits.find('.') == std::string_view::npos &&
                (i >= text.size() || (text[i] != 'e' && text[i] != 'E')))
                return reject();
            // "1e-3" is consumed whole, while "1e" and "1e+" are rejected because no digit follows
            // the exponent mark.
            if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                ++i;
                if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
                if (i >= text.size() || !IsDigit(text[i])) return reject();
                while (i < text.size() && IsDigit(text[i]))
                    ++i;
            }
            // A number followed directly by a name character, as in "2x", "1.5f" or "0x1F"
            // (scanned as "0" then 'x'), is rejected, since C would read a suffix or a hexadecimal
            // constant there.
            if (i < text.size() && IsNameChar(text[i])) return reject();
        } else if (IsNameStart(c)) {
            size_t begin = i;
            while (i < text.size() && IsNameChar(text[i]))
                ++i;
            // The name includes its trailing digits and underscores, so the check sees "X12" or
            // "k_3" whole rather than a prefix of it.
            std::string_view name(text.data() + begin, i - begin);
            // Names an expression may use: those the C translation writes (references, the
            // preamble's helpers, the C mathematics functions and the cast).
            if (!IsCTranslationName(name)) return reject();
        } else if (std::string_view(" +-*/()[],<>=!&|^").find(c) != std::string_view::npos) {
            if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*'))
                return reject();
            ++i;
        } else {
            // Everything else ends the check here: quotes, semicolons, braces, '#', backslashes,
            // tabs and line breaks.
            return reject();
        }
    }
    // Returns the argument itself, so that a call can sit inside Rounded(...) or a << chain.
    return text;
}

// The interpreter rounds every expression value to 15 significant digits; the
// generated code rounds each value it stores with the same steps, so that compiled
// and interpreted evaluations give the same doubles.
constexpr std::string_view RoundingHelper =
    R"(/* The value rounded to 15 significant digits, step for step as the
   interpreter rounds every expression value. */
static const double KrPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

static void kr_multiply(double a, double b, double *hi, double *lo)
{
    double p = a * b;
#if defined(__FMA__)
    *hi = p;
    *lo = __builtin_fma(a, b, -p);
#else
    double c, ah, al, bh, bl;
    c = 134217729.0 * a;
    ah = c - (c - a);
    al = a - ah;
    c = 134217729.0 * b;
    bh = c - (c - b);
    bl = b - bh;
    *hi = p;
    *lo = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
#endif
}

static double kr_half_even(double floorHi, double tie)
{
    if (tie < 0) return floorHi;
    if (tie > 0) return floorHi + 1;
    return (((int64_t)floorHi) & 1) == 0 ? floorHi : floorHi + 1;
}

/* Set by the program when it loads the library: its own conversion of digits * 10^-shift,
   correctly rounded like strtod and much faster than text. */
DLLEXPORT double (*KinoRaxScaleDown)(double, int) = 0;

/* Set by the program when it loads the library: its own rounding through the text of
   %.14e, the same double as below, in a fraction of the time of printf and strtod. */
DLLEXPORT double (*KinoRaxRoundText)(double) = 0;

static double kr_scale_down(double digits, int shift)
{
    char buffer[48];
    if (KinoRaxScaleDown) return KinoRaxScaleDown(digits, shift);
    snprintf(buffer, sizeof buffer, "%llue-%d", (unsigned long long)digits, shift);
    return strtod(buffer, 0);
}

static double kr_sign(double value, double result)
{
    return value < 0 ? -result : result;
}

static double kr_round15(double value)
{
    double magnitude, hi, lo, floorHi, tie, digits, rest, h1, l1, h2, l2;
    uint64_t bits;
    int exponent, attempt, shift;
    char buffer[64];
    if (value == 0 || !isfinite(value)) return value == 0 ? 0.0 : value;
    magnitude = fabs(value);
    memcpy(&bits, &magnitude, sizeof bits);
    exponent = (((int)((bits >> 52) & 0x7FF) - 1023) * 1233) >> 12;
    for (attempt = 0; attempt < 3; ++attempt) {
        shift = 14 - exponent;
        if (shift >= 0 && shift <= 22) {
            hi = magnitude * KrPowers[shift];
            if (hi < 1e14) { --exponent; continue; }
            if (hi >= 1e15) { ++exponent; continue; }
            digits = (hi + 0x1p52) - 0x1p52;
            if (fabs(hi - digits) < 0.4375) return kr_sign(value, digits / KrPowers[shift]);
            kr_multiply(magnitude, KrPowers[shift], &h1, &l1);
            floorHi = (double)(int64_t)hi;
            tie = (hi - floorHi - 0.5) + l1;
        } else if (shift < 0 && shift >= -22) {
            hi = magnitude / KrPowers[-shift];
            if (hi < 1e14) { --exponent; continue; }
            if (hi >= 1e15) { ++exponent; continue; }
            digits = (hi + 0x1p52) - 0x1p52;
            if (fabs(hi - digits) < 0.4375) return kr_sign(value, digits * KrPowers[-shift]);
            floorHi = (double)(int64_t)hi;
            kr_multiply(floorHi + 0.5, KrPowers[-shift], &h1, &l1);
            tie = (magnitude - h1) - l1;
        } else if (shift > 22 && shift <= 44) {
            kr_multiply(magnitude, KrPowers[22], &h1, &l1);
            rest = KrPowers[shift - 22];
            kr_multiply(h1, rest, &h2, &l2);
            hi = h2;
            if (hi < 1e14) { --exponent; continue; }
            if (hi >= 1e15) { ++exponent; continue; }
            digits = (hi + 0x1p52) - 0x1p52;
            if (fabs(hi - digits) < 0.25) return kr_sign(value, kr_scale_down(digits, shift));
            floorHi = (double)(int64_t)hi;
            tie = ((hi - floorHi - 0.5) + l2) + l1 * rest;
            if (fabs(tie) < 0x1p-30) break;
            return kr_sign(value, kr_scale_down(kr_half_even(floorHi, tie), shift));
        } else {
            break;
        }
        digits = kr_half_even(floorHi, tie);
        return kr_sign(value, shift >= 0 ? digits / KrPowers[shift] : digits * KrPowers[-shift]);
    }
    if (KinoRaxRoundText) return KinoRaxRoundText(value);
    snprintf(buffer, sizeof buffer, "%.14e", value);
    return strtod(buffer, 0);
}
)";

// The operations the interpreter computes in extended precision (powers, logarithms,
// remainders) or by another function (arc tangent), written the same way, so that
// their results agree to the bit; a fault raises its flag and leaves the evaluation
// to the interpreter, which reports it.
constexpr std::string_view OperationHelpers = R"(static double kr_checked(long double value)
{
    double result = (double)value;
    if (isnan(result)) feraiseexcept(FE_INVALID);
    else if (isinf(result)) feraiseexcept(FE_OVERFLOW);
    return result;
}

static long double kr_logl(long double a)
{
    if (a == 0) feraiseexcept(FE_DIVBYZERO);
    if (a < 0 || isnan(a)) feraiseexcept(FE_INVALID);
    return logl(a);
}

/* Powers with a fractional exponent (a logarithm and an exponential in extended precision)
   are costly, and their operands repeat from one evaluation to the next: powers of
   parameters, and of the values an evaluation for a Jacobian column leaves unchanged. The
   latest results are kept by their operands, only those of powers that raised nothing, so
   that a fault is raised again on every evaluation. */
#define KR_POWER_SLOTS 64
static struct { double a, b, result; } kr_powers[KR_POWER_SLOTS];

static unsigned kr_power_slot(double a, double b)
{
    uint64_t x, y;
    memcpy(&x, &a, sizeof x);
    memcpy(&y, &b, sizeof y);
    x ^= y * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    return (unsigned)((x * 0xBF58476D1CE4E5B9ull) >> 58);
}

static double kr_pow(double a, double b)
{
    unsigned long long n;
    long double result = 1.0L, factor = a;
    double value;
    unsigned slot;
    if (b == 0) return 1.0;
    if (a == 0 && b > 0) return 0.0;
    if (trunc(b) == b && fabs(b) <= 2147483647.0) {
        n = b < 0 ? (unsigned long long)(-(long long)b) : (unsigned long long)(long long)b;
        for (;;) {
            if (n & 1u) result *= factor;
            n >>= 1;
            if (n == 0) break;
            factor *= factor;
        }
        if (isinf(result)) feraiseexcept(FE_OVERFLOW);
        if (b < 0) {
            if (result == 0) feraiseexcept(FE_DIVBYZERO);
            result = 1.0L / result;
        }
        return kr_checked((double)result);
    }
    slot = kr_power_slot(a, b);
    if (a > 0 && kr_powers[slot].a == a && kr_powers[slot].b == b) return kr_powers[slot].result;
    value = kr_checked((double)expl((long double)b * kr_logl(a)));
    if (a > 0 && isnormal(value)) {
        kr_powers[slot].a = a;
        kr_powers[slot].b = b;
        kr_powers[slot].result = value;
    }
    return value;
}

static double kr_log(double a)
{
    return (double)kr_logl(a);
}

static double kr_fmod(double a, double b)
{
    if (b == 0) feraiseexcept(a == 0 ? FE_INVALID : FE_DIVBYZERO);
    return kr_checked((double)(a - b * truncl((long double)a / b)));
}

static double kr_atan(double a)
{
    return atan2(a, 1.0);
}

#define pow kr_pow
#define log kr_log
#define fmod kr_fmod
#define atan kr_atan
)";

// `text` as the value it stores: rounded like an interpreted value.
std::string Rounded(const std::string& text) {
    // Only the value that is stored gets rounded, not the operands inside the expression. The text
    // reaching here has already been checked.
    return "kr_round15(" + text + ")";
}

// Collects the generated C text in one string. It is appended to piece by piece and moved out once
// at the end.
class SourceWriter {
public:
    SourceWriter& operator<<(std::string_view piece) {
        text_ += piece;
        return *this;
    }
    // Both numeric overloads are needed because loop indices are size_t while rule targets and
    // seed multipliers are int. Each is written in decimal.
    SourceWriter& operator<<(size_t number) {
        text_ += std::to_string(number);
        return *this;
    }
    SourceWriter& operator<<(int number) {
        text_ += std::to_string(number);
        return *this;
    }
    void Line(std::string_view line) {
        text_ += line;
        text_ += '\n';
    }
    // Ends a line assembled with <<.
    void End() { text_ += '\n'; }
    // Moves the text out, so it is called once, after the last line.
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

// Declared ahead because WritePreamble ends by calling it.
void WriteHead(SourceWriter& out, std::string_view head, int multiplier);

// The fixed text before each function: helpers, the mathematics error check,
// the export marker, the function head and the seeding of the run's generator.
// `multiplier` (10, 20, 30) keeps the clock seeds of the three libraries apart.
void WritePreamble(SourceWriter& out, std::string_view head, int multiplier) {
    // The order matters. The headers come before the helpers that use isfinite, memcpy, int64_t
    // and feraiseexcept. DLLEXPORT is defined before RoundingHelper, which exports two function
    // pointers with it. fact rounds up, so fact(3.2) is 4! = 24; above 12 it raises the overflow
    // flag, since 13! = 6227020800 does not fit a 32-bit int. randu_of is strictly between 0 and 1
    // (the first term is at least 0.5/32768), so randg_of never takes the logarithm of 0. Because
    // randg_of comes before the #define of log, it calls the C library's log.
    for (std::string_view line : {
             "#include <math.h>",
             "#include <stdlib.h>",
             "#include <time.h>",
             "#include <fenv.h>",
             "#include <errno.h>",
             "#include <stdio.h>",
             "#include <string.h>",
             "#include <stdint.h>",
             "",
             "#define PI 3.141592653589793",
             "",
             "int fact(double n)",
             "{",
             "    int i, ni, nr = 1;",
             "    if (n > 12.0) { feraiseexcept(FE_OVERFLOW); return 0; }",
             "    ni = ceil(n);",
             "    for(i = 1; i <= ni; i++) {",
             "        nr = nr * i;",
             "    }",
             "    return nr;",
             "}",
             "",
             // The generator's state lives in the caller's control vector (c[3]), not in
             // the C library's rand(): that one is shared by every thread and library of
             // the process, so one run's draws would depend on the others.
             "#define RAND_RANGE 32768",
             "",
             "static int rand_next(int *c)",
             "{",
             "    unsigned *state = (unsigned *)&c[3];",
             "    *state = *state * 1103515245u + 12345u;",
             "    return (int)((*state >> 16) % RAND_RANGE);",
             "}",
             "",
             "static double randu_of(int *c)",
             "{",
             "    double m, a;",
             "    m = RAND_RANGE;",
             "    a = (rand_next(c) + 0.5)/m;",
             "    a = (rand_next(c) + a)/m;",
             "    a = (rand_next(c) + a)/m;",
             "    return a;",
             "}",
             "",
             "static double randg_of(int *c)",
             "{",
             "    double a;",
             "    a = sqrt(-2*log(randu_of(c)))*cos(2*PI*randu_of(c));",
             "    return a;",
             "}",
             "",
             "#define randu() randu_of(c)",
             "#define randg() randg_of(c)",
             "",
             "static int EMathErrorState;",
             "",
             "/* A mathematics error shows in the floating-point flags or errno; every use",
             "   of EMathError collects and clears them, so setting it to 0 starts afresh",
             "   and reading it reports what happened since. */",
             "static int *MathErrorState(void)",
             "{",
             "    int flags = fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | "
             "FE_UNDERFLOW);",
             "    if ((flags & (FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW)) || errno == EDOM) {",
             "        EMathErrorState = -1;",
             "    }",
             "    if (flags) {",
             "        feclearexcept(FE_ALL_EXCEPT);",
             "    }",
             "    errno = 0;",
             "    return &EMathErrorState;",
             "}",
             "",
             "#define EMathError (*MathErrorState())",
             "",
             "#define DLLEXPORT __attribute__((visibility(\"default\")))",
             "",
         })
        out.Line(line);
    // Written after the DLLEXPORT macro, which its exported pointers need.
    out << RoundingHelper;
    out.Line("");
    // Written last before the head, so its #defines of pow, log, fmod and atan replace those names
    // only in the function bodies that follow, not in any helper above.
    out << OperationHelpers;
    out.Line("");
    WriteHead(out, head, multiplier);
}

// The function head and the seeding of the run's generator.
void WriteHead(SourceWriter& out, std::string_view head, int multiplier) {
    // The head is the function's signature. The brace opened here is closed by WriteEnding or by
    // the caller's own final lines.
    out.Line(head);
    out.Line("{");
    out.Line("");
    // c[1] == 0 means the generator has not been seeded for this control vector. A negative c[2]
    // asks for a seed from the clock, and any other c[2] is copied as the seed into c[3], the
    // generator's state. Setting c[1] to 1 makes later calls continue the same sequence instead of
    // reseeding; with multiplier 20, time 1000 and clock 5, the state becomes 20005.
    out.Line("    if (c[1] == 0) {");
    out.Line("        if (c[2] < 0) {");
    out << "            c[3] = (int)(" << multiplier << "*(unsigned)time(NULL)+(unsigned)clock());";
    out.End();
    // The line "EMathError = 0;" goes through MathErrorState, which clears the flags and errno
    // first, so faults raised before this call are not counted against it.
    for (std::string_view line : {"        } else {", "            c[3] = c[2];", "        }",
                                  "        c[1] = 1;", "    }", "", "    EMathError = 0;", ""})
        out.Line(line);
}

// The return value is EMathError read once: -1 when any expression of this call raised a division
// by zero, invalid or overflow flag, or set EDOM, and 0 otherwise.
void WriteEnding(SourceWriter& out) {
    out.Line("    c[0] = -1;");
    out.Line("");
    out.Line("    return (EMathError);");
    out.Line("}");
}

} // namespace

// CalcSDE writes each rate term into t[j] and each right-hand side into df[i], recording the
// current index in c[0] and d[0] respectively while it works.
std::string GenerateSDESource(const TMathematicalModel& model) {
    SourceWriter out;
    WritePreamble(out,
                  "DLLEXPORT int CalcSDE(int *c, int *d, double *t, double *df, double *X, "
                  "double *k)",
                  10);
    for (size_t j = 0; j < model.RateTermsC.size(); ++j) {
        out << "    c[0] = " << j << ";";
        out.End();
        // A rate with no trigger, or with the trigger "1", is written unconditionally. Any other
        // trigger needs an else term: a missing one is empty here, Checked throws, and
        // GenerateModelSources then reports that the whole model cannot be written as C.
        const std::string trigger = j < model.TriggerTermsC.size() ? model.TriggerTermsC[j] : "1";
        if (trigger == "1") {
            out << "    t[" << j << "] = " << Rounded(Checked(model.RateTermsC[j])) << ";";
            out.End();
        } else {
            const std::string& elseTerm =
                j < model.ElseTermsC.size() ? model.ElseTermsC[j] : std::string();
            out << "    if (" << Checked(trigger) << ") {";
            out.End();
            out << "        t[" << j << "] = " << Rounded(Checked(model.RateTermsC[j])) << ";";
            out.End();
            out.Line("    } else {");
            out << "        t[" << j << "] = " << Rounded(Checked(elseTerm)) << ";";
            out.End();
            out.Line("    }");
        }
    }
    out.Line("    c[0] = -1;");
    out.Line("");
    // d[0] tracks the right-hand side being evaluated as c[0] tracks the rate term, and both are
    // reset to -1 once their loops are done. That is why this function closes itself instead of
    // calling WriteEnding.
    for (size_t i = 0; i < model.RightHandSides.size(); ++i) {
        out << "    d[0] = " << i << ";";
        out.End();
        out << "    df[" << i << "] = " << Rounded(Checked(model.RightHandSides[i])) << ";";
        out.End();
    }
    out.Line("    d[0] = -1;");
    out.Line("");
    out.Line("    return (EMathError);");
    out.Line("}");
    return out.Take();
}

// CalcARE evaluates every rule on X and writes the result into AX only, so each rule sees X as it
// was before the call: one pass. The rules are written in the order of AlgebraicRules, so when two
// rules share a target, the later rule's value is the one left in AX.
std::string GenerateARESource(const TMathematicalModel&, const TChangeConditions& conditions) {
    SourceWriter out;
    WritePreamble(out, "DLLEXPORT int CalcARE(int *c, double *AX, double *X, double *k)", 20);
    for (const TAlgebraicRuleEquationData& rule : conditions.AlgebraicRules) {
        // A negative target would index before AX. The Error is caught in GenerateModelSources
        // like a rejected expression.
        if (rule.Target < 0) throw Error("Algebraic rule without a target");
        out << "    c[0] = " << rule.Target << ";";
        out.End();
        out << "    AX[" << rule.Target << "] = " << Rounded(Checked(rule.CText)) << ";";
        out.End();
    }
    WriteEnding(out);
    // The same rules one at a time in the order the caller gives (rules before the rules
    // that read their targets), each value passed through `settle` and written into its
    // target before the next rule is evaluated: one call instead of one pass per level of
    // a chain of rules.
    out.Line("");
    // Only the head is written again, because the helpers above serve both functions. Both seed
    // from c only while c[1] is 0.
    WriteHead(out,
              "DLLEXPORT int CalcAREInOrder(int *c, const int *order, int count, "
              "double (*settle)(double), double *X, double *k)",
              20);
    // order[i] is a rule's position in AlgebraicRules, not its target. An index with no case does
    // nothing, and a repeated index evaluates its rule again.
    out.Line("    for (int i = 0; i < count; ++i) {");
    out.Line("        switch (order[i]) {");
    for (size_t r = 0; r < conditions.AlgebraicRules.size(); ++r) {
        const TAlgebraicRuleEquationData& rule = conditions.AlgebraicRules[r];
        out << "        case " << r << ":";
        out.End();
        out << "            c[0] = " << rule.Target << ";";
        out.End();
        // The rounded value passes through settle before it is written into X, so the next rule in
        // the order reads the settled value.
        out << "            X[" << rule.Target << "] = settle(" << Rounded(Checked(rule.CText))
            << ");";
        out.End();
        out.Line("            break;");
    }
    out.Line("        }");
    out.Line("    }");
    WriteEnding(out);
    return out.Take();
}

// CalcEVE sets ET[j] to 1 or 0 from each event's trigger. It computes EM[j] only when the trigger
// holds, and EE[j] only when the trigger fails and the event has an else; otherwise EE[j] is left
// as the caller had it. Nothing is written to X, so every event sees the same state.
std::string GenerateEVESource(const TMathematicalModel&, const TChangeConditions& conditions) {
    SourceWriter out;
    WritePreamble(out,
                  "DLLEXPORT int CalcEVE(int *c, int *ET, double *EM, double *EE, double *X, "
                  "double *k)",
                  30);
    for (size_t j = 0; j < conditions.Events.size(); ++j) {
        const TEventData& event = conditions.Events[j];
        out << "    c[0] = " << j << ";";
        out.End();
        // The trigger text is a C condition, so any nonzero value counts as true.
        out << "    if (" << Checked(event.TriggerC) << ") {";
        out.End();
        out << "        ET[" << j << "] = 1;";
        out.End();
        out.Line("    } else {");
        out << "        ET[" << j << "] = 0;";
        out.End();
        out.Line("    }");
        out << "    if (ET[" << j << "] == 1) {";
        out.End();
        out << "        EM[" << j << "] = " << Rounded(Checked(event.AssignmentC)) << ";";
        out.End();
        if (event.HasElse()) {
            out.Line("    } else {");
            out << "        EE[" << j << "] = " << Rounded(Checked(event.ElseC)) << ";";
            out.End();
        }
        out.Line("    }");
    }
    WriteEnding(out);
    return out.Take();
}

// For each name written as name[digits], records the largest index plus one. For example,
// "X[0]+X[12]*k[3]" gives X 13 and k 4. Indices written with spaces or names inside the brackets,
// such as "X[ 3]" or "X[i]", are not counted.
std::map<std::string, int> ArrayExtents(std::string_view source) {
    std::map<std::string, int> extents;
    for (size_t i = 0; i < source.size();) {
        // Skips characters until one starts a name and is not the tail of a longer name, so the
        // "k" inside "dk[2]" does not count as k.
        if (!IsNameStart(source[i]) || (i > 0 && IsNameChar(source[i - 1]))) {
            ++i;
            continue;
        }
        size_t begin = i;
        while (i < source.size() && IsNameChar(source[i]))
            ++i;
        // The scan has already moved past the name, so continuing without a step still makes
        // progress. The size test leaves room for '[', a digit and one more character.
        if (i + 2 >= source.size() || source[i] != '[' || !IsDigit(source[i + 1])) continue;
        size_t digit = i + 1;
        long long index = 0;
        while (digit < source.size() && IsDigit(source[digit])) {
            // Clamping at every step keeps a long run of digits from overflowing the long long.
            index = std::min<long long>(index * 10 + (source[digit++] - '0'), INT_MAX);
        }
        if (digit >= source.size() || source[digit] != ']') continue;
        // An index no array can reach keeps the length at INT_MAX, which nothing fits.
        int& extent = extents[std::string(source.substr(begin, i - begin))];
        // The later maximum keeps the largest index seen, so the order in which indices appear
        // does not matter.
        extent = std::max(extent, static_cast<int>(std::min<long long>(index + 1, INT_MAX)));
    }
    return extents;
}

std::string SourceStamp(std::string_view source) {
    // FNV-1a, 64 bits: enough to tell the sources of two models apart.
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : source) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    // The buffer holds 16 hexadecimal digits and the terminator; zero padding makes every stamp 16
    // characters, e.g. "00000000000000ab".
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The digest covers the text before the stamp line, so appending the line changes the file but not
// the digest it carries.
std::string StampedSource(const std::string& source) {
    return source + "\nDLLEXPORT const char " + SourceStampSymbol + "[] = \"" +
           SourceStamp(source) + "\";\n";
}

namespace {

// The first lines of the compiler's messages, enough to see what went wrong.
std::string CompilerMessages(const std::string& output) {
    // At most eight lines, blank ones included, joined without a trailing line break. An output
    // ending in '\n' stops the loop because the next start equals its size.
    std::string text;
    int lines = 0;
    for (size_t begin = 0; begin < output.size() && lines < 8; ++lines) {
        size_t end = output.find('\n', begin);
        if (end == std::string::npos) end = output.size();
        text += (text.empty() ? "" : "\n") + output.substr(begin, end - begin);
        begin = end + 1;
    }
    return text;
}

// Steps of one build: take the library from the cache when it holds this source's, else
// write the source (stamped with its own digest, so the loader can tell the library built
// from it), compile it with the work folder as current directory, check that the library is
// there and keep it in the cache. Returns why it failed, or nothing.
std::optional<std::string> CompileUnit(std::string_view name, const std::string& source,
                                       const std::vector<std::string>& arguments,
                                       const fs::path& workFolder,
                                       std::chrono::milliseconds timeLimit,
                                       const TBuildContext& context, TCompileReport& report) {
    const std::string sourceName = std::string(name) + ".c";
    const std::string libraryName = std::string(name) + ".so";
    // The files of an earlier build are removed first, so that a compiler that produces nothing
    // cannot leave an old library that passes the check below. symlink_status also catches a
    // dangling link that is still present.
    for (const char* suffix : {".c", ".o", ".so"}) {
        std::error_code ec;
        fs::path old = workFolder / (std::string(name) + suffix);
        fs::remove(old, ec);
        if (fs::exists(fs::symlink_status(old, ec)))
            return "cannot remove " + old.string() + ": " + ec.message();
    }
    std::string key;
    if (context.Cache) {
        key = context.Cache->Key(source, arguments, context.Stop);
        // On a hit, the kept library bytes become the .so; no source is written and no compiler is
        // run. If writing them fails, the build falls through to the compiler as if there were no
        // cache.
        if (std::optional<std::string> kept = context.Cache->Find(key)) {
            try {
                WriteWorkFile(workFolder / libraryName, *kept);
                ++report.CacheHits;
                return std::nullopt;
            } catch (const Error&) {
                // Built below as without the cache.
            }
        }
    }
    try {
        WriteWorkFile(workFolder / sourceName, source);
    } catch (const Error& e) {
        return e.what();
    }
    // A program asked to end starts no compiler (one running is ended by the signal).
    if (context.Interrupted && context.Interrupted->load()) {
        report.Stopped = true;
        return "the build was stopped";
    }
    // Counted before the result is known, so failed and timed-out runs count too.
    ++report.CompilerRuns;
    // The compiler keeps its temporary files in the work folder, so that those of a compiler
    // ended by a stop go with the folder.
    ProcessResult result = RunProcess(arguments, workFolder, timeLimit, context.Stop, workFolder);
    // A compiler ended by the program's stop signal is not a compiler that failed.
    if (result.stopped || (context.Interrupted && context.Interrupted->load())) {
        report.Stopped = true;
        return "the build was stopped";
    }
    if (!result.started) return "the compiler " + arguments[0] + " cannot be started";
    // The limit is shown in whole seconds, truncated: 1500 ms reads "1 s", and anything under 1000
    // ms reads "0 s".
    if (result.timedOut)
        return "the compiler " + arguments[0] + " did not finish " + sourceName + " within " +
               std::to_string(timeLimit.count() / 1000) + " s";
    if (result.exitCode != 0) {
        std::string text = "the compiler " + arguments[0] + " failed on " + sourceName +
                           (result.exitCode < 0 ? " (ended by a signal)" : "");
        std::string messages = CompilerMessages(result.output);
        return messages.empty() ? text : text + ":\n" + messages;
    }
    std::error_code ec;
    // With an error code given, is_regular_file returns false instead of throwing when the file
    // cannot be examined.
    if (!fs::is_regular_file(workFolder / libraryName, ec))
        return "the compiler " + arguments[0] + " made no " + libraryName;
    // Only a library that was actually built is stored; a failure to store leaves this build's
    // result unchanged.
    if (context.Cache) {
        try {
            context.Cache->Store(key, ReadWholeFile(workFolder / libraryName));
        } catch (const Error&) {
            // Not kept; this run has its library all the same.
        }
    }
    return std::nullopt;
}

} // namespace

// The SDE unit is always made. When any expression is rejected, the units are cleared and Failure
// is set, so the result is never a partial set. Compile arguments are added afterwards, and only
// to units that remain.
TModelSources GenerateModelSources(const TMathematicalModel& model,
                                   const TChangeConditions& conditions, const TOptions& options) {
    TModelSources sources;
    try {
        sources.Units.push_back({"SDE", StampedSource(GenerateSDESource(model)), {}});
        if (!conditions.AlgebraicRules.empty())
            sources.Units.push_back(
                {"ARE", StampedSource(GenerateARESource(model, conditions)), {}});
        if (!conditions.Events.empty())
            sources.Units.push_back(
                {"EVE", StampedSource(GenerateEVESource(model, conditions)), {}});
    } catch (const Error& e) {
        sources.Units.clear();
        sources.Failure = std::string("the model cannot be written as C: ") + e.what();
    }
    for (TModelSources::Unit& unit : sources.Units)
        unit.Arguments = options.CompileArguments(unit.Name + ".c", unit.Name + ".so");
    return sources;
}

// All units share one time limit: each gets whatever is left, so with 60000 ms and a first unit
// taking 45000 ms, the second gets 15000 ms. The loop stops at the first failure, which becomes
// the Reason. A generation failure stops it before any unit is compiled.
TCompileReport BuildModelSources(const TModelSources& sources, const fs::path& workFolder,
                                 std::chrono::milliseconds timeLimit,
                                 const TBuildContext& context) {
    TCompileReport report;
    const auto start = std::chrono::steady_clock::now();
    report.Attempted = true;
    report.Built = sources.Failure.empty();
    report.Reason = sources.Failure;
    for (const TModelSources::Unit& unit : sources.Units) {
        if (!report.Built) break;
        auto left = timeLimit - std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start);
        std::optional<std::string> failure =
            CompileUnit(unit.Name, unit.Source, unit.Arguments, workFolder,
                        std::max(left, std::chrono::milliseconds(1)), context, report);
        if (failure) {
            report.Built = false;
            report.Reason = *failure;
        }
    }
    // The total time covers every unit, cache hits included.
    report.Milliseconds =
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
    return report;
}

// Generation and building in one call. A failure in either shows up only in the returned report.
TCompileReport BuildCompiledModel(const TMathematicalModel& model,
                                  const TChangeConditions& conditions, const TOptions& options,
                                  const fs::path& workFolder, std::chrono::milliseconds timeLimit,
                                  const TBuildContext& context) {
    return BuildModelSources(GenerateModelSources(model, conditions, options), workFolder,
                             timeLimit, context);
}

} // namespace kr
