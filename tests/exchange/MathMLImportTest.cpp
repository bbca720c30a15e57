/*
 * Checks the MathML import path. An element derived from TSBMLMathBase reads its id, name and math
 * from XML. It can convert the math to parenthesised infix text with one-character internal
 * operators, or evaluate it to text. A test environment supplies function definitions by id and
 * collects reported error lines, and a test element renames identifiers through a map and records
 * every operand it is told of. Each refusal throws TMathMLError: its short message is one of two
 * shared texts, and its detail is the single line also reported to the environment. Later tests
 * cover function expansion, limits on depth and expanded size, and an export-import round trip.
 */
#include "exchange/MathML.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kr {
namespace {

// Held as std::string so it can be concatenated into csymbol markup.
const std::string TimeURL = SBMLTimeSymbolURI;

// Function definitions and error lines of a document under test.
class TTestEnvironment : public TMathMLEnvironment {
public:
    void Define(const std::string& id, const std::string& lambdaContent) {
        // Every definition is parsed into the one document the environment owns, and the stored
        // node points into that document, so the node stays usable while the environment lives.
        // EXPECT_TRUE flags a definition text that fails to parse.
        pugi::xml_node definition = definitions_.append_child("functionDefinition");
        definition.append_attribute("id") = id.c_str();
        std::string math = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><lambda>" +
                           lambdaContent + "</lambda></math>";
        EXPECT_TRUE(definition.append_buffer(math.data(), math.size()));
        // Defining an id again replaces the earlier node in the map.
        functions_[id] = definition.child("math");
    }
    pugi::xml_node FunctionDefinitionMath(std::string_view id) const override {
        auto found = functions_.find(std::string(id));
        // An unknown id answers a null node; a case below expects calling such a function to be
        // refused as undefined.
        return found == functions_.end() ? pugi::xml_node() : found->second;
    }
    // Collects every reported line, so refusal checks can require exactly one.
    void ReportError(const std::string& line) override { Errors.push_back(line); }

    std::vector<std::string> Errors;

private:
    pugi::xml_document definitions_;
    std::map<std::string, pugi::xml_node> functions_;
};

// Records operands like a reaction does and renames identifiers on request.
class TTestElement : public TSBMLMathBase {
public:
    using TSBMLMathBase::TSBMLMathBase;
    std::string MapIdentifier(const std::string& text) override {
        auto found = Renames.find(text);
        // Identifiers without an entry keep their text. An entry mapping to the empty text leaves
        // a name with no value, which the evaluation case below expects to fail.
        return found == Renames.end() ? text : found->second;
    }
    // Stored in a set, so an operand written several times is noted once.
    void NoteOperand(const std::string& text) override { ReferencedIdentifiers.insert(text); }

    std::map<std::string, std::string> Renames;
};

class MathMLImport : public ::testing::Test {
protected:
    // Parses `content` as the math of an element named "R1" (or unnamed).
    void Load(const std::string& content, const std::string& name = "R1") {
        // Load reuses one document and one element. Each call replaces the document's contents,
        // rereads the element from it, then sets the name used in error lines.
        std::string text = "<element><math xmlns=\"http://www.w3.org/1998/Math/MathML\">" +
                           content + "</math></element>";
        ASSERT_TRUE(document_.load_buffer(text.data(), text.size())) << content;
        element_.ReadFromXml(document_.child("element"));
        // The name is set after ReadFromXml, so it overrides any name read. An empty name selects
        // the wording used for rules and initial assignments.
        element_.Name = name;
    }
    std::string Infix(const std::string& content) {
        Load(content);
        return element_.InfixFromMathML(element_.Math());
    }
    std::string Value(const std::string& content) {
        Load(content);
        return element_.EvaluateMath();
    }
    // The refusal raised for `content`: its short message and the one line reported.
    void ExpectRefusal(const std::string& content, const std::string& shortMessage,
                       const std::string& line, const std::string& name = "R1") {
        // Errors are cleared first, so the check sees only lines reported for this content.
        environment_.Errors.clear();
        Load(content, name);
        try {
            element_.InfixFromMathML(element_.Math());
            ADD_FAILURE() << "no refusal for " << content;
        } catch (const TMathMLError& e) {
            // The short message is compared as text against what(), while Detail must hold the
            // full line, which must also be the only line reported.
            EXPECT_EQ(e.what(), shortMessage) << content;
            EXPECT_EQ(e.Detail(), line) << content;
            EXPECT_EQ(environment_.Errors, std::vector<std::string>{line}) << content;
        }
    }

