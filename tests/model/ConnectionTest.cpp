// Connection rules 1-5 and binding of algebraic products.
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace kr {
namespace {

using test::AddEquation;
using test::AddMassAction;
using test::AddReactant;
using test::AddShortcut;

// Joins symbol names with commas and writes '-' for a null slot. Two empty substrate slots read
// "-,-", and an empty product list reads as nothing.
std::string Join(const std::vector<TReactant*>& list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i)
        text += (i ? "," : "") + (list[i] ? list[i]->SymbolName : std::string("-"));
    return text;
}

// Turns a reaction's connections into one comparable string. A mass action shows only S= and P=.
// Any other reaction shows its substrate, modifier and switcher slots and its products. Example: E
// with A in substrate slot 1 gives "S=-,A M=-,- W=- P=".
std::string Describe(const TReaction& reaction) {
    if (reaction.symbolClass() == SymbolClass::MassAction)
        return "S=" + Join(static_cast<const TMassAction&>(reaction).Substrates) +
               " P=" + Join(reaction.Products);
    // The cast assumes every reaction that is not a mass action in these tests is a
    // TMathematicalEquation.
    const auto& e = static_cast<const TMathematicalEquation&>(reaction);
    // Modifier and switcher slots hold the symbol in a Symbol member, so their pointers are copied
    // into plain vectors to reuse Join.
    std::vector<TReactant*> modifiers, switchers;
    for (const auto& m : e.ModifierSlots)
        modifiers.push_back(m.Symbol);
    for (const auto& s : e.SwitcherSlots)
        switchers.push_back(s.Symbol);
    return "S=" + Join(e.SubstrateSlots) + " M=" + Join(modifiers) + " W=" + Join(switchers) +
           " P=" + Join(e.Products);
}

// A layer with reactants A, B, parameter P, compartment C and the reactions
// M (mass action), E (reaction step: 2 substrate, 2 modifier, 1 switcher slots),
// R (reaction step without substrate slots) and Alg (algebraic equation, 1 modifier slot).
class ConnectionFixture {
public:
    // Each symbol is created through the test helpers, and the maps let cases refer to symbols by
    // name.
    ConnectionFixture() {
        TLayer& layer = scheme.AddLayer("Layer 1");
        for (auto [type, name] : {std::pair{"Reactant", "A"},
                                  {"Reactant", "B"},
                                  {"Parameter", "P"},
                                  {"Compartment", "C"}})
            reactants[name] = &AddReactant(scheme, layer, type, name);
        reactions["M"] = &AddMassAction(scheme, layer, "M");
        // E has 2 substrate, 2 modifier and 1 switcher slots. That is why its description always
        // lists two entries under S and M and one under W.
        reactions["E"] = &AddEquation(scheme, layer, "E", EquationKind::ReactionStep, 2, 2, 1);
        // R has no substrate slots. Under rule 5, that is what lets a parameter be its product.
        reactions["R"] = &AddEquation(scheme, layer, "R", EquationKind::ReactionStep, 0, 0);
        // Alg has one modifier slot and no substrate or switcher slots, so its description reads
        // "S= M=- W=" before the products.
        reactions["Alg"] =
            &AddEquation(scheme, layer, "Alg", EquationKind::AlgebraicEquation, 0, 1);
    }

    TReactionScheme scheme;
    // Pointers to symbols created in scheme; they stay usable only as long as this fixture does.
    std::map<std::string, TReactant*> reactants;
    std::map<std::string, TReaction*> reactions;
};

// One Connect call, naming the reactant, the reaction, the role and a slot index. The slot is
// passed for every role, including mass-action and product roles.
struct Step {
    const char* reactant;
    const char* reaction;
    ConnectionRole role;
    // Index into the role's slot list. An index past the last slot is refused, as in
    // SubstrateSlotOutOfRange.
    int slot;
};

struct ConnectionCase {
    const char* title;
    std::vector<Step> steps;
    const char* reaction; // the reaction whose state is checked
    const char* expected;
    // Compared with the result of the final Connect only; results of earlier steps are not
    // checked.
    bool lastAccepted;
};

class ConnectionRuleTest : public testing::TestWithParam<ConnectionCase> {};

// Every case starts from a fresh fixture, so steps from other cases cannot leak in.
TEST_P(ConnectionRuleTest, LeavesExpectedConnections) {
    ConnectionFixture f;
    bool accepted = false;
    // Steps run in order, and accepted is overwritten each time, so only the last step's result
    // reaches the check.
    for (const Step& s : GetParam().steps)
        accepted = f.scheme.Connect(*f.reactants.at(s.reactant), *f.reactions.at(s.reaction),
                                    s.role, s.slot);
    EXPECT_EQ(Describe(*f.reactions.at(GetParam().reaction)), GetParam().expected);
    EXPECT_EQ(accepted, GetParam().lastAccepted);
}

// Short aliases keep the case table readable.
constexpr auto Sub = ConnectionRole::Substrate;
constexpr auto Mod = ConnectionRole::Modifier;
constexpr auto Sw = ConnectionRole::Switcher;
constexpr auto Prod = ConnectionRole::Product;

// The lambda at the end turns each title into the test name. Connecting the same symbol in the
// same role and slot twice removes it again and still returns true. Refused connections return
// false and leave the reaction unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConnectionRuleTest,
    testing::Values(
        // Rule 1: mass action.
        ConnectionCase{"MassActionSubstrate", {{"A", "M", Sub, 0}}, "M", "S=A P=", true},
        ConnectionCase{"MassActionSecondConnectionDisconnects",
                       {{"A", "M", Sub, 0}, {"A", "M", Sub, 0}},
                       "M",
                       "S= P=",
                       true},
        ConnectionCase{
            "MassActionIgnoresParameterSubstrate", {{"P", "M", Sub, 0}}, "M", "S= P=", false},
        ConnectionCase{
            "MassActionIgnoresCompartmentProduct", {{"C", "M", Prod, 0}}, "M", "S= P=", false},
        ConnectionCase{"MassActionProductsInOrder",
                       {{"B", "M", Prod, 0}, {"A", "M", Prod, 0}},
                       "M",
                       "S= P=B,A",
                       true},
        ConnectionCase{"MassActionSameSymbolBothRoles",
                       {{"A", "M", Sub, 0}, {"A", "M", Prod, 0}},
                       "M",
                       "S=A P=A",
                       true},
        ConnectionCase{"MassActionHasNoModifier", {{"A", "M", Mod, 0}}, "M", "S= P=", false},
        // Rule 2: substrate slots.
        ConnectionCase{"SubstrateSlot", {{"A", "E", Sub, 0}}, "E", "S=A,- M=-,- W=- P=", true},
        ConnectionCase{"MovingToAnotherSlotEmptiesTheFirst",
                       {{"A", "E", Sub, 0}, {"A", "E", Sub, 1}},
                       "E",
                       "S=-,A M=-,- W=- P=",
                       true},
        ConnectionCase{"SubstrateReplacesOccupant",
                       {{"A", "E", Sub, 0}, {"B", "E", Sub, 0}},
                       "E",
                       "S=B,- M=-,- W=- P=",
                       true},
        ConnectionCase{"SubstrateSlotToggles",
                       {{"A", "E", Sub, 0}, {"A", "E", Sub, 0}},
                       "E",
                       "S=-,- M=-,- W=- P=",
                       true},
        ConnectionCase{
            "SubstrateRefusesParameter", {{"P", "E", Sub, 0}}, "E", "S=-,- M=-,- W=- P=", false},
        ConnectionCase{
            "SubstrateRefusesCompartment", {{"C", "E", Sub, 1}}, "E", "S=-,- M=-,- W=- P=", false},
        ConnectionCase{"SubstrateLeavesModifierSlots",
                       {{"A", "E", Mod, 0}, {"A", "E", Sub, 0}},
                       "E",
                       "S=A,- M=-,- W=- P=",
                       true},
        ConnectionCase{
            "SubstrateSlotOutOfRange", {{"A", "E", Sub, 2}}, "E", "S=-,- M=-,- W=- P=", false},
        // Rule 3: modifier slots.
        ConnectionCase{"ModifierLeavesSubstrateSlots",
                       {{"A", "E", Sub, 0}, {"A", "E", Mod, 1}},
                       "E",
                       "S=-,- M=-,A W=- P=",
                       true},
        ConnectionCase{
            "ModifierAcceptsParameter", {{"P", "E", Mod, 0}}, "E", "S=-,- M=P,- W=- P=", true},
        ConnectionCase{"ModifierMovesBetweenSlots",
                       {{"A", "E", Mod, 0}, {"A", "E", Mod, 1}},
                       "E",
                       "S=-,- M=-,A W=- P=",
                       true},
        ConnectionCase{"ModifierSlotToggles",
                       {{"A", "E", Mod, 0}, {"A", "E", Mod, 0}},
                       "E",
                       "S=-,- M=-,- W=- P=",
                       true},
        // Rule 4: switcher slots.
        ConnectionCase{"Switcher", {{"A", "E", Sw, 0}}, "E", "S=-,- M=-,- W=A P=", true},
        ConnectionCase{"SwitcherToggles",
                       {{"A", "E", Sw, 0}, {"A", "E", Sw, 0}},
                       "E",
                       "S=-,- M=-,- W=- P=",
                       true},
        ConnectionCase{"SwitcherKeepsOtherRoles",
                       {{"A", "E", Sub, 0}, {"A", "E", Sw, 0}},
                       "E",
                       "S=A,- M=-,- W=A P=",
                       true},
        // Rule 5: products.
        ConnectionCase{"ParameterNoProductOfStepWithSubstrates",
                       {{"P", "E", Prod, 0}},
                       "E",
                       "S=-,- M=-,- W=- P=",
                       false},
        ConnectionCase{"ParameterProductOfRuleWithoutSubstrates",
                       {{"P", "R", Prod, 0}},
                       "R",
                       "S= M= W= P=P",
                       true},
        ConnectionCase{"ProductToggles",
                       {{"A", "E", Prod, 0}, {"A", "E", Prod, 0}},
                       "E",
                       "S=-,- M=-,- W=- P=",
                       true},
        ConnectionCase{"StepTakesSeveralProducts",
                       {{"A", "E", Prod, 0}, {"B", "E", Prod, 0}},
                       "E",
                       "S=-,- M=-,- W=- P=A,B",
                       true},
        ConnectionCase{"AlgebraicSecondProductReplacesFirst",
                       {{"A", "Alg", Prod, 0}, {"B", "Alg", Prod, 0}},
                       "Alg",
                       "S= M=- W= P=B",
                       true},
        ConnectionCase{"AlgebraicProductLeavesModifierSlot",
                       {{"A", "Alg", Mod, 0}, {"A", "Alg", Prod, 0}},
                       "Alg",
                       "S= M=- W= P=A",
                       true},
        ConnectionCase{"AlgebraicProductAsModifierDropsProducts",
                       {{"A", "Alg", Prod, 0}, {"A", "Alg", Mod, 0}},
                       "Alg",
                       "S= M=A W= P=",
                       true}),
    [](const testing::TestParamInfo<ConnectionCase>& info) { return info.param.title; });

