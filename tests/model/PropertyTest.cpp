// Property checks, key filters, equation kinds and used global parameters.
#include "ModelTestSupport.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace kr {
namespace {

// One row of the CheckPropertyValue table: the row title, the entered text, whether a minus sign
// is allowed, and the text the check is expected to return, which can differ from the entered
// text.
struct CheckCase {
    const char* row;
    const char* text;
    bool allowMinus;
    const char* kept; // nullptr: refused
};

class PropertyCheckTest : public testing::TestWithParam<CheckCase> {};

// Accepted rows compare the returned text. Refused rows must throw an Error whose whole message is
// "\r\n", then the row title, then " is an incorrect value." and a tab.
TEST_P(PropertyCheckTest, AcceptsOrRefuses) {
    const CheckCase& c = GetParam();
    if (c.kept) {
        EXPECT_EQ(CheckPropertyValue(c.row, c.text, c.allowMinus), c.kept);
        return;
    }
    try {
        CheckPropertyValue(c.row, c.text, c.allowMinus);
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), std::string("\r\n") + c.row + " is an incorrect value.\t");
    }
}

// From this table: "unknown" is accepted for Concentration and Coefficient. allowMinus decides
// "-1" for Concentration, but Coefficient refuses "0" and "-2" even with it. Phase takes "-0.5"
// without the flag. Coefficient text comes back normalised, so "2.50" gives "2.5" and "1.0" gives
// "1". "-1E300" is refused for Value even with minus allowed. An empty text passes for Compartment
// but not for Concentration or Symbol Name. Name, Reactant Type and Inverse return their text
// unchanged.
INSTANTIATE_TEST_SUITE_P(Table, PropertyCheckTest,
                         testing::Values(CheckCase{"Concentration", "1.5", false, "1.5"},
                                         CheckCase{"Concentration", "0", false, "0"},
                                         CheckCase{"Concentration", "-1", false, nullptr},
                                         CheckCase{"Concentration", "-1", true, "-1"},
                                         CheckCase{"Concentration", "abc", false, nullptr},
                                         CheckCase{"Concentration", "", false, nullptr},
                                         CheckCase{"Concentration", "unknown", false, "unknown"},
                                         CheckCase{"Value", "-1E300", true,
                                                   nullptr}, // MissingValue
                                         CheckCase{"Phase", "-0.5", false, "-0.5"},
                                         CheckCase{"Coefficient", "2.50", false, "2.5"},
                                         CheckCase{"Coefficient", "1.0", false, "1"},
                                         CheckCase{"Coefficient", "0", false, nullptr},
                                         CheckCase{"Coefficient", "-2", true, nullptr},
                                         CheckCase{"Coefficient", "unknown", false, "unknown"},
                                         CheckCase{"Reactant Type", "Pool", false, "Pool"},
                                         CheckCase{"Compartment", "", false, ""},
                                         CheckCase{"Inverse", "True", false, "True"},
                                         CheckCase{"Name", "anything", false, "anything"},
                                         CheckCase{"Symbol Name", "", false, nullptr}));

// FilterValueKey answers per row title, with '\0' expected for a key the row rejects.
// Concentration turns 'e' into 'E', rejects 'u' and lets backspace through. Coefficient rejects
// '-' and 'E' but keeps digits. Value turns 'U' into 'u', keeps 'w' and '-', and rejects 'x'.
TEST(KeyFilterTest, ByRowTitle) {
    EXPECT_EQ(FilterValueKey("Concentration", 'e'), 'E');
    EXPECT_EQ(FilterValueKey("Concentration", 'u'), '\0');
    EXPECT_EQ(FilterValueKey("Concentration", '\b'), '\b');
    EXPECT_EQ(FilterValueKey("Coefficient", '-'), '\0');
    EXPECT_EQ(FilterValueKey("Coefficient", 'E'), '\0');
    EXPECT_EQ(FilterValueKey("Coefficient", '5'), '5');
    EXPECT_EQ(FilterValueKey("Value", 'U'), 'u');
    EXPECT_EQ(FilterValueKey("Value", 'w'), 'w');
    EXPECT_EQ(FilterValueKey("Value", 'x'), '\0');
    EXPECT_EQ(FilterValueKey("Value", '-'), '-');
    // The comma counts as a name character, unlike ':' and the apostrophe.
    EXPECT_TRUE(IsNameCharacter('_'));
    EXPECT_TRUE(IsNameCharacter(','));
    EXPECT_FALSE(IsNameCharacter(':'));
    EXPECT_FALSE(IsNameCharacter('\''));
}