    // Declared before element_, which stores its address, so it is constructed first.
    TTestEnvironment environment_;
    TTestElement element_{&environment_};
    pugi::xml_document document_;
};

std::string A(const std::string& content) {
    return "<apply>" + content + "</apply>";
}
std::string Ci(const std::string& name) {
    return "<ci>" + name + "</ci>";
}
std::string Cn(const std::string& number) {
    return "<cn>" + number + "</cn>";
}

TEST_F(MathMLImport, ConvertsToInfixText) {
    // Each operator becomes an internal character: not is !, and is &, or is |, xor is ?, rem is
    // %. A relation over three operands becomes a conjunction of pairs, e.g. a<b<c gives
    // (a<b)&(b<c). sec and cosh are written out with cos and exp, and empty times, plus, and, or,
    // xor give their identity values.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {A("<plus/>" + Ci("a") + A("<times/>" + Cn("2") + Ci("b"))), "( a +( 2 * b ))"},
        {A("<times/>" + A("<minus/>" + Cn("2")) + Ci("x")), "(((- 2 ))* x )"},
        {A("<minus/>" + A("<times/>" + Ci("a") + Ci("b"))), "((-( a * b )))"},
        {A("<minus/>" + Ci("a") + Ci("b")), "( a - b )"},
        {A("<not/>" + Ci("x")), "((! x ))"},
        {A("<not/>" + A("<and/>" + Ci("a") + Ci("b"))), "((!( a & b )))"},
        {A("<or/>" + Ci("a") + Ci("b") + Ci("c")), "( a | b | c )"},
        {A("<xor/>" + Ci("a") + Ci("b")), "( a ? b )"},
        {A("<rem/>" + Ci("a") + Ci("b")), "( a % b )"},
        {A("<divide/>" + Ci("a") + A("<power/>" + Ci("b") + Ci("c"))), "( a /( b ^ c ))"},
        {A("<eq/>" + Ci("a") + Ci("b")), "( a = b )"},
        {A("<neq/>" + Ci("a") + Ci("b")), "( a <> b )"},
        {A("<lt/>" + Ci("a") + Ci("b")), "( a < b )"},
        {A("<gt/>" + Ci("a") + Ci("b")), "( a > b )"},
        {A("<leq/>" + Ci("a") + Ci("b")), "( a <= b )"},
        {A("<geq/>" + Ci("a") + Ci("b")), "( a >= b )"},
        {A("<lt/>" + Ci("a") + Ci("b") + Ci("c")), "(( a < b )&( b < c ))"},
        {A("<sec/>" + Ci("x")), "((1/cos( x )))"},
        {A("<cosh/>" + A("<times/>" + Cn("2") + Ci("x"))), "(((exp( 2 * x )+exp(-( 2 * x )))/2))"},
        // applications without operands, with a single operand, without operator
        {A("<times/>"), "(1)"},
        {A("<plus/>"), "(0)"},
        {A("<and/>"), "(1)"},
        {A("<or/>"), "(0)"},
        {A("<xor/>"), "(0)"},
        {A("<times/>" + Ci("a")), "( a )"},
        {A(Ci("x")), "( x )"},
        // numbers
        {"<cn type=\"rational\"> 1 <sep/> 4 </cn>", " 0.25 "},
        {"<cn type=\"rational\">-1<sep/>3</cn>", " (-0.333333333333333) "},
        {"<cn type=\"e-notation\">2<sep/>3</cn>", " 2E3 "},
        {"<cn type=\"e-notation\">-1.5<sep/>-2</cn>", " (-1.5E-2) "},
        {Cn("-2"), " (-2) "},
        {"<cn type=\"integer\"> 5 </cn>", " 5 "},
        {"<cn type=\"real\">+2.5e+3</cn>", " 2.5e+3 "},
        {Cn(".5"), " 0.5 "},
        {Cn("1."), " 1 "},
        {Cn("007"), " 7 "},
        // constants
        {"<pi/>", " (pi) "},
        {"<exponentiale/>", " 2.718281828459046 "},
        {"<true/>", " 1 "},
        {"<false/>", " 0 "},
        {"<infinity/>", " (INF) "},
        {"<notanumber/>", " (NAN) "},
        // symbols
        {"<csymbol encoding=\"text\" definitionURL=\"" + TimeURL + "\"> tau </csymbol>", " Time "},
        {"<csymbol>TiMe</csymbol>", " Time "},
        {"<csymbol>t</csymbol>", " Time "},
        {"<csymbol>S</csymbol>", " Time "},
        {"<csymbol definitionURL=\"http://www.sbml.org/sbml/symbols/avogadro\">NA</csymbol>",
         " 6.0221E23 "},
        // functions
        {A("<plus/>" + A("<arcsin/>" + Ci("x")) + A("<ceiling/>" + Cn("2"))),
         "((asin( x ))+(ceil( 2 )))"},
        {A("<ln/>" + Ci("x")), "(log( x ))"},
        {A("<log/>" + Ci("x")), "(log10( x ))"},
        {A("<arccos/>" + A("<arctan/>" + Ci("x"))), "(acos(atan( x )))"},
        {A("<exp/>" + A("<times/>" + Ci("a") + Ci("b"))), "(exp( a * b ))"},
        {A("<abs/>" + Ci("x")), "(abs( x ))"},
        {A("<factorial/>" + Ci("x")), "(fact( x ))"},
        {A("<floor/>" + Ci("x")), "(floor( x ))"},
        {A("<round/>" + Ci("x")), "(round( x ))"},
        {A("<sin/>" + Ci("x")), "(sin( x ))"},
        {A("<cos/>" + Ci("x")), "(cos( x ))"},
        {A("<tan/>" + Ci("x")), "(tan( x ))"},
        {A("<root/>" + Ci("x")), "(sqrt( x ))"},
        {A("<root/><degree>" + Cn("2") + "</degree>" + Ci("x")), "(sqrt( x ))"},
        {A("<log/><logbase>" + Cn("2") + "</logbase>" + Ci("x")), "(1/log10(2)*log10( x ))"},
        {A("<log/><logbase>" + Cn("10") + "</logbase>" + Ci("x")), "(log10( x ))"},
        // piecewise as the whole formula
        {"<piecewise><piece>" + Cn("5") + A("<lt/>" + Ci("x") + Cn("2")) + "</piece><otherwise>" +
             Cn("7") + "</otherwise></piecewise>",
         "( 5 ):(( x < 2 )): 7 "},
        {"<piecewise><piece>" + Ci("v") + "<true/></piece></piecewise>", "( v ):( 1 )"},
        // prefixed elements, blanks and comments
        {"<m:apply xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:plus/><m:ci>a</m:ci>"
         "<m:cn>1</m:cn></m:apply>",
         "( a + 1 )"},
        {"<apply> <!-- note --> <plus/> <ci> a </ci>\n<cn> 1 </cn> </apply>", "( a + 1 )"},
        {"", ""},
    };
    // Every case loads freshly into the same element, so nothing carries over between cases except
    // the rename map.
    for (const auto& [content, infix] : cases)
        EXPECT_EQ(Infix(content), infix) << content;
}