// Connect refuses a reactant and a reaction on different layers: it returns false and leaves the
// substrate list empty.
TEST(ConnectionTest, RefusesSymbolsOfDifferentLayers) {
    TReactionScheme scheme;
    TLayer& one = scheme.AddLayer("Layer 1");
    TLayer& two = scheme.AddLayer("Layer 2");
    TReactant& a = AddReactant(scheme, one, "Reactant", "A");
    TMassAction& m = AddMassAction(scheme, two, "M");
    // Called without a slot, Connect uses its default slot argument.
    EXPECT_FALSE(scheme.Connect(a, m, ConnectionRole::Substrate));
    EXPECT_TRUE(m.Substrates.empty());
}

// Making a reactant the product of an algebraic equation binds it. Bound is set, DefiningEquation
// points at the equation, the type becomes Pool, and the coefficient is forced from 2 to 1, so
// CoefficientLabel prints nothing.
TEST(BindingTest, AlgebraicProductIsPoolWithCoefficientOne) {
    ConnectionFixture f;
    TReactant& a = *f.reactants["A"];
    a.parameter("Coefficient")->Value = "2";
    auto& alg = static_cast<TMathematicalEquation&>(*f.reactions["Alg"]);
    f.scheme.Connect(a, alg, ConnectionRole::Product);
    EXPECT_TRUE(a.Bound);
    EXPECT_EQ(a.DefiningEquation, &alg);
    EXPECT_EQ(a.ReactantType, "Pool");
    EXPECT_EQ(a.parameter("Coefficient")->Value, "1");
    EXPECT_EQ(CoefficientLabel(a), "");

    f.scheme.Connect(a, alg, ConnectionRole::Product); // second connection disconnects
    EXPECT_FALSE(a.Bound);
    EXPECT_EQ(a.DefiningEquation, nullptr);
    // After unbinding, the type becomes Variable, not the Reactant type the symbol was created
    // with.
    EXPECT_EQ(a.ReactantType, "Variable");
}

