/*
 * Tests that deriving a reaction scheme fills the dataset's mathematical model with the expected
 * variable order, parameter slots, rate terms, right-hand sides and mass-balance texts, and that
 * schemes which cannot be derived report one exact error. Each test builds a scheme through the
 * builder bound to the dataset's scheme, derives it and compares the model's strings and values.
 */
#include "SchemeBuilder.h"

#include "platform/Interaction.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

// Holds one recording interaction, a dataset reporting to it and a builder writing into that
// dataset's scheme, so every test starts from an empty scheme.
class DerivationTest : public testing::Test {
protected:
    RecordingInteraction ui;
    TConfigurationDataset dataset{ui};
    test::SchemeBuilder build{dataset.Scheme};

    void Derive() {
        // A fixed clock keeps the time stamp in the first mass-balance text the same on every run.
        dataset.ClockText = [] { return "12:00"; };
        // On failure the last recorded error is printed, since derivation reports its reasons
        // through the interaction.
        ASSERT_TRUE(dataset.DeriveModel()) << (ui.errors.empty() ? "" : ui.errors.back());
    }
};

// "B" sorts before "b" by character code, so X[1] is B and X[2] is b, with Time as X[0] and the
// check species after them.
TEST_F(DerivationTest, NumbersVariablesByOrdinalNameOrder) {
    build.Reactant("b", "1");
    build.Reactant("B", "2");
    Derive();
    const TMathematicalModel& m = dataset.Model;
    EXPECT_EQ(m.VariableNames, (std::vector<std::string>{"Time", "B", "b", "CHKMAL_E", "CHKMAL_ES",
                                                         "CHKMAL_EP", "CHKMAL_P", "CHKMAL_S"}));
    // No reactions: the check model still takes its six parameters after k[30].
    ASSERT_EQ(m.ParameterValues.size(), 37u);
    // k[31] through k[36] are the check model's six rate constants, the same 0.5 and 1.0 that the
    // test model writes out by hand.
    EXPECT_EQ(m.ParameterValues[31], 0.5);
    EXPECT_EQ(m.ParameterValues[36], 1.0);
    ASSERT_EQ(m.RightHandSides.size(), 8u);
    EXPECT_EQ(m.RightHandSides[3], "- k[31] * X[3] * X[7] + k[32] * X[5] + k[33] * X[5] - k[34] * "
                                   "X[6] * X[3] + k[35] * X[4] + k[36] * X[4]");
    EXPECT_EQ(m.MassBalanceTexts[0],
              "--- Automatic derivation of simultaneous differential equations at 12:00 ---");
}

TEST_F(DerivationTest, MassActionRateAndRightHandSides) {
    TReactant& a = build.Reactant("A", "1");
    TReactant& b = build.Reactant("B", "1");
    TReactant& c = build.Reactant("C", "0");
    TReactant& pool = build.Reactant("D", "0");
    pool.ReactantType = "Pool";
    // Setting B's local parameter 1 to 2 is what raises X[2] to the power 2 in the rate term and
    // doubles B's consumption.
    b.LocalParameters[1].Value = "2";
    // The substrates are given as B then A, yet the rate term lists X[1] before X[2], so the order
    // follows the variables and not the argument list.
    build.MassAction("R", "0.5", {&b, &a}, {&c, &pool});
    Derive();
    const TMathematicalModel& m = dataset.Model;
    ASSERT_EQ(m.RateTerms.size(), 1u);
    EXPECT_EQ(m.RateTerms[0], "(k[31] * X[1] * X[2]^2)");
    EXPECT_EQ(m.ParameterValues[31], 0.5);
    EXPECT_EQ(m.RightHandSides[1], " - t[0]");
    EXPECT_EQ(m.RightHandSides[2], " - 2 * t[0]");
    EXPECT_EQ(m.RightHandSides[3], " + t[0]");
    // The Pool reactant D gets the constant right-hand side "0.0" although it is a product.
    EXPECT_EQ(m.RightHandSides[4], "0.0");
    EXPECT_EQ(m.MassBalanceTexts[2], "d[B]/dt = - 2 * R * [A] * [B]^2");
    EXPECT_EQ(m.MassBalanceTextsByStep[3], "d[C]/dt = + R");
}

TEST_F(DerivationTest, ReactantBothSubstrateAndProductGetsOnlyTheProductTerm) {
    TReactant& a = build.Reactant("A", "1");
    TReactant& e = build.Reactant("E", "1");
    build.MassAction("R", "1", {&a, &e}, {&e});
    Derive();
    // E is both a substrate and a product, and its right-hand side gets only the product term.
    EXPECT_EQ(dataset.Model.RightHandSides[1], " - t[0]");
    EXPECT_EQ(dataset.Model.RightHandSides[2], " + t[0]");
}