TEST_F(MathMLImport, RefusesWithReportedLine) {
    // F is the short message for most refusals. A piecewise anywhere but as a single top-level
    // formula gets UnsupportedFunctionError with the hierarchy line instead.
    const std::string F = UnsupportedFunctionsError;
    const std::string piece =
        "Error: WinKINO-RAX does not support the multilevel hierarchy of piece.";
    // A piece whose value is 1 and whose condition is true, used to build the piecewise refusals.
    const std::string onePiece = "<piece>" + Cn("1") + "<true/></piece>";
    const struct {
        std::string Content;
        std::string Short;
        std::string Line;
    } cases[] = {
        {A("<csymbol definitionURL=\"http://www.sbml.org/sbml/symbols/delay\">delay</csymbol>" +
           Ci("x") + Cn("1")),
         F,
         "Error: WinKINO-RAX does not support time delays in the mathematical equation of [R1]."},
        {"<csymbol>delay</csymbol>", F,
         "Error: WinKINO-RAX does not support time delays in the mathematical equation of [R1]."},
        {"<csymbol>foo</csymbol>", F, "Error: WinKINO-RAX does not support foo."},
        {"<csymbol definitionURL=\"http://www.sbml.org/sbml/symbols/rateOf\">time</csymbol>", F,
         "Error: WinKINO-RAX does not support time."},
        {A("<root/><degree>" + Cn("3") + "</degree>" + Ci("x")), F,
         "Error: WinKINO-RAX does not support the value 3 of degree."},
        {A("<log/><logbase>" + Cn("0") + "</logbase>" + Ci("x")), F,
         "Error: The logbase 0 is an incorrect value."},
        {A("<log/><logbase>" + Cn("-2") + "</logbase>" + Ci("x")), F,
         "Error: The logbase (-2) is an incorrect value."},
        {A("<log/><logbase>" + Cn("1") + "</logbase>" + Ci("x")), F,
         "Error: The logbase 1 is an incorrect value."},
        {A("<log/><logbase>" + Ci("b") + "</logbase>" + Ci("x")), F,
         "Error: The logbase b is an incorrect value."},
        {"<piecewise>" + onePiece + onePiece + "</piecewise>", UnsupportedFunctionError, piece},
        {"<piecewise><piece><piecewise>" + onePiece + "</piecewise><true/></piece></piecewise>",
         UnsupportedFunctionError, piece},
        {A("<times/>" + Ci("k") + "<piecewise>" + onePiece + "</piecewise>"),
         UnsupportedFunctionError, piece},
        {"<piecewise>" + onePiece + "</piecewise><piecewise>" + onePiece + "</piecewise>",
         UnsupportedFunctionError, piece},
        {A("<quotient/>" + Ci("x")), F,
         "Error: WinKINO-RAX does not support quotient in the mathematical equation of [R1]."},
        {A("<max/>" + Ci("a") + Ci("b")), F,
         "Error: WinKINO-RAX does not support max in the mathematical equation of [R1]."},
        {"<semantics>" + Ci("a") + "</semantics>", F,
         "Error: WinKINO-RAX does not support semantics in the mathematical equation of [R1]."},
        {A("<plus/>" + Ci("a") + "<degree>" + Cn("2") + "</degree>"), F,
         "Error: WinKINO-RAX does not support degree in the mathematical equation of [R1]."},
        // malformed content
        {"<apply/>", F, "Error: The mathematical equation of [R1] holds an empty application."},
        {A("<divide/>" + Ci("a")), F,
         "Error: The mathematical equation of [R1] applies divide to 1 operand."},
        {A("<minus/>"), F, "Error: The mathematical equation of [R1] applies minus to 0 operands."},
        {A("<neq/>" + Ci("a") + Ci("b") + Ci("c")), F,
         "Error: The mathematical equation of [R1] applies neq to 3 operands."},
        {A("<cosh/>" + Ci("a") + Ci("b")), F,
         "Error: The mathematical equation of [R1] applies cosh to 2 operands."},
        {A("<sin/>" + Ci("a") + Ci("b")), F,
         "Error: The mathematical equation of [R1] applies sin to 2 operands."},
        {A("<root/><degree>" + Cn("2") + "</degree>"), F,
         "Error: The mathematical equation of [R1] applies root to a wrong number of operands."},
        {A(Ci("f") + Ci("x")), F,
         "Error: The mathematical equation of [R1] calls the undefined function [f]."},
        {A(Cn("2") + Ci("x")), F,
         "Error: The mathematical equation of [R1] applies cn as a function."},
        {Ci("a") + Ci("b"), F,
         "Error: The mathematical equation of [R1] holds more than one expression in one math."},
        {"<piecewise><piece>" + Cn("1") + "</piece></piecewise>", F,
         "Error: The mathematical equation of [R1] holds a piece without value and condition."},
        {Ci("a+b"), F,
         "Error: The identifier [a+b] in the mathematical equation of [R1] is not valid."},
        {Ci(""), F, "Error: The identifier [] in the mathematical equation of [R1] is not valid."},
        {Cn("abc"), F,
         "Error: The number [abc] in the mathematical equation of [R1] is an incorrect value."},
        {Cn("1e999"), F,
         "Error: The number [1e999] in the mathematical equation of [R1] is an incorrect value."},
        {"<cn type=\"rational\">1<sep/>0</cn>", F,
         "Error: The number [1 0] in the mathematical equation of [R1] is an incorrect value."},
        {"<cn type=\"e-notation\">2</cn>", F,
         "Error: The number [2] in the mathematical equation of [R1] is an incorrect value."},
        {"<cn type=\"complex-cartesian\">1<sep/>2</cn>", F,
         "Error: WinKINO-RAX does not support the number type complex-cartesian in the "
         "mathematical equation of [R1]."},
        {"<cn base=\"16\">FF</cn>", F,
         "Error: WinKINO-RAX does not support the number base 16 in the mathematical equation "
         "of [R1]."},
    };
    // Every case here uses the default name R1, so each line names [R1].
    for (const auto& c : cases)
        ExpectRefusal(c.Content, c.Short, c.Line);

    // Elements without a name are rules or initial assignments.
    ExpectRefusal(
        A("<quotient/>" + Ci("x")), F,
        "Error: WinKINO-RAX does not support quotient in the mathematical equation of the "
        "rule definition or the initial assignment.",
        "");
    ExpectRefusal("<csymbol>delay</csymbol>", F,
                  "Error: WinKINO-RAX does not support time delays in the mathematical equation of "
                  "the rule definition.",
                  "");
}

