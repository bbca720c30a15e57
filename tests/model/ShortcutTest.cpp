// Shortcut resolution, current values and compartment normalisation.
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using test::AddReactant;
using test::AddShortcut;

// A shortcut on another layer resolves to its target. It takes the target's symbol type, a colour
// by that type (0x004080 for "Parameter"), a first local parameter "Value" holding "2.0", the
// reactant type, the compartment, and a second parameter "Coefficient".
TEST(ShortcutTest, ResolutionCopiesTargetValueTypeAndColour) {
    TReactionScheme scheme;
    TLayer& one = scheme.AddLayer("Layer 1");
    TLayer& two = scheme.AddLayer("Layer 2");
    TReactant& k = AddReactant(scheme, one, "Parameter", "k");
    k.ReactantType = "Pool";
    k.Compartment = "cell";
    TShortcut& s = AddShortcut(scheme, two, k);
    EXPECT_EQ(s.Target, &k);
    EXPECT_EQ(s.TargetReactantSymbolType, "Parameter");
    EXPECT_EQ(s.FillColour, 0x004080u);
    EXPECT_EQ(s.LocalParameters[0].Name, "Value");
    EXPECT_EQ(s.LocalParameters[0].Value, "2.0");
    EXPECT_EQ(s.ReactantType, "Pool");
    EXPECT_EQ(s.Compartment, "cell");
    EXPECT_EQ(s.LocalParameters[1].Name, "Coefficient");
}

// A target with HasOnlySubstanceUnits gives the shortcut "Amount" as its first parameter and
// colour 0x008080. Deleting the target clears Target, and resolving again keeps the last symbol
// type and colour. Only once that type is emptied does ResolveShortcut switch to 0x00CED1.
TEST(ShortcutTest, AmountTargetAndUnresolvedShortcut) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& a = AddReactant(scheme, layer, "Reactant", "A");
    a.HasOnlySubstanceUnits = true;
    TShortcut& s = AddShortcut(scheme, layer, a);
    EXPECT_EQ(s.LocalParameters[0].Name, "Amount");
    EXPECT_EQ(s.FillColour, 0x008080u);

    scheme.DeleteSymbol(a);
    EXPECT_EQ(s.Target, nullptr);
    scheme.ResolveAllShortcuts(false);
    EXPECT_EQ(s.Target, nullptr);
    EXPECT_EQ(s.TargetReactantSymbolType, "Reactant"); // keeps the last resolved type
    EXPECT_EQ(s.FillColour, 0x008080u);

    s.TargetReactantSymbolType = "";
    scheme.ResolveShortcut(s, false);
    EXPECT_EQ(s.FillColour, 0x00CED1u);
}

// A coefficient of "1.0" gives no label and "2" is shown as "2", but a "Parameter" gets no label
// even with coefficient 2.
TEST(ShortcutTest, CoefficientLabel) {
    TReactant r("Reactant");
    r.LocalParameters = {{"Concentration", "1", false}, {"Coefficient", "1.0", false}};
    EXPECT_EQ(CoefficientLabel(r), "");
    r.LocalParameters[1].Value = "2";
    EXPECT_EQ(CoefficientLabel(r), "2");
    TReactant p("Parameter");
    p.LocalParameters = {{"Value", "1", false}, {"Coefficient", "2", false}};
    EXPECT_EQ(CoefficientLabel(p), "");
}

// One case of CurrentValue: the symbol type, its local parameters, its perturbation points and the
// expected text.
struct CurrentValueCase {
    const char* title;
    const char* type;
    std::vector<TKineticVariable> locals;
    std::vector<TPerturbationPoint> points;
    const char* expected;
};

class CurrentValueTest : public testing::TestWithParam<CurrentValueCase> {};

// Each case builds a bare reactant of the given type and sets only its parameters and points.
TEST_P(CurrentValueTest, Value) {
    TReactant r(GetParam().type);
    r.LocalParameters = GetParam().locals;
    r.PerturbationPoints = GetParam().points;
    EXPECT_EQ(CurrentValue(r), GetParam().expected);
}