TEST_F(DerivationTest, UnknownValuesBecomeMissingAndAreRegistered) {
    TReactant& a = build.Reactant("A", "1");
    build.MassAction("R", "unknown", {&a}, {});
    Derive();
    // The unreadable rate constant "unknown" becomes MissingValue, and its step's name is
    // registered as an unknown.
    EXPECT_EQ(dataset.Model.ParameterValues[31], MissingValue);
    EXPECT_EQ(dataset.Model.UnknownParameters, std::vector<std::string>{"R"});
    EXPECT_EQ(dataset.CountUnknowns(), 1);
}

TEST_F(DerivationTest, EquationDecodesSlotsLocalsGlobalsAndTime) {
    TReactant& s = build.Reactant("S", "1");
    TReactant& i = build.Reactant("I", "1");
    TReactant& p = build.Reactant("P", "0");
    // The reactants sort as I, P, S, so SA maps to S (X[3]), MA to I (X[1]), GB to the global k[2]
    // and time to X[0], while the locals Vmax and Km take k[31] and k[32].
    build.Equation("Inhibited", "V1", EquationKind::ReactionStep,
                   "Vmax*SA/(Km*(1+MA/GB)+SA)*exp(-time)*sin(0)",
                   {{"Vmax", "2", false}, {"Km", "0.5", false}}, {&s}, {&i}, {&p});
    // The equation step is encoded before it is derived; the empty-slot case below does the same.
    build.Encode();
    Derive();
    const TMathematicalModel& m = dataset.Model;
    EXPECT_EQ(m.RateTerms[0], "(k[31]*X[3]/(k[32]*(1+X[1]/k[2])+X[3])*exp(-X[0])*sin(0))");
    EXPECT_EQ(m.ParameterValues[32], 0.5);
    EXPECT_EQ(m.MassBalanceTexts[2],
              "d[P]/dt = + (V1:Vmax*[S]/(V1:Km*(1+[I]/k[2])+[S])*exp(-Time)*sin(0))");
    EXPECT_EQ(m.RightHandSides[3], " - t[0]");
}

TEST_F(DerivationTest, MessagesOfSchemesThatCannotBeDerived) {
    struct Case {
        const char* what;
        std::function<void(test::SchemeBuilder&)> scheme;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"unresolved shortcut",
         [](test::SchemeBuilder& b) {
             TReactant& a = b.Reactant("A", "1");
             b.Shortcut(a).SymbolName = "Z";
         },
         "\r\nDerivation error !!\t\r\nThe shortcut symbol [Z] cannot find the target reactant "
         "symbol.\t\r\nPlease check your reaction scheme.\t"},
        {"bad rate constant",
         [](test::SchemeBuilder& b) { b.MassAction("R", "x", {&b.Reactant("A", "1")}, {}); },
         "\r\nDerivation error.\t\r\nThe rate constant of [R] in an incorrect value.\t\r\nPlease "
         "check your reaction scheme.\t"},
        {"empty slot",
         [](test::SchemeBuilder& b) {
             b.Equation("Step", "E1", EquationKind::ReactionStep, "SA", {}, {nullptr}, {}, {});
             b.Encode();
         },
         "\r\nDerivation error.\t\r\nConnection error in [E1].\t\r\nPlease check your reaction "
         "scheme.\t"},
        {"compartment without reactant compartment",
         [](test::SchemeBuilder& b) {
             b.Reactant("V", "1", "Compartment");
             b.Reactant("A", "1");
         },
         "\r\nThe compartment symbols have been placed, however, the property of comartment of "
         "reactant [A] does not set.\t"},
        {"standard step with compartments",
         [](test::SchemeBuilder& b) {
             b.Reactant("V", "1", "Compartment");
             TReactant& a = b.Reactant("A", "1");
             a.Compartment = "V";
             b.MassAction("R", "1", {&a}, {});
         },
         "\r\nThe compartment symbols and the standard reaction step symbols cannot be used "
         "simultaneously.\t"},
    };
    // Each case gets its own interaction and dataset, so exactly one message can be checked per
    // case.
    for (const Case& c : cases) {
        RecordingInteraction messages;
        TConfigurationDataset data(messages);
        test::SchemeBuilder b(data.Scheme);
        c.scheme(b);
        EXPECT_FALSE(data.DeriveModel()) << c.what;
        ASSERT_EQ(messages.errors.size(), 1u) << c.what;
        EXPECT_EQ(messages.errors[0], c.message) << c.what;
    }
}

} // namespace
} // namespace kr