// Test double for the symbol type directory: each answer is a lookup in one of these sets.
// InLibrary answers false for every EquationKind other than the three library kinds, so a standard
// step never matches a library.
class Directory : public TSymbolTypeDirectory {
public:
    std::set<std::string> standard, steps, algebraic, events;
    bool InStandardSymbols(const std::string& t) const override { return standard.count(t) > 0; }
    bool InLibrary(EquationKind library, const std::string& t) const override {
        switch (library) {
        case EquationKind::ReactionStep:
            return steps.count(t) > 0;
        case EquationKind::AlgebraicEquation:
            return algebraic.count(t) > 0;
        case EquationKind::Event:
            return events.count(t) > 0;
        default:
            return false;
        }
    }
};

// One case of AssignEquationKind: the symbol type, a stored type and a legacy algebraic flag
// (either may be absent), and the kind and fill colour expected afterwards. The title only names
// the generated test.
struct KindCase {
    const char* title;
    const char* type;
    std::optional<std::string> storedType;
    std::optional<std::string> algebraicFlag;
    EquationKind kind;
    Colour colour;
};

class EquationKindTest : public testing::TestWithParam<KindCase> {};

// Each case rebuilds the directory with two standard names and one name per library, so "Mine" and
// "Hill Cooperative" are in no set.
TEST_P(EquationKindTest, KindAndColour) {
    Directory directory;
    directory.standard = {"Michaelis-Menten", "Mass Action"};
    directory.steps = {"Lib Step"};
    directory.algebraic = {"Lib Rule"};
    directory.events = {"Lib Event"};
    TMathematicalEquation e(GetParam().type);
    AssignEquationKind(e, &directory, GetParam().storedType, GetParam().algebraicFlag);
    EXPECT_EQ(e.Kind, GetParam().kind);
    EXPECT_EQ(e.FillColour, GetParam().colour);
}

using K = EquationKind;
// "Hill Cooperative", though missing from the standard set, still becomes StandardReactionStep,
// with the colour that document-only steps get. A stored type chooses the kind while library
// membership chooses the colour: "Lib Rule" stored as "Event" is an Event filled like a library
// rule. With no stored type, the flag "true" makes an algebraic equation and "False" a reaction
// step, as does having neither. An unrecognised stored type gives Undefined with white fill.
INSTANTIATE_TEST_SUITE_P(
    Table, EquationKindTest,
    testing::Values(
        KindCase{"Standard", "Michaelis-Menten", std::nullopt, std::nullopt,
                 K::StandardReactionStep, 0x808080},
        KindCase{"StandardNameWithoutLibrary", "Hill Cooperative", std::nullopt, std::nullopt,
                 K::StandardReactionStep, 0xA6CAF0},
        KindCase{"LibraryStep", "Lib Step", "Reaction Step", std::nullopt, K::ReactionStep,
                 0x3399FF},
        KindCase{"LibraryRule", "Lib Rule", "Algebraic Equation", std::nullopt,
                 K::AlgebraicEquation, 0xFF4500},
        KindCase{"LibraryEvent", "Lib Event", "Event", std::nullopt, K::Event, 0x6A5ACD},
        KindCase{"DocumentOnlyStep", "Mine", "Reaction Step", std::nullopt, K::ReactionStep,
                 0xA6CAF0},
        KindCase{"DocumentOnlyRule", "Mine", "Algebraic Equation", std::nullopt,
                 K::AlgebraicEquation, 0xFFA500},
        KindCase{"DocumentOnlyEvent", "Mine", "Event", std::nullopt, K::Event, 0xB886FB},
        KindCase{"LegacyAlgebraicTrue", "Mine", std::nullopt, "true", K::AlgebraicEquation,
                 0xFFA500},
        KindCase{"LegacyAlgebraicFalse", "Mine", std::nullopt, "False", K::ReactionStep, 0xA6CAF0},
        KindCase{"NoTypeNoFlag", "Mine", std::nullopt, std::nullopt, K::ReactionStep, 0xA6CAF0},
        KindCase{"StoredTypeWinsOverLibraryKind", "Lib Rule", "Event", std::nullopt, K::Event,
                 0xFF4500},
        KindCase{"UnknownStoredType", "Mine", "Other", std::nullopt, K::Undefined, 0xFFFFFF}),
    [](const auto& info) { return info.param.title; });