TEST_F(MathMLImport, NotesEveryOperandWritten) {
    // Here each identifier is noted once, even the repeated A.
    Infix(A("<times/>" + Ci("k1") + Ci("A") + Ci("B") + Ci("A")));
    EXPECT_EQ(element_.ReferencedIdentifiers, (std::set<std::string>{"A", "B", "k1"}));
    element_.ReferencedIdentifiers.clear();
    Infix(A("<times/>" + Cn("2") + "<csymbol>time</csymbol>" + Ci("A")));
    // Numbers and the time symbol are noted as they are written, as 2 and Time.
    EXPECT_EQ(element_.ReferencedIdentifiers, (std::set<std::string>{"2", "A", "Time"}));
}

TEST_F(MathMLImport, ExpandsFunctionDefinitions) {
    const std::string bvar = "<bvar><ci>x</ci></bvar>";
    environment_.Define("f", bvar + "<bvar><ci>y</ci></bvar>" + A("<plus/>" + Ci("x") + Ci("y")));
    environment_.Define("g", bvar + A("<sin/>" + Ci("x")));
    environment_.Define("h", "<bvar><ci>z</ci></bvar>" +
                                 A("<times/>" + A(Ci("f") + Ci("z") + Cn("1")) + Ci("z")));
    environment_.Define("free", bvar + A("<times/>" + Ci("x") + Ci("k")));
    environment_.Define("five", Cn("5"));
    // Renames apply to free identifiers in an expanded body and to arguments written at the call
    // site, but not to bound variables. In free, x is bound and is replaced by the argument, while
    // k becomes G_k.
    element_.Renames = {{"k", "G_k"}, {"x", "renamed"}};

    // For f(y, 2) the result is y + 2, not 2 + 2: once y is substituted for x, it is not replaced
    // again when the bound variable y takes the second argument.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // an argument that names the next bound variable is not replaced again
        {A(Ci("f") + Ci("y") + Cn("2")), "(( y + 2 ))"},
        {A(Ci("f") + A("<times/>" + Ci("a") + Ci("b")) + Cn("2")), "((( a * b )+ 2 ))"},
        {A(Ci("g") + Cn("0")), "((sin( 0 )))"},
        {A(Ci("h") + Ci("q")), "(((( q + 1 ))* q ))"},
        // bound variables are not mapped; free identifiers are
        {A(Ci("free") + Ci("a")), "(( a * G_k ))"},
        {A(Ci("five")), "( 5 )"},
    };
    for (const auto& [content, infix] : cases)
        EXPECT_EQ(Infix(content), infix) << content;

    element_.ReferencedIdentifiers.clear();
    // f(a, x) notes x as renamed because x is an argument at the call site; free(3) notes 3 and
    // the renamed free k, G_k.
    Infix(A("<plus/>" + A(Ci("f") + Ci("a") + Ci("x")) + A(Ci("free") + Cn("3"))));
    EXPECT_EQ(element_.ReferencedIdentifiers, (std::set<std::string>{"3", "G_k", "a", "renamed"}));

    // Evaluation expands too: f(3, 4) is 7, and h(2) is f(2, 1) * 2 = 3 * 2 = 6.
    EXPECT_EQ(Value(A(Ci("f") + Cn("3") + Cn("4"))), "7");
    EXPECT_EQ(Value(A(Ci("h") + Cn("2"))), "6");
    // Calling f with one argument where it binds two is refused with both counts in the line.
    ExpectRefusal(A(Ci("f") + Cn("1")), UnsupportedFunctionsError,
                  "Error: The mathematical equation of [R1] calls the function [f] with 1 "
                  "arguments instead of 2.");
}

