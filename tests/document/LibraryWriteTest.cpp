// Writing, sorting, deleting and detaching library definitions.
#include "DocumentTestSupport.h"

#include "document/Clipboard.h"
#include "document/LibraryEditing.h"
#include "document/LibraryEntries.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Fixture that loads the standard symbols and three library files from a fresh temporary folder,
// then gives the scheme one layer for placed symbols. Each test has its own folder, so libraries
// written by one test never reach another.
class LibraryWrite : public ::testing::Test {
protected:
    // Setup messages go to a separate quiet interaction, so ui holds only what the test itself
    // causes. Libraries are loaded before any write, because Accept writes into the files named by
    // Paths.
    LibraryWrite() {
        RecordingInteraction quiet;
        libraries.LoadStandardSymbols(
            fs::path(KR_SOURCE_DIR) / "resources" / StandardSymbolsFileName, quiet);
        libraries.LoadLibraries(Paths(), {}, quiet);
        scheme.AddLayer("Layer 1");
    }

    // Library files in the order reaction step, algebraic equation, event; tests read Paths()[0]
    // to check the reaction-step file.
    std::array<fs::path, 3> Paths() const {
        return {folder / "rs.krm", folder / "ae.krm", folder / "ev.krm"};
    }
    // The constructor adds this layer, so front() always has one here.
    TLayer& Layer() { return *scheme.Layers.front(); }

    // Runs the dialog's accept step with the fixture's shared state. Passing changed false marks
    // the fields as unedited, and the clipboard path in the temp folder gives detaching a file to
    // rewrite.
    TDefinitionResult Accept(const TDefinitionFields& fields, bool changed = true) {
        return AcceptDefinition(fields, changed,
                                {libraries, scheme, ui, clock, folder / "Clipboard.krm"});
    }

    // A valid reaction step whose equation uses exactly the one substrate SA, one modifier MA and
    // two kinetic parameters Vf and Km. The refused case lowers the parameter count below what
    // this equation names.
    static TDefinitionFields UniBi() {
        TDefinitionFields fields = NewDefinitionFields(EquationKind::ReactionStep);
        fields.Name = "Uni Bi";
        fields.DefaultSymbolName = "UB";
        fields.NumberOfSubstrates = 1;
        fields.NumberOfModifiers = 1;
        fields.NumberOfKineticParameters = 2;
        fields.MathematicalEquation = "Vf * SA / (Km + SA) * MA";
        return fields;
    }

    // Uses the same type name, equation and parameter names as UniBi, so the placed symbol matches
    // the library definition once it is accepted.
    TMathematicalEquation& PlaceUniBi(const std::string& name) {
        return test::AddEquation(Layer(), "Uni Bi", "Reaction Step", name, 10, 10,
                                 "Vf * SA / (Km + SA) * MA", {{"Vf"}, {"Km"}}, 1, 1);
    }

    test::TTempFolder folder;
    RecordingInteraction ui;
    // Counting stamps give each detached symbol a distinct time stamp in call order.
    test::TCountingTimeStamps clock;
    TLibraries libraries;
    TReactionScheme scheme;
};

// Each row pairs a library kind and slot counts with the expected symbol size. Up to two
// substrates and two modifiers stay at 50, three substrates give 60 and five give 80. Algebraic
// equations and events give the sizes listed for them, such as 130 for an event with ten
// modifiers.
TEST(LibrarySymbolSize, FollowsTheSlotCounts) {
    struct TSize {
        EquationKind Library;
        int Substrates, Modifiers, Expected;
    };
    const EquationKind RS = EquationKind::ReactionStep;
    const EquationKind AE = EquationKind::AlgebraicEquation;
    const EquationKind EV = EquationKind::Event;
    const TSize sizes[] = {
        {RS, 0, 0, 50}, {RS, 1, 0, 50}, {RS, 0, 1, 50},   {RS, 1, 1, 50}, {RS, 2, 0, 50},
        {RS, 0, 2, 50}, {RS, 3, 0, 60}, {RS, 5, 0, 80},   {RS, 0, 3, 60}, {RS, 2, 1, 60},
        {RS, 1, 2, 60}, {RS, 3, 3, 70}, {RS, 4, 1, 70},   {RS, 1, 5, 80}, {RS, 26, 26, 290},
        {AE, 0, 2, 50}, {AE, 0, 3, 60}, {EV, 0, 10, 130},
    };
    // The streamed counts identify any failing row.
    for (const TSize& size : sizes)
        EXPECT_EQ(DefinitionSymbolSize(size.Library, size.Substrates, size.Modifiers),
                  size.Expected)
            << size.Substrates << ", " << size.Modifiers;
}

