// Naming counters, unique names, renaming and the derived lists.
#include "ModelTestSupport.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using test::AddReactant;
using test::AddShortcut;
using test::Template;

// Accepts any list of symbol pointers and returns their names in list order, so orderings can be
// compared directly.
std::vector<std::string> Names(const auto& list) {
    std::vector<std::string> names;
    for (const auto* s : list)
        names.push_back(s->SymbolName);
    return names;
}

// Each class keeps its own counter. Reactants go X1, X2, X3, while the mass action and the
// Michaelis-Menten step each start at 1 after their template names.
TEST(NamingTest, NewSymbolsCountPerClass) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    auto reactant = Template("Reactant", "X");
    auto massAction = Template("Mass Action", "R");
    auto step = Template("Michaelis-Menten", "MM");
    EXPECT_EQ(scheme.CreateSymbol(layer, *reactant, 0, 0).SymbolName, "X1");
    EXPECT_EQ(scheme.CreateSymbol(layer, *massAction, 0, 0).SymbolName, "R1");
    EXPECT_EQ(scheme.CreateSymbol(layer, *reactant, 0, 0).SymbolName, "X2");
    EXPECT_EQ(scheme.CreateSymbol(layer, *step, 0, 0).SymbolName, "MM1");
    EXPECT_EQ(scheme.CreateSymbol(layer, *reactant, 0, 0).SymbolName, "X3");
    EXPECT_EQ(scheme.ReactantCounter, 3);
    EXPECT_EQ(scheme.MassActionCounter, 1);
    EXPECT_EQ(scheme.EquationCounter, 1);
    EXPECT_EQ(layer.Reactants.size(), 3u);
    EXPECT_EQ(layer.Reactions.size(), 2u);
}

// With the counter back at 0, the first new reactant is X1. The second tries X2, which is taken,
// then X2', also taken, and gets X2''. The third is X3.
TEST(NamingTest, TakenNameGetsApostrophes) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    AddReactant(scheme, layer, "Reactant", "X2");
    AddReactant(scheme, layer, "Parameter", "X2'");
    // AddReactant advanced the counter, so it is zeroed to make the next generated name start at
    // X1.
    scheme.ReactantCounter = 0;
    auto reactant = Template("Reactant", "X");
    EXPECT_EQ(scheme.CreateSymbol(layer, *reactant, 0, 0).SymbolName, "X1");
    EXPECT_EQ(scheme.CreateSymbol(layer, *reactant, 0, 0).SymbolName, "X2''");
    EXPECT_EQ(scheme.CreateSymbol(layer, *reactant, 0, 0).SymbolName, "X3");
}

// Shortcuts keep the target's name exactly and count in ShortcutCounter. Their name is not free,
// so UniqueName adds an apostrophe.
TEST(NamingTest, ShortcutTakesTargetNameAndCountsWithoutSuffix) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& a = AddReactant(scheme, layer, "Reactant", "A");
    TShortcut& s1 = AddShortcut(scheme, layer, a);
    TShortcut& s2 = AddShortcut(scheme, layer, a);
    EXPECT_EQ(s1.SymbolName, "A");
    EXPECT_EQ(s2.SymbolName, "A");
    EXPECT_EQ(scheme.ShortcutCounter, 2);
    EXPECT_EQ(s1.Target, &a);
    EXPECT_EQ(scheme.ShortcutsNamed("A").size(), 2u);
    EXPECT_TRUE(!scheme.IsNameFree("A"));
    EXPECT_EQ(scheme.UniqueName("A"), "A'");
}

// After the target is renamed to B, the shortcut still named A does not make A taken.
TEST(NamingTest, NameIsFreeIgnoresShortcuts) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& a = AddReactant(scheme, layer, "Reactant", "A");
    AddShortcut(scheme, layer, a);
    a.SymbolName = "B";
    EXPECT_TRUE(scheme.IsNameFree("A"));
    EXPECT_FALSE(scheme.IsNameFree("B"));
    EXPECT_TRUE(scheme.IsNameFree("b")); // case-sensitive
}

struct PlacementCase {
    int size, x, y, grid, left, top;
};