// A function whose body is a piecewise may be called as the whole formula: p(5) gives 5 and p(-3)
// falls to the otherwise value 0. Called inside a product, it is refused as a nested piecewise.
TEST_F(MathMLImport, PiecewiseFunctionBodyAtTopLevel) {
    environment_.Define("p", "<bvar><ci>x</ci></bvar><piecewise><piece>" + Ci("x") +
                                 A("<gt/>" + Ci("x") + Cn("0")) + "</piece><otherwise>" + Cn("0") +
                                 "</otherwise></piecewise>");
    EXPECT_EQ(Value(A(Ci("p") + Cn("5"))), "5");
    EXPECT_EQ(Value(A(Ci("p") + Cn("-3"))), "0");
    ExpectRefusal(A("<times/>" + Cn("2") + A(Ci("p") + Cn("5"))), UnsupportedFunctionError,
                  "Error: WinKINO-RAX does not support the multilevel hierarchy of piece.");
}

// r calls itself without end, so expansion is expected to stop at the depth limit with a refusal.
TEST_F(MathMLImport, RunawayFunctionDefinitionsAreRefused) {
    // Calls itself forever.
    environment_.Define("r", "<bvar><ci>x</ci></bvar>" + A(Ci("r") + Ci("x")));
    ExpectRefusal(A(Ci("r") + Cn("1")), UnsupportedFunctionsError,
                  "Error: The mathematical equation of [R1] is nested too deeply.");

    // Each level doubles the text, or doubles the work while dropping it.
    environment_.Define("d0", "<bvar><ci>x</ci></bvar>" + Ci("x"));
    environment_.Define("u", "<bvar><ci>x</ci></bvar>" + Cn("1"));
    environment_.Define("w0", "<bvar><ci>x</ci></bvar>" + Ci("x"));
    // Each d_k calls d_(k-1) twice, so d60 would expand to 2^60 copies of x. Each w_k passes two
    // w_(k-1) calls to u, which drops its argument; the text stays small, but expanding each call
    // would still take about 2^60 steps. Both are expected to be refused as too large.
    for (int k = 1; k <= 60; ++k) {
        const std::string d = "d" + std::to_string(k - 1), w = "w" + std::to_string(k - 1);
        environment_.Define("d" + std::to_string(k),
                            "<bvar><ci>x</ci></bvar>" +
                                A("<plus/>" + A(Ci(d) + Ci("x")) + A(Ci(d) + Ci("x"))));
        environment_.Define(
            "w" + std::to_string(k),
            "<bvar><ci>x</ci></bvar>" +
                A("<plus/>" + A(Ci("u") + A(Ci(w) + Ci("x"))) + A(Ci("u") + A(Ci(w) + Ci("x")))));
    }
    const std::string tooLarge = "Error: The mathematical equation of [R1] is too large.";
    ExpectRefusal(A(Ci("d60") + Cn("1")), UnsupportedFunctionsError, tooLarge);
    ExpectRefusal(A(Ci("w60") + Cn("1")), UnsupportedFunctionsError, tooLarge);
}