// A new definition is written and the whole reaction-step file is compared as text. It has CRLF
// line ends and one layer, with the symbol at size 50 and ID 0 substrate and modifier
// placeholders. Each kinetic parameter starts at 1.0 and the product list is empty.
TEST_F(LibraryWrite, NewReactionStepIsWrittenInTheLibraryFormat) {
    TDefinitionResult result = Accept(UniBi());
    EXPECT_EQ(result.Outcome, TDefinitionOutcome::Written);
    EXPECT_TRUE(result.Saved);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(test::ReadText(Paths()[0]),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<WinKINO-RAX_Document>\r\n"
              "  <ListOfLayers NumberOfLayers=\"1\">\r\n"
              "    <LayerData LayerID=\"1\" LayerName=\"Reaction Step Library\">\r\n"
              "      <SymbolData SymbolType=\"Uni Bi\" SymbolID=\"0\" SymbolName=\"UB\" "
              "SymbolSize=\"50\" Left=\"0\" Top=\"0\">\r\n"
              "        <ListOfLocalKineticParameters NumberOfLocalKineticParameters=\"2\">\r\n"
              "          <LocalKineticParameters Name=\"Vf\" Value=\"1.0\" "
              "AllowMinusQuantity=\"False\"/>\r\n"
              "          <LocalKineticParameters Name=\"Km\" Value=\"1.0\" "
              "AllowMinusQuantity=\"False\"/>\r\n"
              "        </ListOfLocalKineticParameters>\r\n"
              "        <MathematicalEquation Type=\"Reaction Step\">Vf * SA / (Km + SA) * "
              "MA</MathematicalEquation>\r\n"
              "        <ListOfSubstrates NumberOfSubstrates=\"1\">\r\n"
              "          <Substrate SymbolID=\"0\"/>\r\n"
              "        </ListOfSubstrates>\r\n"
              "        <ListOfModifiers NumberOfModifiers=\"1\">\r\n"
              "          <Modifier SymbolID=\"0\" ModifierType=\"UserDefined\"/>\r\n"
              "        </ListOfModifiers>\r\n"
              "        <ListOfProducts NumberOfProducts=\"0\"/>\r\n"
              "      </SymbolData>\r\n"
              "    </LayerData>\r\n"
              "  </ListOfLayers>\r\n"
              "</WinKINO-RAX_Document>\r\n");

    // Symbols made from it are library reaction steps.
    auto symbol =
        libraries.MakeTemplate(libraries.Definition(EquationKind::ReactionStep, "Uni Bi"));
    // The cast assumes the template built from a reaction-step definition is a
    // TMathematicalEquation.
    auto& step = static_cast<TMathematicalEquation&>(*symbol);
    EXPECT_EQ(step.Kind, EquationKind::ReactionStep);
    // The template takes the library colour, the same value the delete case expects to be
    // replaced.
    EXPECT_EQ(step.FillColour, 0x3399FFu);
}

