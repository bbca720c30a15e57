/*
 * Checks what reading a stored document does when the libraries' definitions of its symbol types
 * match the document's symbols, or differ from them. The fixture builds the AlgebraicEvent example
 * and registers library definitions taken from its Sum1 and Dose1 symbols. It then adds a second
 * Sum Rule symbol and stores the scheme as text. Tests may edit the kept Sum Rule definition node
 * before Read parses that text into a fresh scheme with a scripted answer. A parameterised suite
 * calls DefinitionDiffers directly on a copy of the Dose Event definition, changed one field at a
 * time.
 */
#include "DocumentTestSupport.h"

#include "document/LayerXml.h"

#include <gtest/gtest.h>

namespace kr::test {
namespace {

// The AlgebraicEvent example against libraries that define its "Sum Rule" and
// "Dose Event" as the document stores them, or changed afterwards.
class LoadCheckTest : public testing::Test {
protected:
    // The Sum Rule definition node is kept so a test can change the library after the document was
    // stored. Sum2 is added after the definitions are registered, so both Sum Rule symbols are
    // checked against that one node.
    void SetUp() override {
        BuildAlgebraicEvent(original);
        sumDefinition = libraries.Define(EquationKind::AlgebraicEquation, Named(original, "Sum1"));
        libraries.Define(EquationKind::Event, Named(original, "Dose1"));
        // A second symbol of the type, on the same layer.
        TLayer& layer = *original.Layers[0];
        AddEquation(layer, "Sum Rule", "Algebraic Equation", "Sum2", 400, 400, "Scale * (MA + MB)",
                    {{"Scale", "1.0", false}}, 0, 2);
        text = Stored(original);
    }
    // ui is replaced on each call, so questions start empty and every question gets the given
    // answer.
    TDocumentReadResult Read(Interaction::Answer answer) {
        ui = RecordingInteraction(answer);
        return ReadDocumentText(scheme, text, {ui, &libraries, &stamps});
    }

