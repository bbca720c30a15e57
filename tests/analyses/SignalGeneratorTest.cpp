/*
 * Tests the signal-generator input handling. CheckSignalInput checks the texts or arbitrary points
 * of a signal kind and reports the message and the field, row or column at fault. SignalPreview
 * samples a signal for drawing. SignalInputOf and StoreSignalInput move the inputs between a
 * TReactant symbol and a TSignalInput.
 */
#include "analyses/SignalGenerator.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

TSignalInput Input(const std::string& kind, std::vector<std::string> texts,
                   std::vector<bool> allowMinus = {}) {
    TSignalInput input;
    input.Kind = kind;
    input.Texts = std::move(texts);
    input.AllowMinus = std::move(allowMinus);
    // Pads or cuts the flags to one per text, defaulting to false, so a case needs to list only
    // its leading flags.
    input.AllowMinus.resize(input.Texts.size(), false);
    return input;
}

TEST(SignalGeneratorChecks, FieldsAreRefusedWithTheirMessages) {
    // Field is -1 when the input is accepted. A negative text in field 1 passes only with its
    // AllowMinus flag. Empty and non-numeric texts are refused. Uniform noise passes with base
    // equal to the bound, and Gaussian noise needs its first value above the second.
    struct Case {
        TSignalInput input;
        std::string message;
        int field;
    } cases[] = {
        {Input("Sine Wave", {"1", "0", "10", "0"}), "", -1},
        {Input("Sine Wave", {"x", "0", "10", "0"}), "\r\nIncorrect value.\t", 0},
        {Input("Sine Wave", {"1", "-1", "10", "0"}), "\r\nIncorrect value.\t", 1},
        {Input("Sine Wave", {"1", "-1", "10", "0"}, {false, true}), "", -1},
        {Input("Sine Wave", {"1", "0", "0", "0"}), "\r\nIncorrect value.\t", 2},
        {Input("Square Wave", {"1", "0", "0"}, {false, false, true}), "", -1},
        {Input("Ramp Signal", {"0.5", ""}), "\r\nIncorrect value.\t", 1},
        {Input("Uniform Noise", {"1", "2"}), "\r\nThe base must be larger than the bound !!\t", 0},
        {Input("Uniform Noise", {"2", "2"}), "", -1},
        {Input("Gaussian Noise", {"1", "3"}), "\r\nThe mean must be larger than the variance !!\t",
         0},
        {Input("Gaussian Noise", {"3", "1"}), "", -1},
    };
    for (Case& c : cases) {
        // Both the message and the field index are checked for each case.
        TSignalCheck check = CheckSignalInput(c.input);
        EXPECT_EQ(check.Message, c.message) << c.input.Kind;
        EXPECT_EQ(check.Field, c.field) << c.input.Kind;
    }
}

TEST(SignalGeneratorChecks, ArbitraryPointsStartAtZeroAndNeedValues) {
    TSignalInput input = Input("Arbitrary Signal", {});
    input.Points = {{"1", "2"}, {"3", "4"}};
    // A start time of 1 is refused at row 0, and the check rewrites that time to "0" in the input,
    // so a second check of the same input passes.
    TSignalCheck check = CheckSignalInput(input);
    EXPECT_EQ(check.Message, "\r\nThe start time must be 0.\t");
    EXPECT_EQ(check.Row, 0);
    EXPECT_EQ(input.Points[0].Time, "0"); // set to 0 for the user
    EXPECT_TRUE(CheckSignalInput(input).Accepted());

    input.Points = {{"0", "2"}, {"3", ""}, {"", ""}, {"9", "9"}};
    // Row 1 has a time but no value, so the fault is reported at row 1, column 1.
    check = CheckSignalInput(input);
    EXPECT_EQ(check.Message, "\r\nIncorrect value.\t");
    EXPECT_EQ(check.Row, 1);
    EXPECT_EQ(check.Column, 1);

    // Rows from the first one without a time on are left out.
    input.Points = {{"0", "2"}, {"3", "1"}, {"", ""}, {"9", "x"}};
    EXPECT_TRUE(CheckSignalInput(input).Accepted());
    // Only the two rows before the empty one reach SignalValues, so the "x" in row 3 is never
    // read.
    EXPECT_EQ(SignalValues(input).Points.size(), 2u);
}