// For each kind, the fields are accepted, the stored entry is read back into dialog fields, and
// every edited field is compared. Values are chosen to differ from what a fresh definition would
// write, so a lost field shows up.
TEST_F(LibraryWrite, EveryKindReadsBackIntoTheSameDialogFields) {
    // Adds a trigger, an else equation and a third kinetic parameter Kt on top of Uni Bi.
    TDefinitionFields switched = UniBi();
    switched.Name = "Switched";
    switched.BiochemicalSwitch = true;
    switched.Stochasticity = true;
    switched.TriggerEquation = "SA > Kt";
    switched.ElseEquation = "0";
    switched.NumberOfKineticParameters = 3;

    TDefinitionFields rule = NewDefinitionFields(EquationKind::AlgebraicEquation);
    rule.Name = "Rule";
    rule.DefaultSymbolName = "R";
    rule.MathematicalEquation = "MA + MB + MC";
    rule.NumberOfModifiers = 3;
    rule.Priority = 7;

    TDefinitionFields event = NewDefinitionFields(EquationKind::Event);
    event.Name = "Pulse";
    event.DefaultSymbolName = "Pul";
    event.Execute = "Always";
    event.TriggerEquation = "TIME > Ton";
    event.MathematicalEquation = "MA * 2";
    event.ElseEquation = "MA";
    event.Delay = "Kd";
    event.PriorityEquation = "5";
    event.NumberOfModifiers = 1;
    event.NumberOfKineticParameters = 2;
    event.UseValuesFromTriggerTime = false;

    for (const TDefinitionFields& fields : {switched, rule, event}) {
        SCOPED_TRACE(fields.Name);
        // An ASSERT in the loop ends the whole test at the first kind that fails to save, showing
        // the last error if there is one.
        ASSERT_TRUE(Accept(fields).Saved) << (ui.errors.empty() ? "" : ui.errors.back());
        pugi::xml_node entry = libraries.Definition(fields.Library, fields.Name);
        TDefinitionFields read = FieldsFromDefinition(fields.Library, entry);
        TDefinitionFields expected = fields;
        // A written entry is no longer new, so the expected fields flip IsNew before the
        // comparison.
        expected.IsNew = false;
        EXPECT_EQ(read.MathematicalEquation, expected.MathematicalEquation);
        EXPECT_EQ(read.TriggerEquation, expected.TriggerEquation);
        EXPECT_EQ(read.ElseEquation, expected.ElseEquation);
        EXPECT_EQ(read.NumberOfKineticParameters, expected.NumberOfKineticParameters);
        EXPECT_EQ(read.NumberOfModifiers, expected.NumberOfModifiers);
        EXPECT_EQ(read.BiochemicalSwitch, expected.BiochemicalSwitch);
        EXPECT_EQ(read.Stochasticity, expected.Stochasticity);
        EXPECT_EQ(read.Priority, expected.Priority);
        EXPECT_EQ(read.Execute, expected.Execute);
        EXPECT_EQ(read.Delay, expected.Delay);
        EXPECT_EQ(read.PriorityEquation, expected.PriorityEquation);
        EXPECT_EQ(read.UseValuesFromTriggerTime, expected.UseValuesFromTriggerTime);
        EXPECT_FALSE(read.IsNew);
        // And the document reader takes the entry as a symbol of that kind.
        auto symbol = libraries.MakeTemplate(entry);
        EXPECT_EQ(static_cast<TMathematicalEquation&>(*symbol).Kind, fields.Library);
    }
    // Storage differs by kind. The three-modifier rule is sized 60, has no substrate list and
    // keeps Priority on its equation element. The event names its parameter elements
    // LocalKineticParameter, without the plural used in the reaction-step file.
    pugi::xml_node ruleEntry = libraries.Definition(EquationKind::AlgebraicEquation, "Rule");
    EXPECT_STREQ(ruleEntry.attribute("SymbolSize").value(), "60");
    EXPECT_FALSE(ruleEntry.child("ListOfSubstrates"));
    EXPECT_STREQ(ruleEntry.child("MathematicalEquation").attribute("Priority").value(), "7");
    pugi::xml_node eventEntry = libraries.Definition(EquationKind::Event, "Pulse");
    EXPECT_STREQ(
        eventEntry.first_element_by_path("ListOfLocalKineticParameters").first_child().name(),
        "LocalKineticParameter");
    EXPECT_STREQ(eventEntry.child("TriggerEquation").attribute("Execute").value(), "Always");
}

