/*
 * Checks MathMLFromInfix, which writes an infix formula as a string of MathML content elements,
 * and AppendMathElement, which parses such a string under a node as a math element in the MathML
 * namespace. Small helpers build the expected markup. The parameterized cases fix grouping,
 * operator and function element names, the time symbol and how numbers are written. A second list
 * fixes the texts that must raise exactly "syntax error". Further tests check that very deep
 * nesting is handled and that a failed append leaves the parent unchanged.
 */
#include "exchange/MathML.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <string>

namespace kr {
namespace {

// The csymbol written for time, with a blank on each side of the word as the exporter produces it.
const std::string Time = "<csymbol encoding=\"text\" "
                         "definitionURL=\"http://www.sbml.org/sbml/symbols/time\"> time </csymbol>";

std::string Apply(const std::string& content) {
    return "<apply>" + content + "</apply>";
}
std::string Ci(const std::string& name) {
    return "<ci>" + name + "</ci>";
}
std::string Cn(const std::string& number) {
    return "<cn>" + number + "</cn>";
}

// Quotient and Sign are pieces of the mod expansion below. Sign is floor(a/b)+0.5, which is
// positive when a/b >= 0 and at most -0.5 otherwise. Traced for -7 mod 2: a/b is -3.5,
// floor(|a/b|) is 3 and Sign/|Sign| is -1, so a - b*3*(-1) = -7 + 6 = -1.
const std::string Quotient = Apply("<divide/>" + Ci("a") + Ci("b"));
const std::string Sign = Apply("<plus/>" + Apply("<floor/>" + Quotient) + Cn("0.5"));

struct ExportCase {
    std::string Expression;
    std::string MathML;
};

// Names a failing case by its expression in gtest output.
void PrintTo(const ExportCase& c, std::ostream* os) {
    *os << '"' << c.Expression << '"';
}

class MathMLExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(MathMLExport, WritesContentElements) {
    // The whole string is compared, so element order and any stray whitespace matter.
    EXPECT_EQ(MathMLFromInfix(GetParam().Expression), GetParam().MathML);
}

// Unary minus becomes a one-operand minus application. a^b^c nests to the right, a-b-c to the
// left, and -a^b negates the power. A unary plus or redundant parentheses produce no element at
// all.
INSTANTIATE_TEST_SUITE_P(
    Grammar, MathMLExport,
    ::testing::Values(
        ExportCase{"k1*S1/(K+S1)", Apply("<divide/>" + Apply("<times/>" + Ci("k1") + Ci("S1")) +
                                         Apply("<plus/>" + Ci("K") + Ci("S1")))},
        ExportCase{"-2*x", Apply("<times/>" + Apply("<minus/>" + Cn("2")) + Ci("x"))},
        ExportCase{"time*pi", Apply("<times/>" + Time + "<pi/>")},
        ExportCase{"TIME - Pi", Apply("<minus/>" + Time + "<pi/>")},
        ExportCase{"a^b^c", Apply("<power/>" + Ci("a") + Apply("<power/>" + Ci("b") + Ci("c")))},
        ExportCase{"a**b", Apply("<power/>" + Ci("a") + Ci("b"))},
        ExportCase{"-a^b", Apply("<minus/>" + Apply("<power/>" + Ci("a") + Ci("b")))},
        ExportCase{"a-b-c", Apply("<minus/>" + Apply("<minus/>" + Ci("a") + Ci("b")) + Ci("c"))},
        ExportCase{"+x", Ci("x")}, ExportCase{"((x))", Ci("x")},
        ExportCase{"not a and b", Apply("<and/>" + Apply("<not/>" + Ci("a")) + Ci("b"))},
        ExportCase{"a or b xor c", Apply("<or/>" + Ci("a") + Apply("<xor/>" + Ci("b") + Ci("c")))},
        // The truncated remainder (the sign of a) in elements SBML knows, without piecewise.
        ExportCase{"a mod b",
                   Apply("<minus/>" + Ci("a") +
                         Apply("<times/>" + Ci("b") +
                               Apply("<times/>" + Apply("<floor/>" + Apply("<abs/>" + Quotient)) +
                                     Apply("<divide/>" + Sign + Apply("<abs/>" + Sign)))))},
        ExportCase{"a = (b < c)", Apply("<eq/>" + Ci("a") + Apply("<lt/>" + Ci("b") + Ci("c")))},
        ExportCase{"a<>b", Apply("<neq/>" + Ci("a") + Ci("b"))},
        ExportCase{"a>b", Apply("<gt/>" + Ci("a") + Ci("b"))},
        ExportCase{"a<=b", Apply("<leq/>" + Ci("a") + Ci("b"))},
        ExportCase{"a>=b", Apply("<geq/>" + Ci("a") + Ci("b"))},
        ExportCase{"asin(x)", Apply("<arcsin/>" + Ci("x"))},
        ExportCase{"ACOS(x)", Apply("<arccos/>" + Ci("x"))},
        ExportCase{"atan(x)", Apply("<arctan/>" + Ci("x"))},
        ExportCase{"log(x)", Apply("<ln/>" + Ci("x"))},
        ExportCase{"log10(x)", Apply("<log/>" + Ci("x"))},
        ExportCase{"ceil(x)", Apply("<ceiling/>" + Ci("x"))},
        ExportCase{"abs(sqrt(fact(x)))",
                   Apply("<abs/>" + Apply("<root/>" + Apply("<factorial/>" + Ci("x"))))},
        ExportCase{"exp(floor(round(x)))",
                   Apply("<exp/>" + Apply("<floor/>" + Apply("<round/>" + Ci("x"))))},
        ExportCase{"sin(cos(tan(x)))",
                   Apply("<sin/>" + Apply("<cos/>" + Apply("<tan/>" + Ci("x"))))},
        // numbers exactly as typed
        ExportCase{"1.5E-3 + 0.25e+2 + 2",
                   Apply("<plus/>" + Apply("<plus/>" + Cn("1.5E-3") + Cn("0.25e+2")) + Cn("2"))},
        // words that are names in exchanged formulas
        ExportCase{"ln + randu", Apply("<plus/>" + Ci("ln") + Ci("randu"))},
        ExportCase{"RANDG * random", Apply("<times/>" + Ci("RANDG") + Ci("random"))},
        ExportCase{"SA*GB/TIME2",
                   Apply("<divide/>" + Apply("<times/>" + Ci("SA") + Ci("GB")) + Ci("TIME2"))},
        ExportCase{"ATP' - A_b'c,d", Apply("<minus/>" + Ci("ATP'") + Ci("A_b'c,d"))}));

class MathMLExportSyntaxError : public ::testing::TestWithParam<const char*> {};

// Each text must throw Error whose message is exactly "syntax error". These include chained
// comparisons, numbers with a bare leading or trailing point or leading zeros, indexed names,
// empty or unbalanced input, & used as an operator and a literal that overflows.
TEST_P(MathMLExportSyntaxError, RaisesSyntaxError) {
    try {
        MathMLFromInfix(GetParam());
        FAIL() << "no error for " << GetParam();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "syntax error");
    }
}

INSTANTIATE_TEST_SUITE_P(Rejected, MathMLExportSyntaxError,
                         ::testing::Values("a<b<c", "a=b=c", ".5", "12.", "007", "X[1]", "k[2]*a",
                                           "", "a +", "sin x", "a $ b", "(a", "a)", "a\rb", "a & b",
                                           "1e999"));

// 100000 nested parentheses produce just the name, since grouping writes no element.
TEST(MathMLExport, DeepNestingIsWrittenWithoutRecursion) {
    const int depth = 100000;
    std::string expression(depth, '(');
    expression += "x" + std::string(depth, ')');
    EXPECT_EQ(MathMLFromInfix(expression), Ci("x"));

    std::string negations;
    for (int i = 0; i < depth; ++i)
        negations += "-(";
    negations += "x" + std::string(depth, ')');
    std::string mathml = MathMLFromInfix(negations);
    // Each of the depth negations adds one <apply><minus/>…</apply> wrapper, so the length is
    // depth times that wrapper plus the inner <ci>x</ci>.
    EXPECT_EQ(mathml.size(),
              depth * std::string("<apply><minus/></apply>").size() + Ci("x").size());
    EXPECT_EQ(mathml.substr(0, 30), "<apply><minus/><apply><minus/>");
}

TEST(MathMLExport, AppendsMathElementWithNamespace) {
    pugi::xml_document document;
    pugi::xml_node law = document.append_child("kineticLaw");
    // The appended element is named math, carries the MathML namespace as xmlns and holds the
    // parsed content, including the time csymbol with its encoding and definition URL.
    pugi::xml_node math = AppendMathElement(law, MathMLFromInfix("k*time"));
    EXPECT_STREQ(math.name(), "math");
    EXPECT_STREQ(math.attribute("xmlns").value(), MathMLNamespaceURI);
    pugi::xml_node apply = math.child("apply");
    ASSERT_TRUE(apply);
    pugi::xml_node symbol = apply.child("csymbol");
    EXPECT_STREQ(symbol.attribute("encoding").value(), "text");
    EXPECT_STREQ(symbol.attribute("definitionURL").value(), SBMLTimeSymbolURI);
    EXPECT_STREQ(symbol.child_value(), " time ");
    EXPECT_STREQ(apply.child("ci").child_value(), "k");

    // An unclosed fragment throws, and the parent still has only the one math element added
    // before, so a failed append adds nothing.
    EXPECT_THROW(AppendMathElement(law, "<apply><plus/>"), Error);
    EXPECT_EQ(std::distance(law.children().begin(), law.children().end()), 1);
}

} // namespace
} // namespace kr