class PlacementTest : public testing::TestWithParam<PlacementCase> {};

// Example: size 50 clicked at (112, 90) with grid 10 gives 87 and 65 before snapping, and 90 and
// 60 after. Grid 0 skips snapping and allows negative corners, as in the last row.
TEST_P(PlacementTest, CornerIsClickMinusHalfSizeSnapped) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    auto t = Template("Reactant", "X");
    t->SymbolSize = GetParam().size;
    TSymbol& s = scheme.CreateSymbol(layer, *t, GetParam().x, GetParam().y, GetParam().grid);
    EXPECT_EQ(s.Left, GetParam().left);
    EXPECT_EQ(s.Top, GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlacementTest,
    testing::Values(PlacementCase{50, 100, 80, 0, 75, 55}, PlacementCase{50, 100, 80, 10, 80, 60},
                    PlacementCase{50, 112, 90, 10, 90, 60},
                    PlacementCase{40, 35, 45, 10, 20, 20}, // 15 -> 20, 25 -> 20
                    PlacementCase{50, 10, 10, 0, -15, -15}));

// Rename carries the new name to shortcuts of the target in the same compartment. The shortcut
// whose Compartment was changed keeps A.
TEST(RenameTest, RenamesShortcutsInTheSameCompartment) {
    TReactionScheme scheme;
    TLayer& one = scheme.AddLayer("Layer 1");
    TLayer& two = scheme.AddLayer("Layer 2");
    TReactant& a = AddReactant(scheme, one, "Reactant", "A");
    TShortcut& same = AddShortcut(scheme, two, a);
    TShortcut& other = AddShortcut(scheme, two, a);
    other.Compartment = "elsewhere";
    scheme.Rename(a, "Glucose");
    EXPECT_EQ(a.SymbolName, "Glucose");
    EXPECT_EQ(same.SymbolName, "Glucose");
    EXPECT_EQ(other.SymbolName, "A");
}

// A new name containing a colon leaves the shortcuts named as before.
TEST(RenameTest, NameWithColonKeepsShortcuts) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& a = AddReactant(scheme, layer, "Reactant", "A");
    TShortcut& shortcut = AddShortcut(scheme, layer, a);
    scheme.Rename(a, "A:cell");
    EXPECT_EQ(a.SymbolName, "A:cell");
    EXPECT_EQ(shortcut.SymbolName, "A");
}

struct RenameFailure {
    const char* title;
    const char* newName;
    const char* message;
};

class RenameFailureTest : public testing::TestWithParam<RenameFailure> {};

// On a refused name, Rename throws Error with the exact message, and the old name stays.
TEST_P(RenameFailureTest, KeepsOldNameAndReportsMessage) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& a = AddReactant(scheme, layer, "Reactant", "A");
    AddReactant(scheme, layer, "Parameter", "k1");
    test::AddMassAction(scheme, layer, "R1");
    try {
        scheme.Rename(a, GetParam().newName);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    EXPECT_EQ(a.SymbolName, "A");
}

// Messages begin with CR LF and end with a tab. A name held by a reactant or by a reaction is
// refused, as is an empty name.
INSTANTIATE_TEST_SUITE_P(
    Table, RenameFailureTest,
    testing::Values(
        RenameFailure{"UsedByReactant", "k1", "\r\nThe symbol name [k1] has already used.\t"},
        RenameFailure{"UsedByReaction", "R1", "\r\nThe symbol name [R1] has already used.\t"},
        RenameFailure{"Empty", "", "\r\nSymbol Name is an incorrect value.\t"}),
    [](const auto& info) { return info.param.title; });

// Renaming a symbol to its own current name does not count as a clash.
TEST(RenameTest, SameNameIsAccepted) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& a = AddReactant(scheme, layer, "Reactant", "A");
    EXPECT_NO_THROW(scheme.Rename(a, "A"));
}