    TReactionScheme original, scheme;
    TTestLibraries libraries;
    TCountingTimeStamps stamps;
    RecordingInteraction ui;
    pugi::xml_node sumDefinition;
    std::string text;
};

TEST_F(LoadCheckTest, UnchangedDefinitionsAreLibraryDefined) {
    ASSERT_TRUE(Read(Interaction::Answer::Yes).Ok);
    EXPECT_TRUE(ui.questions.empty());
    const auto& sum = static_cast<TMathematicalEquation&>(Named(scheme, "Sum1"));
    EXPECT_EQ(sum.SymbolType, "Sum Rule");
    EXPECT_EQ(sum.FillColour, 0xFF4500u);
    EXPECT_EQ(static_cast<TMathematicalEquation&>(Named(scheme, "Dose1")).FillColour, 0x6A5ACDu);
    EXPECT_EQ(Stored(scheme), text);
}

// A changed equation makes the reader ask once. Cancel still lets the read succeed, but the layer
// holding the symbols ends with no symbols and an equation counter of 0, while globals such as GA
// are still read.
TEST_F(LoadCheckTest, CancelLeavesTheLayerEmpty) {
    sumDefinition.child("MathematicalEquation").text().set("Scale * (MA - MB)");
    TDocumentReadResult result = Read(Interaction::Answer::Cancel);
    ASSERT_TRUE(result.Ok);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(ui.questions,
              std::vector<std::string>{
                  "\r\nThe definition of symbol named [Sum Rule] is different from the defined one "
                  "in WinKINO-RAX.\t\r\nIt is thought that it was changed after saving the "
                  "WinKINO-RAX document.\r\nAre you sure WinKINO-RAX changes the reaction-step "
                  "name of these symbols [Sum Rule time stamp] ?\r\nBy selecting [Cancel], "
                  "loading the WinKINO-RAX document can be canceled."});
    ASSERT_EQ(scheme.Layers.size(), 1u);
    EXPECT_EQ(scheme.Layers[0]->symbolCount(), 0u);
    EXPECT_EQ(scheme.EquationCounter, 0);
    EXPECT_EQ(scheme.GlobalParameters[0].Value, "10"); // the rest of the document is read
}

// Yes detaches both symbols of the changed type. Each gets its own stamp from successive clock
// ticks and a non-library colour, but keeps its kind and its product link; Dose Event is left
// alone.
TEST_F(LoadCheckTest, YesDetachesEverySymbolOfTheTypeWithItsOwnStamp) {
    sumDefinition.child("ListOfModifiers").attribute("NumberOfModifiers").set_value(3);
    ASSERT_TRUE(Read(Interaction::Answer::Yes).Ok);
    EXPECT_EQ(ui.questions.size(), 1u);
    const auto& sum1 = static_cast<TMathematicalEquation&>(Named(scheme, "Sum1"));
    const auto& sum2 = static_cast<TMathematicalEquation&>(Named(scheme, "Sum2"));
    EXPECT_EQ(sum1.SymbolType, "Sum Rule - 2024-01-02 03:04:10");
    EXPECT_EQ(sum2.SymbolType, "Sum Rule - 2024-01-02 03:04:11");
    EXPECT_EQ(sum1.FillColour, 0xFFA500u);
    EXPECT_EQ(sum1.Kind, EquationKind::AlgebraicEquation);
    EXPECT_EQ(sum1.Products,
              std::vector<TReactant*>{static_cast<TReactant*>(&Named(scheme, "Total"))});
    EXPECT_EQ(static_cast<TMathematicalEquation&>(Named(scheme, "Dose1")).SymbolType, "Dose Event");
}

// One edit to apply to a copy of the stored definition, and whether DefinitionDiffers should then
// report a difference.
struct DifferenceCase {
    const char* name;
    void (*change)(pugi::xml_node definition);
    bool differs;
};

// A legacy Execute value of "State Transition Only" still compares equal, while a Persistent
// attribute missing from the library counts as a difference.
const DifferenceCase DifferenceCases[] = {
    {"Same", [](pugi::xml_node) {}, false},
    {"Trigger", [](pugi::xml_node d) { d.child("TriggerEquation").text().set("TIME > GA"); }, true},
    {"Delay", [](pugi::xml_node d) { d.child("DelayEquation").text().set("1"); }, true},
    {"ParameterCount",
     [](pugi::xml_node d) {
         d.child("ListOfLocalKineticParameters")
             .attribute("NumberOfLocalKineticParameters")
             .set_value(2);
     },
     true},
    {"Persistent",
     [](pugi::xml_node d) {
         d.child("TriggerEquation").attribute("Persistent").set_value("False");
     },
     true},
    {"LegacyExecute",
     [](pugi::xml_node d) {
         d.child("TriggerEquation").attribute("Execute").set_value("State Transition Only");
     },
     false},
    {"FlagsAbsentInLibrary",
     [](pugi::xml_node d) { d.child("TriggerEquation").remove_attribute("Persistent"); }, true},
};

class DefinitionDiffersTest : public testing::TestWithParam<DifferenceCase> {};

TEST_P(DefinitionDiffersTest, ComparesCountsTextsAndEventFlags) {
    TReactionScheme scheme;
    BuildAlgebraicEvent(scheme);
    TTestLibraries libraries;
    const auto& dose = static_cast<TMathematicalEquation&>(Named(scheme, "Dose1"));
    pugi::xml_node stored = libraries.Define(EquationKind::Event, dose);
    pugi::xml_document copy;
    // The edit goes to a copy, so the stored node passed alongside it keeps its original content.
    pugi::xml_node definition = copy.append_copy(stored);
    GetParam().change(definition);
    EXPECT_EQ(DefinitionDiffers(dose, stored, definition), GetParam().differs);
}

INSTANTIATE_TEST_SUITE_P(Cases, DefinitionDiffersTest, testing::ValuesIn(DifferenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kr::test
