/*
 * Exercises reading and writing of reaction-scheme documents: legacy names must read into the same
 * stored form as current names, symbol IDs restart on each layer, empty substrate slots, comments
 * and settings survive a round trip, and autosave writes only a scheme that has symbols. Most
 * tests build or read a scheme, turn it into text with Stored, read that text back with
 * ReadDocumentText and compare fields or the whole text.
 */
#include "DocumentTestSupport.h"

#include <gtest/gtest.h>

namespace kr::test {
namespace {

// Fails the test on a read error or any reported error; because callers pass one
// RecordingInteraction to several reads and its errors are never cleared, an error from an earlier
// read also fails every later check.
TDocumentReadResult Read(TReactionScheme& scheme, const std::filesystem::path& path,
                         RecordingInteraction& ui) {
    TDocumentReadResult result = ReadDocument(scheme, path, {ui});
    EXPECT_TRUE(result.Ok) << result.Cause;
    EXPECT_TRUE(ui.errors.empty());
    return result;
}

TEST(DocumentReadTest, LegacyNamesReadLikeTheCurrentNames) {
    TReactionScheme legacy, current;
    RecordingInteraction ui;
    Read(legacy, DataPath("LegacyNames.krm"), ui);
    Read(current, DataPath("CurrentNames.krm"), ui);
    // Comparing the whole stored text proves the legacy names map onto the current ones
    // everywhere, not only in the fields checked below.
    EXPECT_EQ(Stored(legacy), Stored(current));

    ASSERT_EQ(legacy.Layers.size(), 1u);
    EXPECT_EQ(legacy.Layers[0]->Name, "Pathway");
    const auto& a = static_cast<TReactant&>(Named(legacy, "A"));
    // Index 1 holds the coefficient; index 0 holds the reactant's value parameter.
    EXPECT_EQ(a.LocalParameters[1], (TKineticVariable{"Coefficient", "1", false}));
    EXPECT_EQ(Named(legacy, "B").LocalParameters[1], (TKineticVariable{"Coefficient", "2", false}));

    const auto& sum = static_cast<TMathematicalEquation&>(Named(legacy, "Sum1"));
    EXPECT_EQ(sum.Kind, EquationKind::AlgebraicEquation);
    EXPECT_EQ(sum.Priority, 2);
    EXPECT_EQ(sum.ModifierSlots[1].ModifierType, "Activator");
    const auto& total = static_cast<TReactant&>(Named(legacy, "Total"));
    // Pointer equality: the defining equation resolves to the very Sum1 symbol of this scheme.
    EXPECT_EQ(total.DefiningEquation, &sum);
    EXPECT_TRUE(total.Bound);

    const auto& step = static_cast<TMathematicalEquation&>(Named(legacy, "LS1"));
    EXPECT_EQ(step.Kind, EquationKind::ReactionStep);
    // The const_cast only builds an expected vector of non-const pointers to compare with the
    // slots.
    EXPECT_EQ(step.SubstrateSlots, std::vector<TReactant*>{const_cast<TReactant*>(&a)});

    const auto& pulse = static_cast<TMathematicalEquation&>(Named(legacy, "P1"));
    EXPECT_EQ(pulse.Execute, "State Transition");
    EXPECT_TRUE(pulse.UseValuesFromTriggerTime);
    EXPECT_FALSE(pulse.StateBeforeTime0);

    // The third field, true, is the allow-minus-quantity flag of GA.
    EXPECT_EQ(legacy.GlobalParameters[0], (TKineticVariable{"GA", "3.5", true}));
    EXPECT_EQ(legacy.GlobalParameters[2].Value, "1.0");
    EXPECT_TRUE(legacy.Flags.GlobalParametersChecked);
}

TEST(DocumentReadTest, LegacyNamesImportConvertsNumberedNames) {
    // Plants the numbered name S1 in place of SA; the last options field, set true only here, must
    // turn it back into SA without reporting an error.
    std::string text = ReplaceOnce(ReadText(DataPath("CurrentNames.krm")), "k * SA", "k * S1");
    TReactionScheme scheme;
    RecordingInteraction ui;
    ASSERT_TRUE(ReadDocumentText(scheme, text, {ui, nullptr, nullptr, true}).Ok);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(static_cast<TMathematicalEquation&>(Named(scheme, "LS1")).MathematicalEquation,
              "k * SA");
}

TEST(DocumentWriteTest, SymbolIdsRestartOnEachLayerAndConnectionsStayOnTheirLayer) {
    TReactionScheme scheme;
    BuildTwoLayerCompartment(scheme);
    std::string text = Stored(scheme);
    const TLayer& second = *scheme.Layers[1];
    std::vector<int> ids;
    for (const auto& symbol : second.Reactants)
        ids.push_back(symbol->SymbolID);
    for (const auto& symbol : second.Reactions)
        ids.push_back(symbol->SymbolID);
    // The first layer holds four symbols (Cell, A, B, Conversion), yet the second layer's
    // shortcuts A and B, reactant C and Association get 1 to 4 again instead of 5 to 8.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));

    TReactionScheme read;
    RecordingInteraction ui;
    ASSERT_TRUE(ReadDocumentText(read, text, {ui}).Ok);
    const TLayer& layer = *read.Layers[1];
    const auto& association = static_cast<TMathematicalEquation&>(*layer.Reactions[0]);
    EXPECT_EQ(association.SubstrateSlots,
              (std::vector<TReactant*>{layer.Reactants[0].get(), layer.Reactants[1].get()}));
    EXPECT_EQ(association.Products, std::vector<TReactant*>{layer.Reactants[2].get()});
    // Reactants[1] of the first layer is A, since Cell was added before it, so the shortcut
    // crosses layers only through Target, not through a connection.
    EXPECT_EQ(static_cast<TShortcut&>(*layer.Reactants[0]).Target,
              read.Layers[0]->Reactants[1].get());
}

TEST(DocumentWriteTest, EmptySlotIsWrittenAsZeroAndReadBackEmpty) {
    TReactionScheme scheme;
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& s = AddReactant(layer, "Reactant", "S", 0, 0);
    TMathematicalEquation& step = AddEquation(layer, "Two Substrates", "Reaction Step", "T1", 100,
                                              0, "k * SA * SB", {{"k", "1.0", false}}, 2, 0);
    ASSERT_TRUE(scheme.Connect(s, step, ConnectionRole::Substrate, 1));
    std::string text = Stored(scheme);
    // Slot 0 was never connected, so it is written as SymbolID 0 with no name; the CRLF endings
    // and indentation pin the writer's exact format.
    EXPECT_NE(text.find("<ListOfSubstrates NumberOfSubstrates=\"2\">\r\n"
                        "          <Substrate SymbolID=\"0\"/>\r\n"
                        "          <Substrate SymbolID=\"1\" SymbolName=\"S\"/>\r\n"),
              std::string::npos);

    TReactionScheme read;
    RecordingInteraction ui;
    ASSERT_TRUE(ReadDocumentText(read, text, {ui}).Ok);
    const auto& readStep = static_cast<TMathematicalEquation&>(Named(read, "T1"));
    // The empty slot comes back as nullptr and keeps its position ahead of S.
    EXPECT_EQ(readStep.SubstrateSlots,
              (std::vector<TReactant*>{nullptr, read.Layers[0]->Reactants[0].get()}));
}

TEST(DocumentWriteTest, CompartmentElementsOnlyWhenTheSchemeHasACompartment) {
    EXPECT_EQ(ReadText(ExamplePath("EnzymeReaction.krm")).find("<Compartment"), std::string::npos);
    EXPECT_NE(
        ReadText(ExamplePath("TwoLayerCompartment.krm")).find("<Compartment>Cell</Compartment>"),
        std::string::npos);
}

TEST(DocumentWriteTest, CommentsAndSettingsRoundTrip) {
    TReactionScheme scheme;
    BuildEnzymeReaction(scheme);
    // Markup characters, a CDATA terminator, an empty line and leading spaces must all come back
    // unchanged.
    scheme.Comments = {"a < b & c > d", "ends with ]]> inside", "", "  indented"};
    scheme.Flags = {true, true, false, 300};
    TNumericalSettings numerical{"Euler", 1e-6, 0.5, true, 42};
    std::string text = Stored(scheme, numerical);
    // The writer prints 1e-6 as 1E-6 and a true flag as True.
    EXPECT_NE(text.find("<NumericalCalculation Method=\"Euler\" MaxStepSize=\"1E-6\" "
                        "Convergence=\"0.5\" UseRandSeed=\"True\" RandSeed=\"42\"/>"),
              std::string::npos);

    TReactionScheme read;
    RecordingInteraction ui;
    TDocumentReadResult result = ReadDocumentText(read, text, {ui});
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(read.Comments, scheme.Comments);
    EXPECT_EQ(read.Flags.SymbolHintChecked, true);
    EXPECT_EQ(read.Flags.CommentsTop, 300);
    EXPECT_EQ(result.Numerical, numerical);
    // Writing the read scheme again gives identical text, so the round trip loses nothing.
    EXPECT_EQ(Stored(read, result.Numerical), text);
}

TEST(DocumentWriteTest, AutosaveWritesOnlyASchemeWithSymbols) {
    TTempFolder folder;
    TReactionScheme scheme;
    scheme.AddLayer("Layer 1");
    RecordingInteraction ui;
    TNumericalSettings numerical = DocumentDefaultNumericalSettings();
    // A layer without symbols is not worth saving: false is returned and no file appears.
    EXPECT_FALSE(WriteAutosave(scheme, numerical, folder / "Autosave.krm", ui));
    EXPECT_FALSE(std::filesystem::exists(folder / "Autosave.krm"));

    BuildEnzymeReaction(scheme);
    EXPECT_TRUE(WriteAutosave(scheme, numerical, folder / "Autosave.krm", ui));
    // The autosave matches the shipped example, so BuildEnzymeReaction and that file stay in step.
    EXPECT_EQ(ReadText(folder / "Autosave.krm"), ReadText(ExamplePath("EnzymeReaction.krm")));

    // A missing parent folder makes the write fail and reports this exact message through ui.
    EXPECT_FALSE(WriteAutosave(scheme, numerical, folder / "missing" / "Autosave.krm", ui));
    EXPECT_EQ(ui.errors, std::vector<std::string>{"\r\nFile I/O Error in AutoSave.\t"});
}

} // namespace
} // namespace kr::test
