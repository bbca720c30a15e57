// The property sheet and the global kinetic parameter panel driven as a user does.
#include "PropertiesTestSupport.h"

#include "document/Libraries.h"
#include "ui/properties/GlobalParameterPanel.h"
#include "ui/properties/PropertySheet.h"

#include <QPushButton>
#include <QSignalSpy>

namespace kr::test {
namespace {

class PropertySheetTest : public ::testing::Test {
protected:
    // Loads the example, shows the sheet at a fixed size and waits until it is exposed, so that
    // later clicks land on visible cells; only then does it look up the symbol and show it, so
    // every test starts with that symbol's rows in the grid.
    void Show(const std::string& example, const std::string& symbol) {
        LoadExample(scheme, example);
        sheet.resize(260, 300);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        target = FindSymbol(scheme, symbol);
        ASSERT_NE(target, nullptr);
        sheet.ShowSymbol(target);
    }
    QString Cell(const QString& title, int column = 1) {
        int row = sheet.RowOf(title);
        return row < 0 ? QString("<none>") : sheet.Grid()->item(row, column)->text();
    }
    // A missing row counts as not editable; otherwise only the Qt::ItemIsEditable flag of the
    // value cell in column 1 decides.
    bool Editable(const QString& title) {
        int row = sheet.RowOf(title);
        return row >= 0 && (sheet.Grid()->item(row, 1)->flags() & Qt::ItemIsEditable);
    }

