/*
 * Tests the bounded snapshot history TUndoBuffer and TOpenDocument's undo and redo built on it.
 * The buffer holds at most ten entries, and pushing after stepping back discards every entry
 * beyond the current one. The document tests place symbols through the fixture's Place, which
 * snapshots before each change. They then check restored names, positions and selections, the
 * stored symbol counter, which calls clear the history, and pasting from the clipboard file.
 */
#include "OpenDocumentTestSupport.h"

#include "document/Clipboard.h"

#include <gtest/gtest.h>

namespace kr::test {
namespace {

TEST(UndoBufferTest, KeepsTenSnapshotsAndForgetsWhatFollowsANewOne) {
    TUndoBuffer buffer;
    EXPECT_FALSE(buffer.CanUndo());
    EXPECT_EQ(buffer.StepBack(), nullptr);
    EXPECT_EQ(buffer.CurrentIndex(), -1);
    // Pushes "0" to "10"; with room for ten, "0" is dropped and "10" sits at index 9.
    for (int i = 0; i < 11; ++i)
        buffer.Push(std::to_string(i));
    EXPECT_EQ(buffer.Count(), 10);
    EXPECT_EQ(buffer.CurrentIndex(), 9);
    // Each step back moves the index down and returns the entry there, so the first step gives "9"
    // at index 8.
    EXPECT_EQ(*buffer.StepBack(), "9");
    EXPECT_EQ(*buffer.StepBack(), "8");
    EXPECT_TRUE(buffer.CanRedo());
    EXPECT_EQ(*buffer.StepForward(), "9");

    buffer.StepBack();
    // The index is at 7 after stepping back again, below the top.
    buffer.DropTop(); // not at the last one: nothing happens
    EXPECT_EQ(buffer.Count(), 10);
    // The push discards the entries above index 7, leaving eight, and adds "new" as the ninth.
    buffer.Push("new");
    EXPECT_FALSE(buffer.CanRedo());
    EXPECT_EQ(buffer.Count(), 9);
    EXPECT_EQ(buffer.StepForward(), nullptr);
    // Now at the top, so the drop removes "new" and the index stays 7.
    buffer.DropTop();
    EXPECT_EQ(buffer.Count(), 8);
    EXPECT_EQ(buffer.CurrentIndex(), 7);
    buffer.Clear();
    EXPECT_FALSE(buffer.CanUndo() || buffer.CanRedo());
}

class UndoTest : public testing::Test, public TOpenDocumentFixture {};

TEST_F(UndoTest, UndoAndRedoOfOnePlacement) {
    Place(100, 100);
    ASSERT_TRUE(document.Undo(View()));
    EXPECT_TRUE(Names().empty());
    // Undoing the only placement leaves the scheme empty but still modified against the saved
    // state.
    EXPECT_TRUE(document.Modified());
    ASSERT_TRUE(document.CanRedo());
    ASSERT_TRUE(document.Redo());
    EXPECT_EQ(Names(), std::vector<std::string>{"X1"});
    EXPECT_EQ(document.UndoHistory().Count(), 1);
    // Once redone, one snapshot is left at index 0 and there is nothing more to redo.
    EXPECT_EQ(document.UndoHistory().CurrentIndex(), 0);
    EXPECT_FALSE(document.CanRedo());
}

TEST_F(UndoTest, ANewActionAfterUndoDisablesRedo) {
    Place(100, 100);
    Place(200, 100);
    document.Undo(View());
    document.Undo(View());
    EXPECT_TRUE(document.CanRedo());
    // The new placement drops both redo steps; the counter was restored by undo, so the symbol is
    // named X1 again.
    Place(300, 100);
    EXPECT_FALSE(document.CanRedo());
    EXPECT_EQ(Names(), std::vector<std::string>{"X1"});
}

TEST_F(UndoTest, ElevenPlacementsAllowNineUndoSteps) {
    for (int i = 0; i < 11; ++i)
        Place(60 * i + 50, 100);
    int steps = 0;
    while (document.CanUndo() && document.Undo(View()))
        ++steps;
    // Ten snapshots fit, so the earliest states drop out and undo stops after nine steps with X1
    // and X2 still placed.
    EXPECT_EQ(steps, 9);
    EXPECT_EQ(Names(), (std::vector<std::string>{"X1", "X2"}));
}

TEST_F(UndoTest, TheRestoredCounterNamesTheNextSymbol) {
    Place(100, 100);
    Place(200, 100);
    document.Undo(View());
    // Undo restored the counter stored with the snapshot, so the name X2 is given again.
    EXPECT_EQ(Place(200, 100).SymbolName, "X2");

    // The counter is the stored one, not the number of symbols read back.
    document.TakeSnapshot(View());
    // Deleting X1 leaves one symbol while the counter stays at 2; Place then snapshots that state
    // before adding X3.
    scheme.DeleteSymbol(*layer().Reactants.front());
    Place(300, 100);
    document.Undo(View());
    EXPECT_EQ(Names(), std::vector<std::string>{"X2"});
    // The undone state holds only X2, but its stored counter is 2, so the next symbol is X3 and
    // not X2.
    EXPECT_EQ(Place(300, 100).SymbolName, "X3");
}

TEST_F(UndoTest, PropertyAndLayerChangesClearTheHistory) {
    Place(100, 100);
    // A property change clears undo and redo and sets the property-sheet edit flag.
    document.PropertyValuesChanged();
    EXPECT_FALSE(document.CanUndo() || document.CanRedo());
    EXPECT_TRUE(document.Edits.PropertySheet);

    Place(200, 100);
    document.Undo(View());
    ASSERT_TRUE(document.CanRedo());
    // Making a layer also drops the pending redo.
    document.CreateLayer();
    EXPECT_FALSE(document.CanUndo() || document.CanRedo());
}

TEST_F(UndoTest, UndoOfAMoveRestoresPositionsAndTheMultipleSelection) {
    document.CreateLayer();
    Place(100, 100, 1);
    Place(200, 100, 1);
    Place(300, 100, 1);
    auto& symbols = layer(1).Reactants;
    // Selected in the order X3, X1; undo hands the selection back in this order.
    std::vector<TSymbol*> selection{symbols[2].get(), symbols[0].get()};
    document.TakeSnapshot(View(1, selection));
    for (TSymbol* symbol : selection)
        symbol->Top += 40;
    // A global parameter is part of the snapshot, while comments are not, as the checks below
    // show.
    scheme.GlobalParameters[3].Value = "7.5";
    scheme.Comments = {"kept"};

    auto restored = document.Undo(View(1, selection));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->ActivePage, 1);
    EXPECT_TRUE(restored->MultipleSelection);
    EXPECT_FALSE(restored->LayersChanged);
    ASSERT_EQ(restored->Selection.size(), 2u);
    EXPECT_EQ(restored->Selection[0]->SymbolName, "X3");
    EXPECT_EQ(restored->Selection[1]->SymbolName, "X1");
    for (auto& symbol : layer(1).Reactants)
        EXPECT_EQ(symbol->Top, 75) << symbol->SymbolName;
    EXPECT_EQ(scheme.GlobalParameters[3].Value, "1.0");
    EXPECT_EQ(scheme.Comments, std::vector<std::string>{"kept"}); // not part of a snapshot