// The algebraic equation keeps one product, so connecting B replaces A and unbinds A.
TEST(BindingTest, SecondProductUnbindsTheFirst) {
    ConnectionFixture f;
    auto& alg = *f.reactions["Alg"];
    f.scheme.Connect(*f.reactants["A"], alg, ConnectionRole::Product);
    f.scheme.Connect(*f.reactants["B"], alg, ConnectionRole::Product);
    EXPECT_FALSE(f.reactants["A"]->Bound);
    EXPECT_EQ(f.reactants["A"]->ReactantType, "Variable");
    EXPECT_TRUE(f.reactants["B"]->Bound);
}

// A shortcut on another layer can be the product. Binding then applies to both the shortcut and
// its target X, and X's coefficient of 3 is reset to 1.
TEST(BindingTest, ShortcutProductBindsTheTargetReactant) {
    TReactionScheme scheme;
    TLayer& one = scheme.AddLayer("Layer 1");
    TLayer& two = scheme.AddLayer("Layer 2");
    TReactant& x = AddReactant(scheme, one, "Reactant", "X");
    x.parameter("Coefficient")->Value = "3";
    TShortcut& shortcut = AddShortcut(scheme, two, x);
    auto& alg = AddEquation(scheme, two, "Rule", EquationKind::AlgebraicEquation, 0, 0);

    ASSERT_TRUE(scheme.Connect(shortcut, alg, ConnectionRole::Product));
    // The same checks run on the shortcut and on its target; the cast gives the initializer list a
    // single pointer type.
    for (TReactant* r : {static_cast<TReactant*>(&shortcut), &x}) {
        EXPECT_TRUE(r->Bound) << r->SymbolType;
        EXPECT_EQ(r->DefiningEquation, &alg);
        EXPECT_EQ(r->ReactantType, "Pool");
        EXPECT_EQ(r->parameter("Coefficient")->Value, "1");
    }

    // The coefficient is raised to 3 again so the following check shows that unbinding also resets
    // it.
    x.parameter("Coefficient")->Value = "3";
    ASSERT_TRUE(scheme.Connect(shortcut, alg, ConnectionRole::Product));
    for (TReactant* r : {static_cast<TReactant*>(&shortcut), &x}) {
        EXPECT_FALSE(r->Bound);
        EXPECT_EQ(r->DefiningEquation, nullptr);
        EXPECT_EQ(r->ReactantType, "Variable");
    }
    EXPECT_EQ(x.parameter("Coefficient")->Value, "1"); // unbinding through a shortcut resets it
}