// Lists sort byte-wise, so capitals come first: A, B, B, b. ReactantSymbols includes the shortcut
// named B; NonShortcutReactants leaves it out. Building the latter list fills in LayerName again.
TEST(ListsTest, SortedByteWiseAndLayerNamesRefreshed) {
    TReactionScheme scheme;
    TLayer& one = scheme.AddLayer("Layer 1");
    TLayer& two = scheme.AddLayer("Layer 2");
    AddReactant(scheme, two, "Reactant", "b");
    TReactant& a = AddReactant(scheme, one, "Reactant", "B");
    AddReactant(scheme, one, "Parameter", "A");
    AddShortcut(scheme, two, a);
    test::AddMassAction(scheme, two, "Z");
    test::AddMassAction(scheme, one, "Y");
    EXPECT_EQ(Names(scheme.ReactantSymbols()), (std::vector<std::string>{"A", "B", "B", "b"}));
    EXPECT_EQ(Names(scheme.NonShortcutReactants()), (std::vector<std::string>{"A", "B", "b"}));
    EXPECT_EQ(Names(scheme.ReactionSymbols()), (std::vector<std::string>{"Y", "Z"}));
    a.LayerName.clear();
    scheme.NonShortcutReactants();
    EXPECT_EQ(a.LayerName, "Layer 1");
    EXPECT_EQ(scheme.FindTarget("B"), &a);
    EXPECT_EQ(scheme.FindByName("Z")->symbolClass(), SymbolClass::MassAction);
    EXPECT_EQ(scheme.FindByName("nothing"), nullptr);
    // Six symbols: three reactants, one shortcut and two mass actions.
    EXPECT_EQ(scheme.SymbolCount(), 6u);
}

// When a reactant and a reaction share a name, FindByName returns the reaction.
TEST(ListsTest, FindByNamePrefersReactionOnClash) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    AddReactant(scheme, layer, "Reactant", "Q");
    auto& m = test::AddMassAction(scheme, layer, "Q");
    EXPECT_EQ(scheme.FindByName("Q"), &m);
}

// Reset removes layers and comments, zeroes counters, and recreates 26 global parameters named GA
// to GZ with value "1.0" and AllowMinusQuantity false.
TEST(SchemeTest, ResetGivesGlobalParametersGAtoGZ) {
    TReactionScheme scheme;
    scheme.AddLayer("Layer 1");
    scheme.GlobalParameters[3].Value = "7";
    scheme.Comments.push_back("note");
    scheme.ReactantCounter = 4;
    scheme.Reset();
    EXPECT_TRUE(scheme.Layers.empty());
    EXPECT_TRUE(scheme.Comments.empty());
    EXPECT_EQ(scheme.ReactantCounter, 0);
    EXPECT_EQ(scheme.GlobalParameters[0].Name, "GA");
    EXPECT_EQ(scheme.GlobalParameters[25].Name, "GZ");
    EXPECT_EQ(scheme.GlobalParameters[3].Value, "1.0");
    EXPECT_FALSE(scheme.GlobalParameters[3].AllowMinusQuantity);
}

// Removing a layer zeroes the reactant counter even though layer one remains.
TEST(SchemeTest, RemovingALayerResetsCounters) {
    TReactionScheme scheme;
    scheme.AddLayer("Layer 1");
    TLayer& two = scheme.AddLayer("Layer 2");
    auto t = Template("Reactant", "X");
    scheme.CreateSymbol(two, *t, 0, 0);
    scheme.RemoveLayer(two);
    EXPECT_EQ(scheme.Layers.size(), 1u);
    EXPECT_EQ(scheme.ReactantCounter, 0);
}

// SetLocalParameter returns true only when it changes a value. The same value again, or a
// parameter name the symbol lacks, returns false.
TEST(SchemeTest, SetLocalParameterReportsChange) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& a = AddReactant(scheme, layer, "Reactant", "A");
    EXPECT_TRUE(scheme.SetLocalParameter(a, "Concentration", "3"));
    EXPECT_FALSE(scheme.SetLocalParameter(a, "Concentration", "3"));
    EXPECT_FALSE(scheme.SetLocalParameter(a, "Missing", "3"));
    EXPECT_EQ(a.parameter("Concentration")->Value, "3");
}

} // namespace
} // namespace kr