TEST_F(MathMLImport, DeepNestingIsRefusedNotOverflowed) {
    // Builds depth nested one-operand minus applications around the number 1.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<apply><minus/>";
        text += Cn("1");
        for (int i = 0; i < depth; ++i)
            text += "</apply>";
        return text;
    };
    // An even number of negations gives 1 and an odd number -1, so depth 501 is still accepted.
    // Depth 10000 is refused with the nesting line.
    EXPECT_EQ(Value(nested(500)), "1");
    EXPECT_EQ(Value(nested(501)), "-1");
    ExpectRefusal(nested(10000), UnsupportedFunctionsError,
                  "Error: The mathematical equation of [R1] is nested too deeply.");
}

TEST_F(MathMLImport, EvaluatesMath) {
    const std::string lessThan = A("<lt/>" + Cn("1") + Cn("2"));
    const std::string greaterThan = A("<gt/>" + Cn("1") + Cn("2"));
    auto piecewise = [](const std::string& value, const std::string& condition,
                        const std::string& otherwise) {
        // An empty otherwise text leaves out the otherwise element altogether.
        return "<piecewise><piece>" + value + condition + "</piece>" +
               (otherwise.empty() ? "" : "<otherwise>" + otherwise + "</otherwise>") +
               "</piecewise>";
    };
    const std::string marker = FormulaFailureMarker();
    // A piecewise with a false condition and no otherwise gives 0. A condition on an unknown
    // identifier, like the time symbol or a free name, gives the marker. For 4*tanh(ln 2): tanh(ln
    // 2) = (2 - 0.5)/(2 + 0.5) = 0.6, so the result is 2.4.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {piecewise(Cn("5"), lessThan, Cn("7")), "5"},
        {piecewise(Cn("5"), greaterThan, Cn("7")), "7"},
        {piecewise(A("<times/>" + Cn("2") + Cn("3")), lessThan, ""), "6"},
        {piecewise(Cn("5"), greaterThan, ""), "0"},
        // an undecidable condition leaves the value unknown
        {piecewise(Cn("5"), A("<lt/>" + Ci("x") + Cn("2")), Cn("7")), marker},
        {A("<minus/><infinity/>"), "-INF"},
        {"<infinity/>", "INF"},
        {"<notanumber/>", "NAN"},
        {A("<times/>" + Cn("2") + "<csymbol>time</csymbol>"), marker},
        {A("<times/>"), "1"},
        {A("<plus/>"), "0"},
        {"<cn type=\"rational\">1<sep/>4</cn>", "0.25"},
        {"<cn type=\"e-notation\">2<sep/>3</cn>", "2000"},
        {A("<not/>" + A("<and/><true/><true/>")), "0"},
        {A("<log/><logbase>" + Cn("2") + "</logbase>" + Cn("8")), "3"},
        {A("<plus/>" + Ci("k") + Cn("1")), marker},
        // functions written with the language's own, and chains of relations
        {A("<sec/>" + Cn("0")), "1"},
        {A("<cosh/>" + Cn("0")), "1"},
        {A("<tanh/>" + Cn("0")), "0"},
        {A("<times/>" + Cn("4") + A("<tanh/>" + A("<ln/>" + Cn("2")))), "2.4"},
        {A("<arccosh/>" + Cn("1")), "0"},
        {A("<lt/>" + Cn("1") + Cn("2") + Cn("3")), "1"},
        {A("<lt/>" + Cn("1") + Cn("3") + Cn("2")), "0"},
        {A("<eq/>" + Cn("2") + Cn("2") + Cn("2") + Cn("2")), "1"},
        {A("<geq/>" + Cn("3") + Cn("3") + Cn("4")), "0"},
    };
    for (const auto& [content, value] : cases)
        EXPECT_EQ(Value(content), value) << content;

    // An identifier without value fails the evaluation instead of vanishing.
    element_.Renames = {{"b", ""}};
    // b is renamed to the empty text and has no value, so the whole sum gives the marker instead
    // of counting b as 0. The same holds under a unary minus.
    EXPECT_EQ(Value(A("<plus/>" + Cn("1") + Ci("b") + Cn("2"))), marker);
    EXPECT_EQ(Value(A("<minus/>" + Cn("1") + A("<minus/>" + Ci("b")))), marker);

    // An element that never read XML has no math and evaluates to the marker.
    TSBMLMathBase withoutMath;
    EXPECT_EQ(withoutMath.EvaluateMath(), marker);
}