// No Execute is set, so the event is written as State Transition, and the else text it carried is
// stored empty.
TEST_F(LibraryWrite, StateTransitionEventDropsTheDisabledElse) {
    TDefinitionFields event = NewDefinitionFields(EquationKind::Event);
    event.Name = "Once";
    event.DefaultSymbolName = "O";
    event.TriggerEquation = "TIME > 1";
    event.MathematicalEquation = "1";
    event.ElseEquation = "left over";
    ASSERT_EQ(Accept(event).Outcome, TDefinitionOutcome::Written);
    pugi::xml_node entry = libraries.Definition(EquationKind::Event, "Once");
    EXPECT_STREQ(entry.child("ElseEquation").text().get(), "");
    EXPECT_STREQ(entry.child("TriggerEquation").attribute("Execute").value(), "State Transition");
}

// Names sort by plain character code, so "Alpha", "Mid" and "Zeta" come before "alpha". A fresh
// TLibraries reading the files back shows the order was saved, not only kept in memory.
TEST_F(LibraryWrite, EntriesAreSortedAfterEveryWrite) {
    for (const char* name : {"Mid", "Zeta", "alpha", "Alpha"}) {
        TDefinitionFields fields = UniBi();
        fields.Name = name;
        Accept(fields);
    }
    const std::vector<std::string> sorted = {"Alpha", "Mid", "Zeta", "alpha"};
    EXPECT_EQ(libraries.DefinitionNames(EquationKind::ReactionStep), sorted);
    TLibraries reread;
    reread.LoadLibraries(Paths(), {}, ui);
    EXPECT_EQ(reread.DefinitionNames(EquationKind::ReactionStep), sorted);
}

// Fields read back from the stored entry are not new, so accepting them replaces the entry under
// the same name rather than adding one. The parameter count drops to 1 because the new equation
// uses only Vf.
TEST_F(LibraryWrite, ModifyReplacesTheEntry) {
    Accept(UniBi());
    TDefinitionFields modified = FieldsFromDefinition(
        EquationKind::ReactionStep, libraries.Definition(EquationKind::ReactionStep, "Uni Bi"));
    modified.MathematicalEquation = "Vf * SA * MA";
    modified.NumberOfKineticParameters = 1;
    EXPECT_EQ(Accept(modified).Outcome, TDefinitionOutcome::Written);
    EXPECT_EQ(libraries.DefinitionNames(EquationKind::ReactionStep),
              std::vector<std::string>{"Uni Bi"});
    pugi::xml_node entry = libraries.Definition(EquationKind::ReactionStep, "Uni Bi");
    EXPECT_STREQ(entry.child("MathematicalEquation").text().get(), "Vf * SA * MA");
    EXPECT_STREQ(entry.child("ListOfLocalKineticParameters")
                     .attribute("NumberOfLocalKineticParameters")
                     .value(),
                 "1");
}

// The equation names Vf and Km but only one parameter is declared, so parsing fails. Focus goes to
// the parameter count, exactly one error is shown, and nothing is written.
TEST_F(LibraryWrite, RefusedDefinitionIsShownAndNotWritten) {
    TDefinitionFields fields = UniBi();
    fields.NumberOfKineticParameters = 1;
    TDefinitionResult result = Accept(fields);
    EXPECT_EQ(result.Outcome, TDefinitionOutcome::Refused);
    EXPECT_EQ(result.Focus, TDefinitionField::NumberOfKineticParameters);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nMathematical Equation parse error.\t\r\nPlease check "
                            "Mathematical Equation and Number of Kinetic Parameters.\t");
    EXPECT_TRUE(libraries.DefinitionNames(EquationKind::ReactionStep).empty());
}