    // Redo brings the moved state and its selection back.
    restored = document.Redo();
    ASSERT_TRUE(restored);
    // 75 plus the 40 moved gives 115.
    EXPECT_EQ(layer(1).Reactants[0]->Top, 115);
    EXPECT_EQ(scheme.GlobalParameters[3].Value, "7.5");
    EXPECT_EQ(restored->Selection.size(), 2u);
}

TEST_F(UndoTest, OneSelectedSymbolComesBackSelected) {
    Place(100, 100);
    TSymbol& second = Place(200, 100);
    document.TakeSnapshot(View(0, {&second}));
    second.Left = 400;
    auto restored = document.Undo(View(0, {&second}));
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->MultipleSelection);
    ASSERT_EQ(restored->Selection.size(), 1u);
    EXPECT_EQ(restored->Selection[0]->SymbolName, "X2");
    // Placing at x 200 stored Left 175, which undo restores from 400.
    EXPECT_EQ(restored->Selection[0]->Left, 175);
}

TEST_F(UndoTest, AFailingCommandGuardStopsUndoButKeepsThePresentSnapshot) {
    Place(100, 100);
    // The guard refuses, so nothing is restored, but the present state was already stored, giving
    // two snapshots with the index at 1.
    EXPECT_FALSE(document.Undo(View(), [] { return false; }));
    EXPECT_EQ(Names(), std::vector<std::string>{"X1"});
    EXPECT_EQ(document.UndoHistory().Count(), 2);
    EXPECT_EQ(document.UndoHistory().CurrentIndex(), 1);
}

TEST_F(UndoTest, AWrongSelectionIsReportedAndTheSnapshotKeptWithoutIt) {
    Place(100, 100);
    TSymbol& stray = Place(200, 100);
    document.CreateLayer();
    // The selected symbol lies on layer 0 while the view shows layer 1; the snapshot is still
    // taken, one error is reported and the selection is left out.
    ASSERT_TRUE(document.TakeSnapshot(View(1, {&stray}))); // stray is on layer 0
    EXPECT_EQ(ui.errors, std::vector<std::string>{messages::SaveUndoInformationFailed});
    layer(0).Reactants.front()->Left = 500;
    auto restored = document.Undo(View(1));
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->Selection.empty());
    EXPECT_EQ(restored->ActivePage, -1); // the editor keeps its current layer
    // Placing at x 100 stored Left 75, which undo restores from 500.
    EXPECT_EQ(layer(0).Reactants.front()->Left, 75);
}

TEST_F(UndoTest, PasteTwiceFromOneCopyAndNoPasteAfterTheProgramEnds) {
    TSymbol& x1 = Place(100, 100);
    ASSERT_TRUE(WriteClipboard(scheme, layer(), {&x1}, document.ClipboardPath(), ui));
    ASSERT_TRUE(document.ClipboardAvailable());
    // One copy is pasted twice, each time after a snapshot; every paste adds an apostrophe to the
    // copied name.
    for (int i = 0; i < 2; ++i) {
        document.TakeSnapshot(View());
        ASSERT_TRUE(
            ReadClipboard(scheme, layer(), document.ClipboardPath(), 300, 100 + 100 * i, 0, {ui}));
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"X1", "X1'", "X1''"}));
    // Removes the clipboard file, so no further paste is offered.
    document.DeleteTemporaryFiles();
    EXPECT_FALSE(document.ClipboardAvailable());
    EXPECT_TRUE(ui.errors.empty());
}

} // namespace
} // namespace kr::test
