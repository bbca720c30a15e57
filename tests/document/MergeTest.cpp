/*
 * Checks merging a saved document into the open scheme. Save writes another scheme into the
 * temporary folder with default numerical settings. Merge then reads that file into the fixture's
 * scheme using the shared test libraries, and the merged layers are appended after the existing
 * ones. The cases cover reactants that already exist, reactants of another compartment, global
 * parameters, a single broken layer, and a document that cannot be read at all.
 */
#include "DocumentTestSupport.h"

#include "document/DocumentMessages.h"

#include <gtest/gtest.h>

namespace kr::test {
namespace {

class MergeTest : public testing::Test {
protected:
    bool Merge(const std::filesystem::path& path) {
        return MergeDocument(scheme, path, {ui, &libraries});
    }
    void Save(TReactionScheme& other, const std::string& name) {
        RecordingInteraction quiet;
        ASSERT_TRUE(WriteDocument(other, DocumentDefaultNumericalSettings(), folder / name, quiet));
    }

    TTempFolder folder;
    TTestLibraries libraries;
    RecordingInteraction ui;
    TReactionScheme scheme;
};

// The enzyme reaction is built again after saving, so every merged reactant name already exists.
// Each one becomes a shortcut to the open scheme's symbol, while the merged layer and step get a
// prime added to their names.
TEST_F(MergeTest, SameNamedReactantsBecomeShortcutsThatTheMergedStepsStillUse) {
    BuildEnzymeReaction(scheme);
    static_cast<TReactant&>(Named(scheme, "S")).LocalParameters[1].Value = "2";
    Save(scheme, "Merged.krm");
    BuildEnzymeReaction(scheme);

    ASSERT_TRUE(Merge(folder / "Merged.krm"));
    EXPECT_TRUE(ui.errors.empty());
    ASSERT_EQ(scheme.Layers.size(), 2u);
    const TLayer& merged = *scheme.Layers[1];
    EXPECT_EQ(merged.Name, "Layer 1'");
    ASSERT_EQ(merged.Reactants.size(), 4u);
    for (const auto& reactant : merged.Reactants) {
        auto* shortcut = dynamic_cast<TShortcut*>(reactant.get());
        ASSERT_NE(shortcut, nullptr) << reactant->SymbolName;
        EXPECT_EQ(shortcut->Target, &Named(scheme, shortcut->SymbolName));
    }
    // The merged S entered its steps with coefficient 2; its shortcut keeps that.
    EXPECT_EQ(merged.Reactants[1]->parameter("Coefficient")->Value, "2");

    const auto& binding = static_cast<TMassAction&>(*merged.Reactions[0]);
    EXPECT_EQ(binding.SymbolName, "Binding'");
    EXPECT_EQ(binding.Substrates,
              (std::vector<TReactant*>{merged.Reactants[0].get(), merged.Reactants[1].get()}));
    EXPECT_EQ(binding.Products, std::vector<TReactant*>{merged.Reactants[2].get()});
    EXPECT_EQ(scheme.Comments.size(), 5u);
    EXPECT_EQ(scheme.Comments[2], "");
}

// A reactant A from compartment Nucleus is merged as a real reactant renamed "A:Nucleus", not as a
// shortcut.
TEST_F(MergeTest, ReactantOfAnotherCompartmentIsRenamed) {
    TReactionScheme other;
    TLayer& layer = other.AddLayer("Nucleus");
    AddReactant(layer, "Compartment", "Nucleus", 0, 0);
    AddReactant(layer, "Reactant", "A", 100, 0);
    other.NormalizeCompartments();
    Save(other, "Nucleus.krm");
    BuildTwoLayerCompartment(scheme);

    ASSERT_TRUE(Merge(folder / "Nucleus.krm"));
    const TLayer& merged = *scheme.Layers[2];
    EXPECT_EQ(merged.Reactants[1]->SymbolName, "A:Nucleus");
    EXPECT_EQ(merged.Reactants[1]->symbolClass(), SymbolClass::Reactant);
}

// GA already holds 10, so the merged 7 is ignored. The second global takes the merged 2.5 but not
// its AllowMinusQuantity flag, and the third stays at 1.0.
TEST_F(MergeTest, GlobalParametersOnlyReplaceResetValues) {
    TReactionScheme other;
    other.AddLayer("Other");
    other.GlobalParameters[0].Value = "7";
    other.GlobalParameters[1].Value = "2.5";
    other.GlobalParameters[1].AllowMinusQuantity = true;
    Save(other, "Globals.krm");
    BuildAlgebraicEvent(scheme); // GA is 10

    ASSERT_TRUE(Merge(folder / "Globals.krm"));
    EXPECT_EQ(scheme.GlobalParameters[0].Value, "10");
    EXPECT_EQ(scheme.GlobalParameters[1].Value, "2.5");
    EXPECT_FALSE(scheme.GlobalParameters[1].AllowMinusQuantity);
    EXPECT_EQ(scheme.GlobalParameters[2].Value, "1.0");
}

// A non-numeric SymbolID breaks only the Assembly layer. One error is shown, and that layer is
// added but left empty, while the layer before it is merged in full.
TEST_F(MergeTest, FailedLayerIsLeftEmptyAndTheRestMerged) {
    std::string text =
        ReplaceOnce(ReadText(ExamplePath("TwoLayerCompartment.krm")),
                    "SymbolID=\"3\" SymbolName=\"C\"", "SymbolID=\"C\" SymbolName=\"C\"");
    WriteText(folder / "Broken.krm", text);
    BuildEnzymeReaction(scheme);

    ASSERT_TRUE(Merge(folder / "Broken.krm"));
    EXPECT_EQ(ui.errors, std::vector<std::string>{messages::MergeLayerFailed});
    ASSERT_EQ(scheme.Layers.size(), 3u);
    EXPECT_EQ(scheme.Layers[1]->symbolCount(), 4u);
    EXPECT_EQ(scheme.Layers[2]->Name, "Assembly");
    EXPECT_EQ(scheme.Layers[2]->symbolCount(), 0u);
}

// An unparsable file and a missing file each fail with one error. The stored text is unchanged and
// Total stays bound.
TEST_F(MergeTest, FailedMergeLeavesTheOpenSchemeAsItWas) {
    WriteText(folder / "NotXml.krm", "<WinKINO-RAX_Document><ListOfLayers");
    BuildAlgebraicEvent(scheme);
    const std::string before = Stored(scheme);

    EXPECT_FALSE(Merge(folder / "NotXml.krm"));
    EXPECT_FALSE(Merge(folder / "Missing.krm"));
    EXPECT_EQ(ui.errors, std::vector<std::string>(2, messages::MergeDocumentFailed));
    EXPECT_EQ(Stored(scheme), before);
    EXPECT_TRUE(static_cast<TReactant&>(Named(scheme, "Total")).Bound);
}

} // namespace
} // namespace kr::test