    TReactionScheme scheme;
    // The sheet reports refused values here; tests clear and read ui.errors to check which message
    // a user would see.
    RecordingInteraction ui;
    // Declared after scheme and ui, so both are constructed before the sheet that is given them.
    TPropertySheet sheet{scheme, ui};
    // Set by Show; null until a symbol has been found.
    TSymbol* target = nullptr;
};

TEST_F(PropertySheetTest, ReactantRowsAndAnAcceptedValueReachTheSymbol) {
    Show("EnzymeReaction.krm", "S");
    QStringList titles;
    for (int r = 0; r < sheet.Grid()->rowCount(); ++r)
        titles << sheet.Grid()->item(r, 0)->text();
    EXPECT_EQ(titles,
              QStringList({"Symbol Name", "Concentration", "Coefficient", "Reactant Type"}));
    // The type label carries a leading space before the class name.
    EXPECT_EQ(sheet.findChild<QLabel*>("SymbolTypeLine")->text(), " Reactant");

    // The spy is created after Show, so only edits made below are counted.
    QSignalSpy changed(&sheet, &TPropertySheet::SchemeChanged);
    QLineEdit* editor = DoubleClickCell(*sheet.Grid(), sheet.RowOf("Concentration"), 1);
    ASSERT_NE(editor, nullptr);
    TypeAndEnter(*editor, "2.5e-3");
    // The typed "2.5e-3" is stored as "2.5E-3": the exponent letter comes out upper case, and a
    // single SchemeChanged follows the accepted value.
    EXPECT_EQ(target->parameter("Concentration")->Value, "2.5E-3");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(sheet.HasUnsavedEdits());
    EXPECT_TRUE(ui.errors.empty());

    // A coefficient is kept in its shortest form.
    editor = DoubleClickCell(*sheet.Grid(), sheet.RowOf("Coefficient"), 1);
    ASSERT_NE(editor, nullptr);
    // "2.50" is stored and shown as "2.5", with the trailing zero dropped.
    TypeAndEnter(*editor, "2.50");
    EXPECT_EQ(target->parameter("Coefficient")->Value, "2.5");
    EXPECT_EQ(Cell("Coefficient"), "2.5");
}

TEST_F(PropertySheetTest, RefusedValuesAreReportedPutBackAndEditedAgain) {
    Show("EnzymeReaction.krm", "S");
    const std::string before = target->parameter("Concentration")->Value;
    QSignalSpy changed(&sheet, &TPropertySheet::SchemeChanged);

    struct Case {
        const char* row;
        const char* typed;
        const char* message;
    };
    // A negative concentration, a dangling exponent, a zero coefficient, a name already held by
    // another symbol and an empty name must each be refused with exactly the message listed beside
    // it.
    const Case cases[] = {
        {"Concentration", "-1", "\r\nConcentration is an incorrect value.\t"},
        {"Concentration", "1E", "\r\nConcentration is an incorrect value.\t"},
        {"Coefficient", "0", "\r\nCoefficient is an incorrect value.\t"},
        {"Symbol Name", "E", "\r\nThe symbol name [E] has already used.\t"},
        {"Symbol Name", "", "\r\nSymbol Name is an incorrect value.\t"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the size check below sees only the message of this case.
        ui.errors.clear();
        int row = sheet.RowOf(c.row);
        // Text before the edit; the reopened editor must show and select exactly this.
        QString initial = Cell(c.row);
        QLineEdit* editor = DoubleClickCell(*sheet.Grid(), row, 1);
        ASSERT_NE(editor, nullptr) << c.row;
        TypeAndEnter(*editor, c.typed);
        ASSERT_EQ(ui.errors.size(), 1u) << c.typed;
        EXPECT_EQ(ui.errors[0], c.message);
        // The previous text is back, in an editor open on the same cell with it selected.
        QLineEdit* again = ReopenedEditor(*sheet.Grid());
        ASSERT_NE(again, nullptr) << c.typed;
        EXPECT_EQ(again->text(), initial);
        EXPECT_EQ(again->selectedText(), initial);
        EXPECT_EQ(sheet.Grid()->currentRow(), row);
        // Escape closes the reopened editor without committing, so the next case starts with no
        // editor open.
        QTest::keyClick(again, Qt::Key_Escape);
    }
    // After all five refusals the stored value and the name are unchanged and SchemeChanged has
    // never fired.
    EXPECT_EQ(target->parameter("Concentration")->Value, before);
    EXPECT_EQ(target->SymbolName, "S");
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PropertySheetTest, KeysAreFilteredByRowTitle) {
    Show("EnzymeReaction.krm", "S");
    QLineEdit* editor = DoubleClickCell(*sheet.Grid(), sheet.RowOf("Concentration"), 1);
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // Trace: "1" kept, "x" dropped, "." and "5" kept, "e" turned into "E", and every letter of
    // "unknown" dropped, giving "1.5E".
    QTest::keyClicks(editor, "1x.5eunknown");
    EXPECT_EQ(editor->text(), "1.5E");
    QTest::keyClick(editor, Qt::Key_Escape);

    editor = DoubleClickCell(*sheet.Grid(), sheet.RowOf("Coefficient"), 1);
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // The Coefficient row drops both the minus sign and the exponent letter, so "-2.5E1" leaves
    // "2.51".
    QTest::keyClicks(editor, "-2.5E1");
    EXPECT_EQ(editor->text(), "2.51");
    QTest::keyClick(editor, Qt::Key_Escape);

    // A mass-action rate constant takes the letters of "unknown" (in lower case).
    sheet.ShowSymbol(FindSymbol(scheme, "Binding"));
    // Row 1 of the "Binding" sheet is the row whose value lands in LocalParameters[0], as the last
    // check shows; "UNKNOWNz" is lower-cased and its "z" dropped.
    int row = 1;
    editor = DoubleClickCell(*sheet.Grid(), row, 1);
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClicks(editor, "UNKNOWNz");
    EXPECT_EQ(editor->text(), "unknown");
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets pending events run before the symbol is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(FindSymbol(scheme, "Binding")->LocalParameters[0].Value, "unknown");
}

TEST_F(PropertySheetTest, CommandGuardRefusesAPendingBadValue) {
    Show("EnzymeReaction.krm", "P");
    QLineEdit* editor = DoubleClickCell(*sheet.Grid(), sheet.RowOf("Concentration"), 1);
    ASSERT_NE(editor, nullptr);
    // The text is set without Enter, so the edit is still pending when CommitPendingEdit runs;
    // this is the path a command takes before it works on the scheme.
    editor->setText("-3");
    EXPECT_FALSE(sheet.CommitPendingEdit());
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nConcentration is an incorrect value.\t");
    // The reopened editor selects the stored value, which is still the one from before "-3".
    ASSERT_NE(ReopenedEditor(*sheet.Grid()), nullptr);
    EXPECT_EQ(OpenLineEditor(*sheet.Grid())->selectedText(),
              QString::fromStdString(target->parameter("Concentration")->Value));

    // A valid value in the same open editor is committed by the guard, which then closes the
    // editor.
    OpenLineEditor(*sheet.Grid())->setText("7");
    EXPECT_TRUE(sheet.CommitPendingEdit());
    EXPECT_EQ(target->parameter("Concentration")->Value, "7");
    EXPECT_EQ(OpenLineEditor(*sheet.Grid()), nullptr);
    EXPECT_TRUE(sheet.CommitPendingEdit()); // nothing pending
}

TEST_F(PropertySheetTest, RenameAndDropDownChoice) {
    Show("EnzymeReaction.krm", "P");
    QSignalSpy changed(&sheet, &TPropertySheet::SchemeChanged);
    // Row 0 holds "Symbol Name", as the title order in the first test shows.
    QLineEdit* editor = DoubleClickCell(*sheet.Grid(), 0, 1);
    ASSERT_NE(editor, nullptr);
    TypeAndEnter(*editor, "Product");
    EXPECT_EQ(target->SymbolName, "Product");
    // Looking up the new name returns the same object, so the rename changes the symbol rather
    // than adding one.
    EXPECT_EQ(FindSymbol(scheme, "Product"), target);

    int row = sheet.RowOf("Reactant Type");
    // A choice row opens a QComboBox in the viewport instead of a line editor, so the returned
    // pointer is not used.
    DoubleClickCell(*sheet.Grid(), row, 1);
    auto* list = sheet.Grid()->viewport()->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
    list->setCurrentIndex(list->findText("Pool"));
    // QComboBox emits activated only on user interaction, not on setCurrentIndex, so it is emitted
    // here to make the sheet take the choice.
    emit list->activated(list->currentIndex());
    QCoreApplication::processEvents();
    EXPECT_EQ(static_cast<TReactant*>(target)->ReactantType, "Pool");
    EXPECT_EQ(Cell("Reactant Type"), "Pool");
    // Two notifications: one for the rename, one for the reactant type.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(PropertySheetTest, ShortcutRowsFollowTheTargetAndAreReadOnly) {
    Show("TwoLayerCompartment.krm", "A");
    TShortcut* shortcut = nullptr;
    // FindSymbol skips shortcuts, so the layers are scanned directly; the last shortcut found is
    // the one shown.
    for (const auto& layer : scheme.Layers)
        for (const auto& r : layer->Reactants)
            if (r->symbolClass() == SymbolClass::Shortcut)
                shortcut = static_cast<TShortcut*>(r.get());
    ASSERT_NE(shortcut, nullptr);
    sheet.ShowSymbol(shortcut);
    EXPECT_EQ(sheet.findChild<QLabel*>("SymbolTypeLine")->text(), " Shortcut");
    EXPECT_FALSE(Editable("Symbol Name"));
    EXPECT_FALSE(Editable("Concentration"));
    EXPECT_FALSE(Editable("Reactant Type"));
    EXPECT_FALSE(Editable("Compartment"));
    EXPECT_TRUE(Editable("Coefficient"));
    // Because FindSymbol skips shortcuts, the shortcut's own name yields the reactant of that
    // name, whose concentration and compartment the read-only rows must mirror.
    auto* target = static_cast<TReactant*>(FindSymbol(scheme, shortcut->SymbolName));
    EXPECT_EQ(Cell("Concentration").toStdString(), CurrentValue(*target));
    EXPECT_EQ(Cell("Compartment").toStdString(), target->Compartment);
    // Typing into a read-only row opens nothing.
    int row = sheet.RowOf("Concentration");
    // On an editable cell typing "5" into the grid would start an editor; on this row none must
    // appear.
    sheet.Grid()->setCurrentCell(row, 1);
    QTest::keyClicks(sheet.Grid(), "5");
    EXPECT_EQ(OpenLineEditor(*sheet.Grid()), nullptr);
}

TEST_F(PropertySheetTest, BoundReactantCannotChangeItsValue) {
    Show("AlgebraicEvent.krm", "Total");
    auto* total = static_cast<TReactant*>(target);
    // Precondition: the example binds "Total", otherwise the checks below say nothing about bound
    // reactants.
    ASSERT_TRUE(total->Bound);
    EXPECT_TRUE(Editable("Symbol Name"));
    EXPECT_FALSE(Editable("Concentration"));
    EXPECT_FALSE(Editable("Coefficient"));
    EXPECT_FALSE(Editable("Reactant Type"));
}

TEST_F(PropertySheetTest, TabEndsTheEditAndGoesOneRowDown) {
    Show("EnzymeReaction.krm", "S");
    QTableWidget& grid = *sheet.Grid();
    QLineEdit* editor = DoubleClickCell(grid, sheet.RowOf("Concentration"), 1);
    ASSERT_NE(editor, nullptr);
    editor->setText("3");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(target->parameter("Concentration")->Value, "3");
    EXPECT_EQ(grid.currentRow(), sheet.RowOf("Coefficient"));
    EXPECT_EQ(OpenLineEditor(grid), nullptr);
    // Outside the editor as well.
    QTest::keyClick(&grid, Qt::Key_Tab);
    EXPECT_EQ(grid.currentRow(), sheet.RowOf("Reactant Type"));

    // A refused value keeps the cursor in its row.
    editor = DoubleClickCell(grid, sheet.RowOf("Coefficient"), 1);
    ASSERT_NE(editor, nullptr);
    editor->setText("0");
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nCoefficient is an incorrect value.\t");
    EXPECT_EQ(grid.currentRow(), sheet.RowOf("Coefficient"));
    EXPECT_NE(ReopenedEditor(grid), nullptr);
}

TEST_F(PropertySheetTest, SignalGeneratorButtonReactsToTheFirstClick) {
    // Show is not used because the symbol is created from a template rather than read from the
    // example.
    LoadExample(scheme, "EnzymeReaction.krm");
    RecordingInteraction loadUi;
    TLibraries libraries;
    ASSERT_TRUE(libraries.LoadStandardSymbols(
        std::filesystem::path(KR_SOURCE_DIR) / "resources" / "StandardSymbols.krm", loadUi));
    std::unique_ptr<TSymbol> sine = libraries.MakeTemplate(libraries.StandardTemplate("Sine Wave"));
    // Placed in the first layer at 300,300; the returned reference, not the template, is what the
    // sheet shows.
    TSymbol& signal = scheme.CreateSymbol(*scheme.Layers[0], *sine, 300, 300);
    sheet.resize(260, 300);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.ShowSymbol(&signal);
    QTableWidget& grid = *sheet.Grid();
    // The sheet must have a "Signal Generator" row for a signal made from the "Sine Wave"
    // template.
    const int row = sheet.RowOf("Signal Generator");
    ASSERT_GE(row, 0);
    // The signal's parameters are hidden.
    EXPECT_TRUE(grid.isRowHidden(1));
    QSignalSpy opened(&sheet, &TPropertySheet::OpenSignalGenerator);
    // The button is a child widget of the grid found by its object name.
    auto* open = grid.findChild<QPushButton*>("OpenSignalGenerator");
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened.count(), 1);
    // The click also moves the current row to the button's row.
    EXPECT_EQ(grid.currentRow(), row);
}

TEST_F(PropertySheetTest, EmptySheetWithoutSymbol) {
    Show("EnzymeReaction.krm", "S");
    // A null symbol leaves one "Symbol Name" row that cannot be edited, and the guard returns true
    // because no edit is pending.
    sheet.ShowSymbol(nullptr);
    EXPECT_EQ(sheet.Grid()->rowCount(), 1);
    EXPECT_EQ(sheet.Grid()->item(0, 0)->text(), "Symbol Name");
    EXPECT_FALSE(Editable("Symbol Name"));
    EXPECT_TRUE(sheet.CommitPendingEdit());
}

class GlobalParameterPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadExample(scheme, "AlgebraicEvent.krm");
        // Refresh fills the grid from the scheme; it must follow LoadExample because the panel was
        // constructed while the scheme was still empty.
        panel.Refresh();
        panel.resize(220, 600);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    TReactionScheme scheme;
    RecordingInteraction ui;
    // Declared after scheme and ui, so the panel is given members that are already constructed.
    TGlobalParameterPanel panel{scheme, ui};
};

TEST_F(GlobalParameterPanelTest, UnusedRowsAreReadOnlyAndUsedOnesAreStoredOnCommit) {
    QTableWidget& grid = *panel.Grid();
    // One row per letter, "GA" through "GZ", 26 in all.
    ASSERT_EQ(grid.rowCount(), 26);
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(grid.item(0, 0)->text(), "GA");
    EXPECT_EQ(grid.item(25, 0)->text(), "GZ");
    ASSERT_TRUE(scheme.GlobalUsed[0]);
    ASSERT_FALSE(scheme.GlobalUsed[2]);
    // Row 2 is not used by the example: it shows "1.0" and cannot be edited, while the used row 0
    // can.
    EXPECT_EQ(grid.item(2, 1)->text(), "1.0");
    EXPECT_FALSE(grid.item(2, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.item(0, 1)->flags() & Qt::ItemIsEditable);

    QSignalSpy changed(&panel, &TGlobalParameterPanel::SchemeChanged);
    QLineEdit* editor = DoubleClickCell(grid, 0, 1);
    ASSERT_NE(editor, nullptr);
    TypeAndEnter(*editor, "3.5");
    // Checked when the editor ends, stored when the panel is left or a command runs.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(panel.CommitPendingEdit());
    EXPECT_EQ(scheme.GlobalParameters[0].Value, "3.5");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(panel.HasUnsavedEdits());

    editor = DoubleClickCell(grid, 0, 1);
    ASSERT_NE(editor, nullptr);
    // "-2" is set without Enter, so the refusal comes from the guard: one message naming "GA", the
    // stored "3.5" kept and an editor reopened on it.
    editor->setText("-2");
    EXPECT_FALSE(panel.CommitPendingEdit());
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nGA is an incorrect value.\t");
    EXPECT_EQ(scheme.GlobalParameters[0].Value, "3.5");
    ASSERT_NE(ReopenedEditor(grid), nullptr);
    EXPECT_EQ(OpenLineEditor(grid)->text(), "3.5");
}

TEST_F(GlobalParameterPanelTest, APanelLeftWithoutEditsNeverWritesIntoAnotherScheme) {
    QLineEdit* editor = DoubleClickCell(*panel.Grid(), 0, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    // Another document is read; the panel has not been refreshed yet.
    scheme.GlobalParameters[0].Value = "9";
    // The grid still holds the value shown by SetUp; since nothing was edited, storing must leave
    // the "9" already in the scheme.
    panel.StoreValues();
    EXPECT_EQ(scheme.GlobalParameters[0].Value, "9");
}

} // namespace
} // namespace kr::test