// Changing a definition that placed symbols use makes the user answer once. Each placed Uni Bi
// symbol then gets its own stamped type name and a non-library colour but keeps its equation.
// Symbols of other types are untouched, the clipboard file is removed, and the library holds the
// new equation.
TEST_F(LibraryWrite, ChangedDefinitionDetachesPlacedSymbols) {
    Accept(UniBi());
    TMathematicalEquation& first = PlaceUniBi("UB1");
    TMathematicalEquation& second = PlaceUniBi("UB2");
    TMathematicalEquation& other =
        test::AddEquation(Layer(), "Other", "Reaction Step", "O1", 0, 0, "SA", {}, 1, 0);
    // Puts one of the affected symbols on the clipboard file before the definition changes.
    ASSERT_TRUE(WriteClipboard(scheme, Layer(), {&first}, folder / "Clipboard.krm", ui));

    TDefinitionFields modified = FieldsFromDefinition(
        EquationKind::ReactionStep, libraries.Definition(EquationKind::ReactionStep, "Uni Bi"));
    modified.MathematicalEquation = "Vf * SA * MA * Km";
    TDefinitionResult result = Accept(modified);

    EXPECT_EQ(ui.questions,
              std::vector<std::string>{
                  "\r\nThe symbols which have reaction-step name [Uni Bi] have already arranged "
                  "in the Edit Area.\t\r\nAre you sure WinKINO-RAX changes the reaction step "
                  "name of these symbols to [Uni Bi time stamp] ?\t\r\n\t\r\nThe undo action "
                  "for this operation cannot be used.\t"});
    EXPECT_EQ(result.Outcome, TDefinitionOutcome::Written);
    // Both placed symbols count, and successive clock ticks make their stamped names differ only
    // in the last second.
    EXPECT_EQ(result.Detached, 2);
    EXPECT_EQ(first.SymbolType, "Uni Bi - 2024-01-02 03:04:10");
    EXPECT_EQ(second.SymbolType, "Uni Bi - 2024-01-02 03:04:11");
    EXPECT_EQ(first.FillColour, 0xA6CAF0u);
    EXPECT_EQ(first.MathematicalEquation, "Vf * SA / (Km + SA) * MA"); // its own copy stays
    EXPECT_EQ(other.SymbolType, "Other");
    EXPECT_FALSE(fs::exists(folder / "Clipboard.krm"));
    EXPECT_STREQ(libraries.Definition(EquationKind::ReactionStep, "Uni Bi")
                     .child("MathematicalEquation")
                     .text()
                     .get(),
                 "Vf * SA * MA * Km");
}

TEST_F(LibraryWrite, CancelKeepsLibraryAndSymbols) {
    Accept(UniBi());
    const std::string stored = test::ReadText(Paths()[0]);
    TMathematicalEquation& placed = PlaceUniBi("UB1");
    RecordingInteraction cancel(Interaction::Answer::Cancel);
    TDefinitionFields modified = UniBi();
    // Not new makes this a change to the stored Uni Bi, which is what raises the question about
    // placed symbols.
    modified.IsNew = false;
    modified.MathematicalEquation = "Vf * SA * MA * Km";
    TDefinitionResult result =
        AcceptDefinition(modified, true, {libraries, scheme, cancel, clock, {}});
    // Cancel stops the whole accept: the placed symbol keeps its type and the file text is
    // unchanged.
    EXPECT_EQ(result.Outcome, TDefinitionOutcome::Cancelled);
    EXPECT_EQ(cancel.questions.size(), 1u);
    EXPECT_EQ(placed.SymbolType, "Uni Bi");
    EXPECT_EQ(test::ReadText(Paths()[0]), stored);
}

