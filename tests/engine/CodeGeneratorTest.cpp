/*
 * Tests the C source that the generator writes for rate terms and right-hand sides (CalcSDE),
 * algebraic rules (CalcARE and CalcAREInOrder) and events (CalcEVE). The tests build small models
 * and conditions, cut each source at its first exported function and compare the rest line by
 * line. They also check that all three share one preamble, that expressions outside plain
 * arithmetic are refused with Error, that a rule without a target is refused, and how ArrayExtents
 * sizes arrays from constant indices.
 */
#include "engine/CodeGenerator.h"

#include "engine/ChangeConditions.h"
#include "engine/MathematicalModel.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace kr {
namespace {

// Ends every line, the last one included, with "\n".
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The text from the function head on, and the preamble before it.
std::string Body(const std::string& source) {
    // Cuts at the first function head; without one, find returns npos and substr throws
    // std::out_of_range.
    return source.substr(source.find("DLLEXPORT int"));
}
std::string Preamble(const std::string& source) {
    return source.substr(0, source.find("DLLEXPORT int"));
}

// The opening every generated function shares: c[1] marks that the generator was seeded, a
// negative c[2] seeds from time and clock, and any other c[2] is used as the seed. Only the
// multiplier differs between the three functions.
std::string Seeding(int multiplier) {
    return Lines({"{", "", "    if (c[1] == 0) {", "        if (c[2] < 0) {",
                  "            c[3] = (int)(" + std::to_string(multiplier) +
                      "*(unsigned)time(NULL)+(unsigned)clock());",
                  "        } else {", "            c[3] = c[2];", "        }", "        c[1] = 1;",
                  "    }", "", "    EMathError = 0;", ""});
}

TMathematicalModel TwoStepModel() {
    TMathematicalModel model;
    model.ReactantCount = 2;
    model.RateTermsC = {"k[31]*X[1]", "k[32]*X[2]"};
    // The first rate's trigger "1" yields a plain assignment, the second an if with an else that
    // takes 0.0.
    model.TriggerTermsC = {"1", "X[0]>1"};
    model.ElseTermsC = {"", "0.0"};
    // Three right-hand sides become df[0] to df[2], with d[0] set to each index before its line
    // and to -1 at the end.
    model.RightHandSides = {"1.0", "- t[0]", "t[0] - t[1]"};
    return model;
}

TChangeConditions RulesAndEvents() {
    TChangeConditions conditions;
    // The first field is the target: the generated code writes AX[3] for the first rule and AX[1]
    // for the second.
    conditions.AlgebraicRules = {{3, 2, "", "X[1]*2", {}}, {1, 1, "", "k[1]+X[3]", {}}};
    TEventData withElse, plain;
    withElse.TriggerC = "X[0]>=5";
    withElse.AssignmentC = "0";
    withElse.Else = "X[1]";
    withElse.ElseC = "X[1]";
    // No else part, so its event gets no else branch.
    plain.TriggerC = "X[1]<1";
    plain.AssignmentC = "k[2]";
    conditions.Events = {withElse, plain};
    return conditions;
}

TEST(CodeGeneratorTest, RatesWithoutTriggerAreSingleAssignments) {
    const std::string expected =
        "DLLEXPORT int CalcSDE(int *c, int *d, double *t, double *df, double *X, double *k)\n" +
        Seeding(10) +
        Lines({"    c[0] = 0;",
               "    t[0] = kr_round15(k[31]*X[1]);",
               "    c[0] = 1;",
               "    if (X[0]>1) {",
               "        t[1] = kr_round15(k[32]*X[2]);",
               "    } else {",
               "        t[1] = kr_round15(0.0);",
               "    }",
               "    c[0] = -1;",
               "",
               "    d[0] = 0;",
               "    df[0] = kr_round15(1.0);",
               "    d[0] = 1;",
               "    df[1] = kr_round15(- t[0]);",
               "    d[0] = 2;",
               "    df[2] = kr_round15(t[0] - t[1]);",
               "    d[0] = -1;",
               "",
               "    return (EMathError);",
               "}"});
    // c[0] holds the number of the term being evaluated and -1 once all are done.
    EXPECT_EQ(Body(GenerateSDESource(TwoStepModel())), expected);
}

// All rules at once in priority order, and each rule on its own in an order the caller
// gives, its value written into its target.
TEST(CodeGeneratorTest, RulesAreWrittenInPriorityOrder) {
    // CalcAREInOrder runs rules in the order the caller passes: case i is the i-th rule, its value
    // passed through settle and written straight into X.
    const std::string expected =
        "DLLEXPORT int CalcARE(int *c, double *AX, double *X, double *k)\n" + Seeding(20) +
        Lines({"    c[0] = 3;", "    AX[3] = kr_round15(X[1]*2);", "    c[0] = 1;",
               "    AX[1] = kr_round15(k[1]+X[3]);", "    c[0] = -1;", "",
               "    return (EMathError);", "}", ""}) +
        "DLLEXPORT int CalcAREInOrder(int *c, const int *order, int count, "
        "double (*settle)(double), double *X, double *k)\n" +
        Seeding(20) +
        Lines({"    for (int i = 0; i < count; ++i) {", "        switch (order[i]) {",
               "        case 0:", "            c[0] = 3;",
               "            X[3] = settle(kr_round15(X[1]*2));", "            break;",
               "        case 1:", "            c[0] = 1;",
               "            X[1] = settle(kr_round15(k[1]+X[3]));", "            break;",
               "        }", "    }", "    c[0] = -1;", "", "    return (EMathError);", "}"});
    EXPECT_EQ(Body(GenerateARESource(TwoStepModel(), RulesAndEvents())), expected);
}

TEST(CodeGeneratorTest, EventsComputeElseOnlyWhenTheyHaveOne) {
    const std::string expected =
        "DLLEXPORT int CalcEVE(int *c, int *ET, double *EM, double *EE, double *X, double *k)\n" +
        Seeding(30) +
        Lines({"    c[0] = 0;",
               "    if (X[0]>=5) {",
               "        ET[0] = 1;",
               "    } else {",
               "        ET[0] = 0;",
               "    }",
               "    if (ET[0] == 1) {",
               "        EM[0] = kr_round15(0);",
               "    } else {",
               "        EE[0] = kr_round15(X[1]);",
               "    }",
               "    c[0] = 1;",
               "    if (X[1]<1) {",
               "        ET[1] = 1;",
               "    } else {",
               "        ET[1] = 0;",
               "    }",
               "    if (ET[1] == 1) {",
               "        EM[1] = kr_round15(k[2]);",
               "    }",
               "    c[0] = -1;",
               "",
               "    return (EMathError);",
               "}"});
    // Only the first event computes EE, since only it has an else expression.
    EXPECT_EQ(Body(GenerateEVESource(TwoStepModel(), RulesAndEvents())), expected);
}

TEST(CodeGeneratorTest, PreambleIsTheSameInEverySource) {
    std::string sde = Preamble(GenerateSDESource(TwoStepModel()));
    EXPECT_EQ(Preamble(GenerateARESource(TwoStepModel(), RulesAndEvents())), sde);
    EXPECT_EQ(Preamble(GenerateEVESource(TwoStepModel(), RulesAndEvents())), sde);
    // The preamble must start with exactly these three includes.
    EXPECT_EQ(sde.rfind("#include <math.h>\n#include <stdlib.h>\n#include <time.h>\n", 0), 0u);
    for (const char* part : {"#define PI 3.141592653589793\n\nint fact(double n)\n{\n",
                             "    a = sqrt(-2*log(randu_of(c)))*cos(2*PI*randu_of(c));\n",
                             "#define randu() randu_of(c)\n",
                             "#define DLLEXPORT __attribute__((visibility(\"default\")))\n\n"})
        EXPECT_NE(sde.find(part), std::string::npos) << part;
    // Generated source uses "\n" line ends only.
    EXPECT_EQ(sde.find('\r'), std::string::npos);
}

// Only arithmetic of the kinetic expressions may reach the compiler.
class ExpressionCheckTest : public testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(ExpressionCheckTest, AcceptsOnlyArithmetic) {
    TMathematicalModel model = TwoStepModel();
    // Only the first rate term is replaced; the flag says whether generation must succeed.
    model.RateTermsC[0] = GetParam().first;
    if (GetParam().second)
        EXPECT_NO_THROW(GenerateSDESource(model));
    else
        EXPECT_THROW(GenerateSDESource(model), Error);
}

// Refused: empty text, statements, comments, preprocessor lines, strings, stray braces, malformed
// numbers and a leading-zero integer like "010"; decimals such as "00.5" and "01e2" pass.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpressionCheckTest,
    testing::Values(std::pair{"1.5E-5*pow(X[1],2)-fmod(k[3],2)", true},
                    std::pair{"(double)1/2+fact(X[1])*randu()+PI", true},
                    std::pair{"!X[1]==0&&X[2]!=1||((X[1]<1)!=0)!=((X[2]>=2)!=0)", true},
                    std::pair{"X[1]- -X[2]+1e10", true}, std::pair{"", false},
                    std::pair{"X[1]; system(0)", false}, std::pair{"exit(0)", false},
                    std::pair{"X[1]/*x*/", false}, std::pair{"X[1]//x", false},
                    std::pair{"X[1]\n#include <x>", false}, std::pair{"\"text\"", false},
                    std::pair{"X[1]}", false}, std::pair{"1e", false}, std::pair{"1abc", false},
                    std::pair{"010*X[1]", false}, std::pair{"0.5+10+00.5+01e2", true}));

TEST(CodeGeneratorTest, RuleWithoutTargetIsRejected) {
    TChangeConditions conditions;
    // A target of -1 cannot be written.
    conditions.AlgebraicRules = {{-1, 0, "", "X[1]", {}}};
    EXPECT_THROW(GenerateARESource(TwoStepModel(), conditions), Error);
}

TEST(CodeGeneratorTest, ArrayExtentsFollowTheHighestConstantIndex) {
    auto extents =
        ArrayExtents("df[2] = X[10]*k[3]+X[2]; AX[0] = k[31]; c[0]; x1[a]; t[99999999999]");
    std::map<std::string, int> expected{{"AX", 1}, {"X", 11}, {"c", 1},
                                        {"df", 3}, {"k", 32}, {"t", INT_MAX}};
    EXPECT_EQ(extents, expected);
}

} // namespace
} // namespace kr
