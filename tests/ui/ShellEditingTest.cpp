// The main window driven as a user would: placing, connecting, moving, copying, undoing,
// renaming, saving and reopening.
#include "ShellTestSupport.h"

#include "document/UndoBuffer.h"
#include "platform/FileIO.h"

#include <QTabWidget>

namespace kr {
namespace {

using testing_support::ShellFixture;

// Reactant connect button, and the substrate slot 0 and product buttons of a step.
const TButtonRole ConnectButton{true, ConnectionRole::Substrate, 0};
const TButtonRole SubstrateButton{false, ConnectionRole::Substrate, 0};
const TButtonRole ProductButton{false, ConnectionRole::Product, 0};

class ShellEditingTest : public ShellFixture {};

TEST_F(ShellEditingTest, StartsWithOneLayerFilledPalettesAndNothingToSaveOrUndo) {
    Start();
    EXPECT_EQ(form->windowTitle(), "WinKINO-RAX");
    ASSERT_EQ(form->LayerCount(), 1);
    EXPECT_EQ(form->LayerCaption(0), "Layer 1");
    EXPECT_GE(form->Palette(0)->IndexOf("Mass Action"), 0);
    EXPECT_GE(form->Palette(0)->IndexOf("Michaelis-Menten"), 0);
    // Shortcuts are not placed from the palette; they come from CreateShortcutAction.
    EXPECT_LT(form->Palette(0)->IndexOf("Shortcut"), 0);
    EXPECT_FALSE(Enabled("SaveAction"));
    EXPECT_FALSE(Enabled("SaveAsAction"));
    EXPECT_FALSE(Enabled("UndoAction"));
    EXPECT_FALSE(Enabled("PasteAction"));
    EXPECT_FALSE(Enabled("TimeCourseCalculationAction"));
    // Copy and Cut have pictures of their own, not those of other commands.
    auto image = [this](const char* action) {
        return form->Action(action)->icon().pixmap(20, 20).toImage();
    };
    for (const char* other : {"NumericalTimeCourseDataAction", "DeleteAction", "PasteAction"}) {
        EXPECT_NE(image("CopyAction"), image(other)) << other;
        EXPECT_NE(image("CutAction"), image(other)) << other;
    }
}

TEST_F(ShellEditingTest, DrawConnectMoveCopyPasteUndoRenameSaveAndReopen) {
    Start();
    Place(0, "Reactant", {100, 100});
    EXPECT_TRUE(form->Palette(0)->selectedItems().isEmpty()); // no entry stays highlighted
    Place(0, "Reactant", {400, 100});
    Place(0, "Mass Action", {250, 250});
    ASSERT_EQ(Layer().Reactants.size(), 2u);
    ASSERT_EQ(Layer().Reactions.size(), 1u);
    TReactant& x1 = *Layer().Reactants[0];
    TReactant& x2 = *Layer().Reactants[1];
    auto& step = static_cast<TMassAction&>(*Layer().Reactions[0]);
    EXPECT_EQ(x1.SymbolName, "X1");
    EXPECT_EQ(x2.SymbolName, "X2");
    // The click point becomes the centre of a 50-pixel symbol: 100 − 25 = 75.
    EXPECT_EQ(x1.Left, 75);
    EXPECT_TRUE(form->Modified());
    // One undo snapshot for each of the three placements.
    EXPECT_EQ(form->UndoBuffer().Count(), 3);

    // X1 -> substrate of the step; product of the step -> X2.
    ClickButton(x1, ConnectButton);
    EXPECT_TRUE(Area().ConnectionPending());
    // A click on the background does not cancel a pending connection; only a step's button
    // completes it.
    QTest::mouseClick(View(), Qt::LeftButton, {}, {600, 500}); // the background keeps it
    EXPECT_TRUE(Area().ConnectionPending());
    ClickButton(step, SubstrateButton);
    EXPECT_FALSE(Area().ConnectionPending());
    // Product connections start from the step and end on the reactant.
    ClickButton(step, ProductButton);
    ClickButton(x2, ConnectButton);
    ASSERT_EQ(step.Substrates, std::vector<TReactant*>{&x1});
    ASSERT_EQ(step.Products, std::vector<TReactant*>{&x2});
    EXPECT_TRUE(Enabled("TimeCourseCalculationAction"));

    // Move X2 with the mouse, then undo and redo the move.
    Area().Select(&x2);
    // The drag of 40,30 moves X2 from 375,75 to 415,105.
    Drag(FaceOf(x2), {40, 30});
    EXPECT_EQ(Layer().Reactants[1]->Left, 415);
    EXPECT_EQ(Layer().Reactants[1]->Top, 105);
    Trigger("UndoAction");
    EXPECT_EQ(Layer().Reactants[1]->Left, 375);
    EXPECT_EQ(Layer().Reactants[1]->Top, 75);
    EXPECT_TRUE(Enabled("RedoAction"));
    Trigger("RedoAction");
    EXPECT_EQ(Layer().Reactants[1]->Left, 415);
    // Undo brought back the whole drawing: the connections stand.
    auto& stepAgain = static_cast<TMassAction&>(*Layer().Reactions[0]);
    ASSERT_EQ(stepAgain.Substrates.size(), 1u);
    EXPECT_EQ(stepAgain.Substrates[0]->SymbolName, "X1");

    // Copy everything and paste it twice.
    ASSERT_GE(View()->width(), 500);
    Trigger("SelectAllAction");
    EXPECT_EQ(Area().MultipleSelection().size(), 3u);
    Trigger("CopyAction");
    ASSERT_TRUE(Enabled("PasteAction"));
    // Each paste adds two reactants and one step: 2 + 2·2 = 6 reactants and 1 + 2 = 3 steps.
    for (QPoint at : {QPoint(200, 450), QPoint(600, 450)}) {
        Trigger("PasteAction");
        QTest::mouseClick(View(), Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(Layer().Reactants.size(), 6u);
    EXPECT_EQ(Layer().Reactions.size(), 3u);
    // The pasted steps keep their connections among the pasted symbols.
    for (const auto& reaction : Layer().Reactions)
        EXPECT_EQ(static_cast<TMassAction&>(*reaction).Substrates.size(), 1u);

    // Rename the layer; a blank name is refused and the dialog asked again.
    const QString tooLong(31, 'x');
    // Three answers are queued. The blank name is refused, the 31-character name is refused
    // against the 30-character limit, and "Main" is accepted; the last error shown is the length
    // message.
    dialogs.layerNames = {"", tooLong, "Main"};
    form->RenameLayer(0);
    EXPECT_EQ(form->LayerCaption(0), "Main");
    EXPECT_EQ(ui.errors.back(), "\r\nThe layer name is up to 30 characters.\t");
    // Asked again, the dialog shows what was typed.
    EXPECT_EQ(dialogs.layerNamesShown, QStringList({"Layer 1", "", tooLong}));
    EXPECT_FALSE(Enabled("UndoAction")); // layer changes clear the history

    // Save (asks for a name), then reopen in a new program start and compare.
    const QString file = QString::fromStdString((temp.path() / "scheme.krm").string());
    dialogs.saveFiles = {file};
    Trigger("SaveAction");
    EXPECT_EQ(form->windowTitle(), "WinKINO-RAX - scheme.krm");
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(Enabled("SaveAction"));
    const std::string saved = ReadWholeFile(file.toStdString());

    // A new start stands for a new program run. Save As of the reopened scheme must give the same
    // bytes.
    Start();
    dialogs.openFiles = {file};
    Trigger("OpenAction");
    EXPECT_EQ(form->windowTitle(), "WinKINO-RAX - scheme.krm");
    ASSERT_EQ(form->LayerCount(), 1);
    EXPECT_EQ(form->LayerCaption(0), "Main");
    EXPECT_EQ(Layer().Reactants.size(), 6u);
    EXPECT_EQ(Layer().Reactions.size(), 3u);
    const QString again = QString::fromStdString((temp.path() / "again.krm").string());
    dialogs.saveFiles = {again};
    Trigger("SaveAsAction");
    EXPECT_EQ(ReadWholeFile(again.toStdString()), saved);
}

TEST_F(ShellEditingTest, PlacingTwelveAtOnceMakesRowsOfTenAndEachUndoesAlone) {
    Start();
    // Answers the count dialog that a Shift placement opens.
    dialogs.symbolCount = 12;
    Place(0, "Reactant", {60, 60}, Qt::ShiftModifier);
    ASSERT_EQ(Layer().Reactants.size(), 12u);
    // The first symbol lies at 60 − 25 = 35, and symbols are 100 pixels apart. The tenth is at 35
    // + 900; the eleventh starts a new row at Left 35 and Top 35 + 100.
    EXPECT_EQ(Layer().Reactants[9]->Left, 35 + 900);
    EXPECT_EQ(Layer().Reactants[10]->Left, 35);
    EXPECT_EQ(Layer().Reactants[10]->Top, 135);
    Trigger("UndoAction");
    EXPECT_EQ(Layer().Reactants.size(), 11u);
}

TEST_F(ShellEditingTest, SnappedDragLandsOnTheGridAndKeyMovesUndoAsOne) {
    options->GridSnap = true;
    options->GridSpacing = 10;
    Start();
    Place(0, "Reactant", {100, 100});
    TReactant* x = Layer().Reactants[0].get();
    // Moved off the grid to 13,27. The 4,4 drag gives 17,31, which lands on 20,30.
    x->Left = 13;
    x->Top = 27;
    Area().Select(x);
    Drag(FaceOf(*x), {4, 4});
    EXPECT_EQ(Layer().Reactants[0]->Left, 20);
    EXPECT_EQ(Layer().Reactants[0]->Top, 30);

    options->GridSnap = false;
    // Snapping is switched off in both the options and the area, so the key moves are not rounded.
    Area().SetGridOptions({false, false, 10});
    Area().Select(Layer().Reactants[0].get());
    const int snapshots = form->UndoBuffer().Count();
    // Ten presses of the held key move the reactant one pixel each, 20 → 30. The single release
    // closes them into one undo snapshot.
    for (int i = 0; i < 10; ++i)
        QTest::sendKeyEvent(QTest::KeyAction::Press, &Area(), Qt::Key_Right, QString(), {});
    QTest::sendKeyEvent(QTest::KeyAction::Release, &Area(), Qt::Key_Right, QString(), {});
    EXPECT_EQ(Layer().Reactants[0]->Left, 30);
    EXPECT_EQ(form->UndoBuffer().Count(), snapshots + 1);
    Trigger("UndoAction");
    EXPECT_EQ(Layer().Reactants[0]->Left, 20);
}

TEST_F(ShellEditingTest, ShiftClickSelectionAndHorizontalSpaceEqually) {
    Start();
    for (int i = 0; i < 3; ++i)
        Place(0, "Reactant", {100 + 150 * i, 100});
    // Equal spacing of 0, 70 and 300 puts the middle symbol at the midpoint, 150.
    const int lefts[] = {0, 70, 300};
    for (int i = 0; i < 3; ++i) {
        Layer().Reactants[i]->Left = lefts[i];
        Layer().Reactants[i]->Top = 100;
    }
    QTest::mouseClick(View(), Qt::LeftButton, {}, FaceOf(*Layer().Reactants[0]));
    for (int i = 1; i < 3; ++i)
        QTest::mouseClick(View(), Qt::LeftButton, Qt::ShiftModifier, FaceOf(*Layer().Reactants[i]));
    ASSERT_EQ(Area().MultipleSelection().size(), 3u);
    Trigger("HorizontalSpaceEquallyAction");
    EXPECT_EQ(Layer().Reactants[1]->Left, 150);

    // Shift-clicking a member of a selection of two leaves the other one selected.
    QTest::mouseClick(View(), Qt::LeftButton, Qt::ShiftModifier, FaceOf(*Layer().Reactants[2]));
    QTest::mouseClick(View(), Qt::LeftButton, Qt::ShiftModifier, FaceOf(*Layer().Reactants[1]));
    EXPECT_TRUE(Area().MultipleSelection().empty());
    EXPECT_EQ(Area().SelectedSymbol(), Layer().Reactants[0].get());
}

TEST_F(ShellEditingTest, LayersAreCreatedRefusedAndDeleted) {
    Start();
    Trigger("CreateNewLayerAction");
    ASSERT_EQ(form->LayerCount(), 2);
    EXPECT_EQ(form->LayerCaption(1), "Layer 2");
    // "Layer 1" is taken, so the rename is refused. With no further name queued, the rename is
    // given up.
    dialogs.layerNames = {"Layer 1"};
    form->RenameLayer(1);
    EXPECT_EQ(ui.errors.back(), "\r\nLayer 1 has already existed.\t");
    EXPECT_EQ(form->LayerCaption(1), "Layer 2");
    // Asked again with the name typed, to be corrected (here: given up).
    EXPECT_EQ(dialogs.layerNamesShown, QStringList({"Layer 2", "Layer 1"}));
    // The first call deletes "Layer 1" and the second deletes "Layer 2", which has moved to index
    // 0. Removing the last layer leaves one new layer numbered on as "Layer 3".
    form->DeleteLayer(0);
    form->DeleteLayer(0);
    ASSERT_EQ(form->LayerCount(), 1);
    EXPECT_EQ(ui.questions.back(), "\r\nAre you sure delete the layer named [Layer 2] ?\t");
    EXPECT_EQ(form->LayerCaption(0), "Layer 3");
}

TEST_F(ShellEditingTest, ShortcutsAreCreatedFoundAndHighlightedOnTheirTabs) {
    Start();
    Place(0, "Reactant", {100, 100});
    Area().Select(Layer().Reactants[0].get());
    Trigger("CreateShortcutAction");
    // The click drops the shortcut, which carries its target's name.
    QTest::mouseClick(View(), Qt::LeftButton, {}, {300, 100});
    ASSERT_EQ(Layer().Reactants.size(), 2u);
    EXPECT_EQ(Layer().Reactants[1]->symbolClass(), SymbolClass::Shortcut);
    EXPECT_EQ(Layer().Reactants[1]->SymbolName, "X1");

    Area().Select(Layer().Reactants[0].get());
    Trigger("FindShortcutAction");
    // The count is reported and the tab caption shows it until the next click on the background.
    EXPECT_EQ(ui.informations.back(), "\r\nThe number of shortcut symbols is 1 !!\t");
    EXPECT_EQ(form->LayerCaption(0), "Layer 1 (1)");
    QTest::mouseClick(View(), Qt::LeftButton, {}, {600, 500});
    EXPECT_EQ(form->LayerCaption(0), "Layer 1");

    Area().Select(Layer().Reactants[1].get());
    // Finding the target selects the reactant the shortcut stands for.
    Trigger("FindTargetReactantAction");
    EXPECT_EQ(Area().SelectedSymbol(), Layer().Reactants[0].get());
}

} // namespace
} // namespace kr