// With changed false, no question is asked even though a symbol of the type is placed, and that
// symbol keeps its type.
TEST_F(LibraryWrite, UnchangedFieldsAskNothing) {
    Accept(UniBi());
    TMathematicalEquation& placed = PlaceUniBi("UB1");
    TDefinitionFields same = UniBi();
    same.IsNew = false;
    EXPECT_EQ(Accept(same, false).Outcome, TDefinitionOutcome::Written);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(placed.SymbolType, "Uni Bi");
}

// A clipboard that cannot be read is deleted; the open scheme stays as it is.
TEST_F(LibraryWrite, UnreadableClipboardIsDeletedNotTheScheme) {
    PlaceUniBi("UB1");
    test::WriteText(folder / "Clipboard.krm", "not xml");
    // Called directly with no library entry for Uni Bi. The one placed symbol is still counted as
    // detached, and the scheme keeps it, although the clipboard could not be read.
    int detached = DetachDefinitionSymbols(scheme, "Uni Bi", clock, folder / "Clipboard.krm", ui);
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(ui.errors,
              std::vector<std::string>{"\r\nFile I/O Error in SetModifiedIniDataSymbolType.\t"});
    EXPECT_FALSE(fs::exists(folder / "Clipboard.krm"));
    EXPECT_EQ(scheme.SymbolCount(), 1u);
}

// Deleting asks first, and Cancel returns false and keeps the entry. A yes answer removes it and
// rewrites the file to the empty library text. Unlike detaching, placed symbols keep their type
// name and only lose the library colour.
TEST_F(LibraryWrite, DeleteAsksRecoloursAndRemoves) {
    Accept(UniBi());
    TMathematicalEquation& placed = PlaceUniBi("UB1");
    placed.FillColour = 0x3399FF;

    RecordingInteraction cancel(Interaction::Answer::Cancel);
    EXPECT_FALSE(DeleteDefinition(libraries, EquationKind::ReactionStep, "Uni Bi", scheme, cancel));
    EXPECT_EQ(cancel.questions,
              std::vector<std::string>{
                  "\r\nAre you sure you want to delete the reaction step named [Uni Bi] ?\t"});
    EXPECT_TRUE(libraries.Definition(EquationKind::ReactionStep, "Uni Bi"));

    EXPECT_TRUE(DeleteDefinition(libraries, EquationKind::ReactionStep, "Uni Bi", scheme, ui));
    EXPECT_FALSE(libraries.Definition(EquationKind::ReactionStep, "Uni Bi"));
    EXPECT_EQ(test::ReadText(Paths()[0]), EmptyLibraryText(EquationKind::ReactionStep));
    EXPECT_EQ(placed.FillColour, 0xA6CAF0u);
    EXPECT_EQ(placed.SymbolType, "Uni Bi");

    // The question text depends only on the kind's noun and the name.
    EXPECT_EQ(DeleteDefinitionQuestion(EquationKind::AlgebraicEquation, "R"),
              "\r\nAre you sure you want to delete the algebraic rule named [R] ?\t");
    EXPECT_EQ(DeleteDefinitionQuestion(EquationKind::Event, "E"),
              "\r\nAre you sure you want to delete the event named [E] ?\t");
}

// Only the kind's noun and the name change between these questions.
TEST_F(LibraryWrite, DetachQuestionsNameTheKind) {
    EXPECT_EQ(DetachDefinitionQuestion(EquationKind::AlgebraicEquation, "R"),
              "\r\nThe symbols which have algebraic equation name [R] have already arranged in "
              "the Edit Area.\t\r\nAre you sure WinKINO-RAX changes the algebraic equation name "
              "of these symbols to [R time stamp] ?\t\r\n\t\r\nThe undo action for this "
              "operation cannot be used.\t");
    EXPECT_EQ(DetachDefinitionQuestion(EquationKind::Event, "E"),
              "\r\nThe symbols which have event name [E] have already arranged in the Edit "
              "Area.\t\r\nAre you sure WinKINO-RAX changes the event name of these symbols to [E "
              "time stamp] ?\t\r\n\t\r\nThe undo action for this operation cannot be used.\t");
}