TEST(SignalGeneratorPreview, SamplesFollowTheKinds) {
    // A fixed seed makes the noise samples repeatable.
    TRandomGenerator random(7);
    TSignalInput sine = Input("Sine Wave", {"2", "0", "4", "0"});
    TSignalPreview p = SignalPreview(sine, random);
    // 1001 samples over an axis of 20 put sample i at t = i/50, so index 50 is t = 1 and index 150
    // is t = 3, three quarters of a cycle of 4.
    ASSERT_EQ(p.Times.size(), 1001u);
    EXPECT_DOUBLE_EQ(p.AxisEnd, 20.0);
    EXPECT_NEAR(p.Values[50], 2.0, 1e-12); // t = 1: a quarter cycle
    EXPECT_EQ(p.Values[150], 0.0);         // negative values are drawn as 0
    EXPECT_NEAR(p.ValueMaximum, 4.0, 1e-12);

    TSignalInput square = Input("Square Wave", {"3", "1", "2"});
    p = SignalPreview(square, random);
    EXPECT_DOUBLE_EQ(p.Values[0], 4.0);   // d = 0 < 1
    EXPECT_DOUBLE_EQ(p.Values[100], 1.0); // t = 1: d = 1 is not below half a cycle
    square.Inverse = true;
    TSignalPreview inverse = SignalPreview(square, random);
    EXPECT_DOUBLE_EQ(inverse.Values[0], 1.0);
    // Inverse swaps the two levels: 1 at the start, and 4 where index 150 falls.
    EXPECT_DOUBLE_EQ(inverse.Values[150], 4.0);

    TSignalInput noise = Input("Uniform Noise", {"1", "0.5"});
    p = SignalPreview(noise, random);
    ASSERT_EQ(p.Values.size(), 1001u);
    // Uniform noise with base 1 and bound 0.5 must stay within 1 ± 0.5.
    for (double v : p.Values) {
        EXPECT_GE(v, 0.5);
        EXPECT_LE(v, 1.5);
    }

    TSignalInput arbitrary = Input("Arbitrary Signal", {});
    arbitrary.Points = {{"0", "1"}, {"40", "3"}};
    p = SignalPreview(arbitrary, random);
    // Two points give 4 samples up to an axis end of 60, and the last value, 3, is carried to that
    // end.
    EXPECT_DOUBLE_EQ(p.AxisEnd, 60.0);
    ASSERT_EQ(p.Times.size(), 4u);
    EXPECT_DOUBLE_EQ(p.Values[1], 1.0);
    EXPECT_DOUBLE_EQ(p.Times[3], 60.0);
    EXPECT_DOUBLE_EQ(p.Values[3], 3.0);
}

TEST(SignalGeneratorStore, PropertiesAndPointsGoBackToTheSymbol) {
    TReactant symbol("Square Wave");
    symbol.LocalParameters = {{"Amplitude", "1.0", false}, {"Offset", "0.0", true}};
    // Parameters are read by name into Texts. Cycle is absent, so its text is "0.0", and Offset's
    // true flag sets AllowMinus[1].
    TSignalInput input = SignalInputOf(symbol);
    EXPECT_EQ(input.Texts[2], "0.0"); // a missing property reads as 0.0
    EXPECT_TRUE(input.AllowMinus[1]);
    input.Texts = {"2", "-1", "5"};
    input.Inverse = true;
    // The texts are written back as the named parameters, Cycle included, and Inverse is stored as
    // "True".
    StoreSignalInput(input, symbol);
    EXPECT_EQ(symbol.parameter("Amplitude")->Value, "2");
    EXPECT_EQ(symbol.parameter("Offset")->Value, "-1");
    EXPECT_EQ(symbol.parameter("Cycle")->Value, "5");
    EXPECT_EQ(symbol.parameter("Inverse")->Value, "True");

    TReactant arbitrary("Arbitrary Signal");
    TSignalInput points = SignalInputOf(arbitrary);
    points.Points = {{"0", "1"}, {"2", "3"}, {"", ""}, {"5", "5"}};
    // Points from the first row without a time are dropped, so two of the four remain.
    StoreSignalInput(points, arbitrary);
    ASSERT_EQ(arbitrary.PerturbationPoints.size(), 2u);
    EXPECT_EQ(arbitrary.PerturbationPoints[1].Value, "3");
}

} // namespace
} // namespace kr