// Stored values come back as written ("2.0" stays "2.0", "unknown" passes). An arbitrary signal
// gives its first point's value, or "0.0" without points. The sine with offset 1 and amplitude 2
// at phase 0.5 gives "3", and a negative sine value shows as "0". The square wave starts at offset
// plus amplitude (3), or at the offset (1) when inverted. The ramp gives its offset and uniform
// noise its base, while Gaussian noise with mean -4 also gives "0".
INSTANTIATE_TEST_SUITE_P(
    Table, CurrentValueTest,
    testing::Values(
        CurrentValueCase{"Concentration",
                         "Reactant",
                         {{"Concentration", "0.25"}, {"Coefficient", "1"}},
                         {},
                         "0.25"},
        CurrentValueCase{"Amount", "Reactant", {{"Amount", "7"}, {"Coefficient", "1"}}, {}, "7"},
        CurrentValueCase{"Parameter", "Parameter", {{"Value", "unknown"}}, {}, "unknown"},
        CurrentValueCase{"Compartment", "Compartment", {{"Size", "2.0"}}, {}, "2.0"},
        CurrentValueCase{
            "ArbitrarySignal", "Arbitrary Signal", {}, {{"0.0", "3.5"}, {"1", "4"}}, "3.5"},
        CurrentValueCase{"EmptyArbitrarySignal", "Arbitrary Signal", {}, {}, "0.0"},
        CurrentValueCase{"SineAtPhaseHalf",
                         "Sine Wave",
                         {{"Amplitude", "2"}, {"Offset", "1"}, {"Cycle", "10"}, {"Phase", "0.5"}},
                         {},
                         "3"},
        CurrentValueCase{"SineNegativeIsZero",
                         "Sine Wave",
                         {{"Amplitude", "2"}, {"Offset", "0"}, {"Cycle", "10"}, {"Phase", "-0.5"}},
                         {},
                         "0"},
        CurrentValueCase{
            "SquareStartsHigh",
            "Square Wave",
            {{"Amplitude", "2"}, {"Offset", "1"}, {"Cycle", "10"}, {"Inverse", "False"}},
            {},
            "3"},
        CurrentValueCase{
            "InverseSquareStartsLow",
            "Square Wave",
            {{"Amplitude", "2"}, {"Offset", "1"}, {"Cycle", "10"}, {"Inverse", "True"}},
            {},
            "1"},
        CurrentValueCase{"Ramp", "Ramp Signal", {{"Slope", "3"}, {"Offset", "0.5"}}, {}, "0.5"},
        CurrentValueCase{
            "UniformNoiseBase", "Uniform Noise", {{"Base", "4"}, {"Bound", "1"}}, {}, "4"},
        CurrentValueCase{
            "GaussianNoiseMean", "Gaussian Noise", {{"Mean", "-4"}, {"Variance", "1"}}, {}, "0"}),
    [](const auto& info) { return info.param.title; });

// With exactly one compartment, NormalizeCompartments puts each "Reactant" symbol, and the
// shortcut to one, into it. It clears the parameter's stale name and the compartment's own field.
// Once the compartment is deleted, normalising again finds none and clears those names.
TEST(CompartmentTest, SingleCompartmentHoldsEveryReactantAndDeletingItClears) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& a = AddReactant(scheme, layer, "Reactant", "A");
    TReactant& b = AddReactant(scheme, layer, "Reactant", "B");
    TReactant& k = AddReactant(scheme, layer, "Parameter", "k");
    k.Compartment = "stale";
    TReactant& cell = AddReactant(scheme, layer, "Compartment", "cell");
    TShortcut& s = AddShortcut(scheme, layer, a);

    scheme.NormalizeCompartments();
    EXPECT_EQ(scheme.CompartmentCount(), 1);
    EXPECT_EQ(a.Compartment, "cell");
    EXPECT_EQ(b.Compartment, "cell");
    EXPECT_EQ(k.Compartment, "");
    EXPECT_EQ(cell.Compartment, "");
    EXPECT_EQ(s.Compartment, "cell");

    scheme.DeleteSymbol(cell);
    scheme.NormalizeCompartments();
    EXPECT_EQ(scheme.CompartmentCount(), 0);
    EXPECT_EQ(a.Compartment, "");
    EXPECT_EQ(b.Compartment, "");
    EXPECT_EQ(s.Compartment, "");
}

// With several compartments nothing is assigned: a "Reactant" keeps a known name such as "nucleus"
// and loses an unknown one such as "gone".
TEST(CompartmentTest, SeveralCompartmentsClearOnlyUnknownNames) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    AddReactant(scheme, layer, "Compartment", "cyto");
    AddReactant(scheme, layer, "Compartment", "nucleus");
    TReactant& a = AddReactant(scheme, layer, "Reactant", "A");
    TReactant& b = AddReactant(scheme, layer, "Reactant", "B");
    TReactant& k = AddReactant(scheme, layer, "Parameter", "k");
    a.Compartment = "nucleus";
    b.Compartment = "gone";
    k.Compartment = "gone";
    scheme.NormalizeCompartments();
    EXPECT_EQ(a.Compartment, "nucleus");
    EXPECT_EQ(b.Compartment, "");
    EXPECT_EQ(k.Compartment, "gone"); // only "Reactant" symbols are checked
}

} // namespace
} // namespace kr