// A folder where the reaction-step file belongs makes the file write fail. The outcome is still
// Written, but Saved is false, one error is shown, and the definition stays in memory.
TEST_F(LibraryWrite, FailedWriteKeepsTheChangeInMemory) {
    fs::remove_all(folder / "rs.krm");
    fs::create_directories(folder / "rs.krm"); // a folder where the file should be
    TDefinitionResult result = Accept(UniBi());
    EXPECT_EQ(result.Outcome, TDefinitionOutcome::Written);
    EXPECT_FALSE(result.Saved);
    EXPECT_EQ(ui.errors.size(), 1u);
    EXPECT_TRUE(libraries.Definition(EquationKind::ReactionStep, "Uni Bi"));
}

// A placed symbol seeds a new definition. Its counts and equation are copied, and the default
// symbol name for the type "Uni Bi" becomes "Uni".
TEST_F(LibraryWrite, PlacedSymbolOffersItsDefinition) {
    TMathematicalEquation& placed = PlaceUniBi("UB1");
    TDefinitionFields fields = FieldsFromSymbol(placed);
    EXPECT_TRUE(fields.IsNew);
    EXPECT_EQ(fields.Name, "Uni Bi");
    EXPECT_EQ(fields.DefaultSymbolName, "Uni");
    EXPECT_EQ(fields.NumberOfSubstrates, 1);
    EXPECT_EQ(fields.NumberOfModifiers, 1);
    EXPECT_EQ(fields.NumberOfKineticParameters, 2);
    EXPECT_EQ(fields.MathematicalEquation, placed.MathematicalEquation);

    struct TSwitch {
        const char *Type, *High, *Low, *Expected;
    };
    // Switcher slots are folded into the equation as an On or Off factor. A "Local" threshold
    // becomes the slot's own name (On, Off, Low or High), while a global or number is used as
    // written. For example, Band On with high 2 and low GA gives "(k * SA) * On(GA < Switcher <
    // 2)".
    const TSwitch switches[] = {
        {"On", "Local", "", "(k * SA) * On(Switcher > On)"},
        {"On", "GB", "", "(k * SA) * On(Switcher > GB)"},
        {"Off", "Local", "", "(k * SA) * Off(Switcher > Off)"},
        {"Band On", "Local", "Local", "(k * SA) * On(Low < Switcher < High)"},
        {"Band On", "2", "GA", "(k * SA) * On(GA < Switcher < 2)"},
    };
    for (const TSwitch& s : switches) {
        // Reset before each row because FieldsFromSymbol builds on the symbol's current equation.
        placed.MathematicalEquation = "k * SA";
        placed.SwitcherSlots = {{nullptr, s.Type, s.High, s.Low}};
        EXPECT_EQ(FieldsFromSymbol(placed).MathematicalEquation, s.Expected);
    }

    // Once its definition is in the library, the symbol shows the library colour.
    placed.SwitcherSlots.clear();
    placed.MathematicalEquation = "Vf * SA / (Km + SA) * MA";
    // Accepting with changed false writes the new definition without asking. Recolouring then
    // reports one symbol of the type, which takes the library colour.
    Accept(FieldsFromSymbol(placed), false);
    EXPECT_EQ(RecolourSymbols(scheme, "Uni Bi", true), 1);
    EXPECT_EQ(placed.FillColour, 0x3399FFu);

    TMathematicalEquation& standard =
        test::AddEquation(Layer(), "Michaelis-Menten", "", "MM1", 0, 0, "(Vmax * SA) / (Km + SA)",
                          {{"Vmax"}, {"Km"}}, 1, 0);
    // Standard reaction steps cannot seed a library definition, so FieldsFromSymbol throws Error.
    standard.Kind = EquationKind::StandardReactionStep;
    EXPECT_THROW(FieldsFromSymbol(standard), Error);
}

} // namespace
} // namespace kr