// Connecting an already bound reactant as product of a second algebraic equation moves the
// binding. The first equation's product list empties, and DefiningEquation points at the second
// equation.
TEST(BindingTest, BindingToAnotherEquationLeavesTheFirst) {
    ConnectionFixture f;
    TLayer& layer = *f.scheme.Layers.front();
    auto& first = static_cast<TMathematicalEquation&>(*f.reactions["Alg"]);
    auto& second = AddEquation(f.scheme, layer, "Alg2", EquationKind::AlgebraicEquation, 0, 0);
    TReactant& a = *f.reactants["A"];
    f.scheme.Connect(a, first, ConnectionRole::Product);
    f.scheme.Connect(a, second, ConnectionRole::Product);
    EXPECT_TRUE(first.Products.empty());
    EXPECT_EQ(a.DefiningEquation, &second);
    EXPECT_TRUE(a.Bound);
}

// A takes roles in three reactions at once. RemoveConnectionsTo must clear every one, keep B's
// modifier, and unbind A.
TEST(RemoveConnectionsTest, DropsSymbolFromEveryRole) {
    ConnectionFixture f;
    TReactant& a = *f.reactants["A"];
    f.scheme.Connect(a, *f.reactions["M"], ConnectionRole::Substrate);
    f.scheme.Connect(a, *f.reactions["M"], ConnectionRole::Product);
    f.scheme.Connect(a, *f.reactions["E"], ConnectionRole::Substrate, 1);
    f.scheme.Connect(a, *f.reactions["E"], ConnectionRole::Switcher, 0);
    f.scheme.Connect(*f.reactants["B"], *f.reactions["E"], ConnectionRole::Modifier, 0);
    f.scheme.Connect(a, *f.reactions["Alg"], ConnectionRole::Product);
    ASSERT_TRUE(a.Bound);

    f.scheme.RemoveConnectionsTo(a);
    EXPECT_EQ(Describe(*f.reactions["M"]), "S= P=");
    // Slot counts stay the same; A's substrate and switcher slots revert to '-'.
    EXPECT_EQ(Describe(*f.reactions["E"]), "S=-,- M=B,- W=- P=");
    EXPECT_EQ(Describe(*f.reactions["Alg"]), "S= M=- W= P=");
    EXPECT_FALSE(a.Bound);
    EXPECT_EQ(a.ReactantType, "Variable");
}

