// Equation encoding and legacy numbered names.
#include "model/ReactionScheme.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kr {
namespace {

// Builds local parameters with value "1.0" and the flag false. Order matters, because a local's
// position decides its encoded byte.
std::vector<TKineticVariable> Locals(std::initializer_list<const char*> names) {
    std::vector<TKineticVariable> locals;
    for (const char* n : names)
        locals.push_back({n, "1.0", false});
    return locals;
}

// "@" followed by the character with code i + 1.
std::string Local(int i) {
    // For small i the byte after '@' is a control character, so expected texts are built with this
    // helper instead of being typed as literals.
    return std::string("@") + static_cast<char>(i + 1);
}

struct EncodeCase {
    const char* title;
    std::string text;
    std::vector<TKineticVariable> locals;
    std::string expected;
};

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, Encodes) {
    EXPECT_EQ(EncodeEquation(GetParam().text, GetParam().locals), GetParam().expected);
}

// Slot and global names such as sa or gz are upper-cased, and time in any case becomes M@.
// Functions, operators and numbers stay as written. A matching local wins over a slot spelling: in
// LocalBeforeSlotName, Sa is the second local, so it becomes Local(1).
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeTest,
    testing::Values(
        EncodeCase{"SpecExample", "sa*ga/(Km+sa)", Locals({"Km"}), "SA*GA/(" + Local(0) + "+SA)"},
        EncodeCase{"MichaelisMenten", "(Vmax * SA) / (Km + SA)", Locals({"Vmax", "Km"}),
                   "(" + Local(0) + " * SA) / (" + Local(1) + " + SA)"},
        EncodeCase{"Time", "time*Time+TIME", {}, "M@*M@+M@"},
        EncodeCase{"FunctionsKeptAsWritten", "exp(-k*Time)+Log10(2)^pi", Locals({"k"}),
                   "exp(-" + Local(0) + "*M@)+Log10(2)^pi"},
        EncodeCase{"SlotsAndGlobals", "sa*mb+gz-Sb", {}, "SA*MB+GZ-SB"},
        EncodeCase{"Relations", "SA>=0.5 AND MA<>1", {}, "SA>=0.5 AND MA<>1"},
        EncodeCase{"Numbers", "2.5*.5+10", {}, "2.5*.5+10"},
        EncodeCase{"SignedExponent", "1E-3*SA+2.5e+2", {}, "1E-3*SA+2.5e+2"},
        EncodeCase{"LocalBeforeSlotName", "SA+Sa", Locals({"x", "Sa"}), "SA+" + Local(1)},
        EncodeCase{"ThirdLocal", "c", Locals({"a", "b", "c"}), Local(2)},
        EncodeCase{"NamesWithCommaAndApostrophe", "k',1*2", Locals({"k',1"}), Local(0) + "*2"},
        EncodeCase{"Empty", "", {}, ""}, EncodeCase{"PlainNumber", "0", {}, "0"}),
    [](const auto& info) { return info.param.title; });

struct FailureCase {
    const char* title;
    std::string text;
    std::vector<TKineticVariable> locals;
};

class EncodeFailureTest : public testing::TestWithParam<FailureCase> {};

// Every case must throw Error with exactly the message "Cannot parse"; reaching FAIL means the
// text was encoded.
TEST_P(EncodeFailureTest, CannotParse) {
    try {
        EncodeEquation(GetParam().text, GetParam().locals);
        FAIL() << "encoded";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Cannot parse");
    }
}

// Locals match case-sensitively, slot names are exactly two letters, and a comma outside a local's
// name is refused.
INSTANTIATE_TEST_SUITE_P(Table, EncodeFailureTest,
                         testing::Values(FailureCase{"UnknownNames", "Vmax*Q", {}},
                                         FailureCase{"CaseSensitiveLocal", "km*SA", Locals({"Km"})},
                                         FailureCase{"ThreeLetterSlot", "SAB", {}},
                                         FailureCase{"DigitSlot", "S1", {}},
                                         FailureCase{"Comma", "SA,SB", {}},
                                         FailureCase{"TrailingUnknown", "SA+x", {}}),
                         [](const auto& info) { return info.param.title; });

// All five texts are encoded. A delay that is a plain number also sets DelayValue to 2.5, while a
// priority that uses a local leaves PriorityValue NaN.
TEST(EncodeEquationsTest, EncodesEveryTextAndKeepsNumericDelayAndPriority) {
    TMathematicalEquation e("My Event");
    e.LocalParameters = Locals({"k"});
    e.MathematicalEquation = "k*sa";
    e.TriggerEquation = "time>5";
    e.ElseEquation = "ga";
    e.DelayEquation = "2.5";
    e.PriorityEquation = "k+1";
    EncodeEquations(e);
    EXPECT_EQ(e.EncodedEquation, Local(0) + "*SA");
    EXPECT_EQ(e.EncodedTrigger, "M@>5");
    EXPECT_EQ(e.EncodedElse, "GA");
    EXPECT_EQ(e.EncodedDelay, "2.5");
    EXPECT_EQ(e.DelayValue, 2.5);
    EXPECT_EQ(e.EncodedPriority, Local(0) + "+1");
    EXPECT_TRUE(std::isnan(e.PriorityValue));
}

// The trigger text cannot be parsed, so the whole call throws and EncodedEquation keeps "old" even
// though its own text is valid.
TEST(EncodeEquationsTest, FailureLeavesEncodedTextsUnchanged) {
    TMathematicalEquation e("My Step");
    e.MathematicalEquation = "SA";
    e.TriggerEquation = "bogus";
    e.EncodedEquation = "old";
    EXPECT_THROW(EncodeEquations(e), Error);
    EXPECT_EQ(e.EncodedEquation, "old");
}

struct LegacyCase {
    const char* title;
    std::string text;
    std::vector<TKineticVariable> locals;
    bool standard;
    std::string expected;
};

class LegacyNamesTest : public testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyNamesTest, Converts) {
    EXPECT_EQ(ConvertLegacyNames(GetParam().text, GetParam().locals, GetParam().standard),
              GetParam().expected);
}

// Numbered slots map digits to letters (1 to A, 2 to B, 3 to C, 9 to I) and keep the prefix's
// case. Only when standard is true do v1 and V2 become the first and second local names.
INSTANTIATE_TEST_SUITE_P(
    Table, LegacyNamesTest,
    testing::Values(
        LegacyCase{"Slots", "S1*m2/(G3+s9)", {}, false, "SA*mB/(GC+sI)"},
        LegacyCase{"StandardStepLocals", "v1*S1/(V2+S1)", Locals({"Vmax", "Km"}), true,
                   "Vmax*SA/(Km+SA)"},
        LegacyCase{"VNamesOnlyForStandardSteps", "V1*S1", Locals({"V1"}), false, "V1*SA"},
        LegacyCase{"LettersAndNumbersPassed", "SA*2.5+k", Locals({"k"}), false, "SA*2.5+k"},
        LegacyCase{"Empty", "", {}, false, ""}),
    [](const auto& info) { return info.param.title; });

class LegacyFailureTest : public testing::TestWithParam<std::string> {};

TEST_P(LegacyFailureTest, CannotParse) {
    EXPECT_THROW(ConvertLegacyNames(GetParam(), Locals({"k"}), false), Error);
}

// Functions, TIME, powers, relations, slot numbers 0 and 10, and unknown names are each refused
// with Error.
INSTANTIATE_TEST_SUITE_P(Table, LegacyFailureTest,
                         testing::Values("EXP(S1)", "TIME*S1", "S1^2", "S1>0", "S0", "S10",
                                         "unknown*S1"));

} // namespace
} // namespace kr