// ga, gc and GB give flags 0, 1 and 2 of the 26, so both letter cases name the same global.
// "Local" is no global, and the event's delay "GZ" is not counted. The step alone uses all three.
TEST(UsedGlobalsTest, EquationsAndSwitcherThresholds) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    auto& step = test::AddEquation(scheme, layer, "Step", EquationKind::ReactionStep, 1, 0, 1);
    step.MathematicalEquation = "ga*SA";
    step.TriggerEquation = "SA > gc";
    step.ElseEquation = "0";
    EncodeEquations(step);
    // GB is set after EncodeEquations and is still counted, so thresholds are read when the
    // globals are recomputed.
    step.SwitcherSlots[0].HighThreshold = "GB";
    step.SwitcherSlots[0].LowThreshold = "Local";
    auto& event = test::AddEquation(scheme, layer, "Ev", EquationKind::Event, 0, 0);
    event.DelayEquation = "GZ"; // delay and priority are not scanned
    EncodeEquations(event);

    scheme.RecomputeUsedGlobals();
    std::set<int> used;
    for (int i = 0; i < 26; ++i)
        if (scheme.GlobalUsed[static_cast<size_t>(i)]) used.insert(i);
    EXPECT_EQ(used, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(step.UsedGlobalCount, 3);
    EXPECT_EQ(event.UsedGlobalCount, 0);

    // The step was the only user of global 0, so its flag must drop from the deletion alone, with
    // no further RecomputeUsedGlobals call.
    scheme.DeleteSymbol(step);
    EXPECT_FALSE(scheme.GlobalUsed[0]); // deleting recomputes
}

// A threshold alone marks its global: with no equation text, "GB" sets flag 1 and the numeric
// "0.5" sets none, leaving exactly one flag set.
TEST(UsedGlobalsTest, ThresholdOnlyCounts) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    auto& step = test::AddEquation(scheme, layer, "Step", EquationKind::ReactionStep, 0, 0, 1);
    step.SwitcherSlots[0].HighThreshold = "GB";
    step.SwitcherSlots[0].LowThreshold = "0.5";
    scheme.RecomputeUsedGlobals();
    EXPECT_TRUE(scheme.GlobalUsed[1]);
    EXPECT_EQ(std::count(scheme.GlobalUsed.begin(), scheme.GlobalUsed.end(), true), 1);
}

// CloneSymbol copies the name, the equation text and the slot types but no connection. The two
// substrate slots stay as two nullptrs, the modifier symbol is null and there are no products.
// CreateSymbolOfType builds by type name, and a name it does not know, such as "Anything", gives a
// mathematical equation.
TEST(CloneTest, CopiesPropertiesButNoConnections) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& a = test::AddReactant(scheme, layer, "Reactant", "A");
    auto& e = test::AddEquation(scheme, layer, "E", EquationKind::ReactionStep, 2, 1, 1);
    e.ModifierSlots[0].ModifierType = "Inhibitor";
    e.SwitcherSlots[0].SwitchType = "On";
    e.MathematicalEquation = "SA";
    scheme.Connect(a, e, ConnectionRole::Substrate, 0);
    scheme.Connect(a, e, ConnectionRole::Product);
    auto copy = CloneSymbol(e);
    auto& c = static_cast<TMathematicalEquation&>(*copy);
    EXPECT_EQ(c.SymbolName, "E");
    EXPECT_EQ(c.MathematicalEquation, "SA");
    EXPECT_EQ(c.SubstrateSlots, (std::vector<TReactant*>{nullptr, nullptr}));
    EXPECT_EQ(c.ModifierSlots[0].ModifierType, "Inhibitor");
    EXPECT_EQ(c.ModifierSlots[0].Symbol, nullptr);
    EXPECT_EQ(c.SwitcherSlots[0].SwitchType, "On");
    EXPECT_TRUE(c.Products.empty());
    EXPECT_EQ(CreateSymbolOfType("Mass Action")->FillColour, 0x800000u);
    EXPECT_EQ(CreateSymbolOfType("Sine Wave")->symbolClass(), SymbolClass::Reactant);
    EXPECT_EQ(CreateSymbolOfType("Shortcut")->symbolClass(), SymbolClass::Shortcut);
    EXPECT_EQ(CreateSymbolOfType("Anything")->symbolClass(), SymbolClass::MathematicalEquation);
}

} // namespace
} // namespace kr