// Deleting the equation unbinds its product and leaves the three other reactions, M, E and R, in
// the layer.
TEST(RemoveConnectionsTest, DeletingAnAlgebraicEquationUnbindsItsProduct) {
    ConnectionFixture f;
    TReactant& a = *f.reactants["A"];
    f.scheme.Connect(a, *f.reactions["Alg"], ConnectionRole::Product);
    f.scheme.DeleteSymbol(*f.reactions["Alg"]);
    EXPECT_FALSE(a.Bound);
    EXPECT_EQ(a.DefiningEquation, nullptr);
    EXPECT_EQ(f.scheme.Layers.front()->Reactions.size(), 3u);
}

// Deleting a reactant removes it from mass-action substrates and equation modifier slots, and
// FindTarget no longer finds its name.
TEST(RemoveConnectionsTest, DeletingAReactantRemovesItsConnections) {
    ConnectionFixture f;
    f.scheme.Connect(*f.reactants["A"], *f.reactions["M"], ConnectionRole::Substrate);
    f.scheme.Connect(*f.reactants["A"], *f.reactions["E"], ConnectionRole::Modifier, 1);
    f.scheme.DeleteSymbol(*f.reactants["A"]);
    EXPECT_EQ(Describe(*f.reactions["M"]), "S= P=");
    EXPECT_EQ(Describe(*f.reactions["E"]), "S=-,- M=-,- W=- P=");
    EXPECT_EQ(f.scheme.FindTarget("A"), nullptr);
}

// Clearing layer two removes the shortcut and the equation and unbinds target X on layer one. It
// also zeroes the reactant, equation and shortcut counters, even though X still exists on layer
// one.
TEST(RemoveConnectionsTest, ClearingALayerResetsCountersAndUnbindsOtherLayers) {
    TReactionScheme scheme;
    TLayer& one = scheme.AddLayer("Layer 1");
    TLayer& two = scheme.AddLayer("Layer 2");
    TReactant& x = AddReactant(scheme, one, "Reactant", "X");
    TShortcut& shortcut = AddShortcut(scheme, two, x);
    auto& alg = AddEquation(scheme, two, "Rule", EquationKind::AlgebraicEquation, 0, 0);
    scheme.Connect(shortcut, alg, ConnectionRole::Product);
    ASSERT_TRUE(x.Bound);

    scheme.ClearLayer(two);
    EXPECT_EQ(two.symbolCount(), 0u);
    EXPECT_FALSE(x.Bound);
    EXPECT_EQ(x.DefiningEquation, nullptr);
    EXPECT_EQ(scheme.ReactantCounter, 0);
    EXPECT_EQ(scheme.EquationCounter, 0);
    EXPECT_EQ(scheme.ShortcutCounter, 0);
}

} // namespace
} // namespace kr