TEST_F(MathMLImport, ReadsIdNameAndMath) {
    pugi::xml_document document;
    const char* text =
        "<parameter id=\"p1\"><notes/><math xmlns=\"x\"><cn>2</cn></math></parameter>"
        "<species id=\"s1\" name=\"Glucose\"/>";
    // The math element is found even under a namespace other than MathML's, and a notes element
    // before it is skipped.
    ASSERT_TRUE(document.load_string(text));
    TSBMLMathBase parameter, species;
    parameter.ReadFromXml(document.child("parameter"));
    species.ReadFromXml(document.child("species"));
    EXPECT_EQ(parameter.Id, "p1");
    // Without a name attribute, the name falls back to the id.
    EXPECT_EQ(parameter.Name, "p1");
    EXPECT_EQ(parameter.EvaluateMath(), "2");
    EXPECT_EQ(species.Id, "s1");
    EXPECT_EQ(species.Name, "Glucose");
    // An element without math answers a null node.
    EXPECT_FALSE(species.Math());
}

// Exported formulas read back to the same MathML and the same value.
TEST(MathMLRoundTrip, ExportThenImportIsStable) {
    // Each expression is exported, appended as a math element, converted back to infix with words
    // for the internal operators, and exported again. The second MathML must equal the first, so
    // grouping, unary operators and function names survive both directions.
    const char* expressions[] = {
        "k1*S1/(K+S1)",
        "-2*x",
        "a^b^c",
        "-a^b",
        "(-a)^b",
        "a-(b-c)",
        "a/(b*c)",
        "a/b*c",
        "not a and b",
        "not (a and b)",
        "a or b xor c",
        "(a or b) xor c",
        "a = (b < c)",
        "(a = b) < c",
        "a mod b mod c",
        "a mod (b mod c)",
        "--a",
        "not not a",
        "a^-b",
        "time*pi",
        "log(x)+log10(y)-ceil(z)",
        "asin(acos(atan(x)))",
        "fact(abs(sqrt(x)))",
        "exp(floor(round(x)))/sin(cos(tan(x)))",
        "1.5E-3*2e+2",
        "a <> b",
        "a >= -b",
    };
    for (const char* expression : expressions) {
        const std::string mathml = MathMLFromInfix(expression);
        pugi::xml_document document;
        pugi::xml_node math = AppendMathElement(document, mathml);
        TSBMLMathBase element;
        // The infix text uses the internal one-character operators, which the exporter refuses (a
        // & b is a syntax error), so they are replaced by words first.
        const std::string infix = ReplaceInternalOperators(element.InfixFromMathML(math));
        EXPECT_EQ(MathMLFromInfix(infix), mathml) << expression << " -> " << infix;
    }

    // Constant expressions whose imported MathML must evaluate to the same text as direct
    // evaluation of the formula.
    const char* numeric[] = {
        "2^3^2",
        "-2^2",
        "7 mod -2",
        "not 0 + 1",
        "1 < 2 and 3 >= 3",
        "round(-2.5)",
        "fact(3.01)",
        "log10(1000)+log(exp(2))",
        "pi*2",
        "asin(1)+acos(0)+atan(1)",
        "ceil(2.1)*floor(-2.1)",
        "1 xor 0 or 0",
        "2 <> 3",
        "-(-4)",
        "+5",
        "10/4/2",
        "2-3-4",
        "not 2^2",
        "abs(-3)-sqrt(16)/2",
        "1 = (1 = 1)",
        "1.5E-3*2e+2",
    };
    for (const char* expression : numeric) {
        pugi::xml_document document;
        TSBMLMathBase element;
        // SetMath takes the appended node directly instead of reading a whole element from XML.
        element.SetMath(AppendMathElement(document, MathMLFromInfix(expression)));
        EXPECT_EQ(element.EvaluateMath(), EvaluateFormula(expression)) << expression;
    }
}

} // namespace
} // namespace kr
