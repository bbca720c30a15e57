// The "Symbol List" window: its tabs, editing and the checks of "Ok".
#include "PropertiesTestSupport.h"

#include "document/Libraries.h"
#include "platform/Folders.h"
#include "results/Workbook.h"
#include "ui/properties/SymbolListDialog.h"

#include <QAction>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace kr::test {
namespace {

// The standard symbol library under the source tree, read both for the palette order and for the
// "Sine Wave" template.
const std::filesystem::path kStandardSymbols =
    std::filesystem::path(KR_SOURCE_DIR) / "resources" / "StandardSymbols.krm";

// Reads the standard symbols into a temporary library only to get the palette's type order, which
// decides the dialog's tab order. EXPECT_TRUE is used because gtest's ASSERT macros can only
// appear in functions returning void.
std::vector<std::string> PaletteTypes() {
    RecordingInteraction ui;
    TLibraries libraries;
    EXPECT_TRUE(libraries.LoadStandardSymbols(kStandardSymbols, ui));
    return libraries.StandardPaletteTypes();
}

class SymbolListTest : public ::testing::Test {
protected:
    // Build must run after LoadExample, so the tabs and rows reflect the loaded scheme.
    void Open(const std::string& example) {
        LoadExample(scheme, example);
        dialog.Build();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    // Makes the tab current so its grid is on screen for mouse clicks, then returns that grid.
    QTableWidget& Grid(const char* caption) {
        int tab = dialog.TabOf(caption);
        EXPECT_GE(tab, 0) << caption;
        dialog.Tabs()->setCurrentIndex(tab);
        return *dialog.Grid(tab);
    }
    // Symbol names are in column 1, column 0 holding the layer name; returns -1 when no row has
    // the name.
    int RowOf(QTableWidget& grid, const QString& name) {
        for (int r = 0; r < grid.rowCount(); ++r)
            if (grid.item(r, 1)->text() == name) return r;
        return -1;
    }
    // Looks a column up by its header text; -1 when absent.
    int ColumnOf(QTableWidget& grid, const QString& header) {
        for (int c = 0; c < grid.columnCount(); ++c)
            if (grid.horizontalHeaderItem(c)->text() == header) return c;
        return -1;
    }
    // Double-clicks the cell at the named row and column, then retypes it and ends with Enter.
    void Type(QTableWidget& grid, const QString& name, const QString& header, const QString& text) {
        QLineEdit* editor = DoubleClickCell(grid, RowOf(grid, name), ColumnOf(grid, header));
        ASSERT_NE(editor, nullptr) << name.toStdString() << " " << header.toStdString();
        TypeAndEnter(*editor, text);
    }
    void ClickOk() {
        // The button is found by its object name and clicked, so "Ok" runs its checks as on a real
        // click.
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    }

    TReactionScheme scheme;
    RecordingInteraction ui;
    // PaletteTypes runs while the fixture is built, once per test, before the dialog is
    // constructed.
    TSymbolListDialog dialog{scheme, PaletteTypes(), ui};
};

TEST_F(SymbolListTest, TabsFollowThePaletteThenTheAlphabet) {
    Open("AlgebraicEvent.krm");
    QStringList captions;
    for (int i = 0; i < dialog.Tabs()->count(); ++i)
        captions << dialog.Tabs()->tabText(i);
    // Palette types come first, in palette order, and any remaining types follow alphabetically.
    EXPECT_EQ(captions, QStringList({"Reactant", "Mass Action", "Dose Event", "Sum Rule"}));
    EXPECT_EQ(dialog.windowTitle(), "Symbol List");

    QTableWidget& reactants = Grid("Reactant");
    QStringList headers;
    for (int c = 0; c < reactants.columnCount(); ++c)
        headers << reactants.horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"Layer Name", "Symbol Name", "Concentration", "Coefficient",
                                    "Reactant Type"}));
    // The reactant bound to the algebraic equation cannot be edited.
    int total = RowOf(reactants, "Total");
    ASSERT_GE(total, 0);
    // Column 2 is "Concentration", as the header check shows; the bound "Total" cannot be edited
    // there while "X" can.
    EXPECT_FALSE(reactants.item(total, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(reactants.item(RowOf(reactants, "X"), 2)->flags() & Qt::ItemIsEditable);
    // The layer name cell of the bound row begins with a space.
    EXPECT_EQ(reactants.item(total, 0)->text().left(1), " ");
    // Every column is wide enough for its values: "Sum Rule"'s equation is long.
    for (int tab = 0; tab < dialog.Tabs()->count(); ++tab) {
        QTableWidget& grid = *dialog.Grid(tab);
        for (int c = 0; c < grid.columnCount(); ++c)
            for (int r = 0; r < grid.rowCount(); ++r)
                if (QTableWidgetItem* item = grid.item(r, c)) {
                    // Each column must be at least as wide as the font width of every text in it;
                    // empty cells have no item and are skipped.
                    EXPECT_GE(grid.columnWidth(c),
                              grid.fontMetrics().horizontalAdvance(item->text()))
                        << dialog.Tabs()->tabText(tab).toStdString() << " " << c << " "
                        << item->text().toStdString();
                }
    }
}

TEST_F(SymbolListTest, OkAppliesEveryRowAndNamesMaySwap) {
    Open("EnzymeReaction.krm");
    // Taken before the edits so the checks can show that names and values followed the same
    // objects.
    TSymbol* e = FindSymbol(scheme, "E");
    TSymbol* s = FindSymbol(scheme, "S");
    QTableWidget& reactants = Grid("Reactant");
    // Row indices are taken before renaming, because RowOf searches by the current name text.
    const int rowE = RowOf(reactants, "E"), rowS = RowOf(reactants, "S");
    Type(reactants, "S", "Concentration", "4.5");
    Type(reactants, "S", "Coefficient", "2.50");
    // After this line two rows are named "S" until the next one renames the other to "E"; single
    // cells are accepted in between and only "Ok" checks the list as a whole, which is what lets
    // the names swap.
    TypeAndEnter(*DoubleClickCell(reactants, rowE, 1), "S");
    TypeAndEnter(*DoubleClickCell(reactants, rowS, 1), "E");
    EXPECT_TRUE(dialog.HasUnsavedEdits());
    ClickOk();
    // Prints the first message when one was reported.
    EXPECT_TRUE(ui.errors.empty()) << (ui.errors.empty() ? "" : ui.errors[0]);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.NamesChanged());
    EXPECT_EQ(e->SymbolName, "S");
    EXPECT_EQ(s->SymbolName, "E");
    EXPECT_EQ(s->parameter("Concentration")->Value, "4.5");
    EXPECT_EQ(s->parameter("Coefficient")->Value, "2.5");
}

TEST_F(SymbolListTest, EnterTabUpAndDownEndTheEditAndMoveTheCursor) {
    Open("EnzymeReaction.krm");
    QTableWidget& reactants = Grid("Reactant");
    const int concentration = ColumnOf(reactants, "Concentration");
    ASSERT_GE(reactants.rowCount(), 3);
    // Enter takes the text and goes one row down, without a new editor and without "Ok".
    TypeAndEnter(*DoubleClickCell(reactants, 0, concentration), "7");
    EXPECT_EQ(reactants.item(0, concentration)->text(), "7");
    EXPECT_EQ(reactants.currentRow(), 1);
    EXPECT_EQ(reactants.currentColumn(), concentration);
    EXPECT_EQ(OpenLineEditor(reactants), nullptr);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // Down and Up take the text and move the cursor; Tab moves one cell right.
    struct Case {
        Qt::Key Key;
        // Each case starts from row 1 in the Concentration column.
        int Row, Column; // where the cursor goes from row 1, column Concentration
    };
    const Case cases[] = {{Qt::Key_Down, 2, concentration},
                          {Qt::Key_Up, 0, concentration},
                          {Qt::Key_Tab, 1, concentration + 1}};
    for (const Case& c : cases) {
        // Names the key in any failure message of this iteration.
        SCOPED_TRACE(c.Key);
        QLineEdit* editor = DoubleClickCell(reactants, 1, concentration);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // Types Key % 100 so each key writes its own value: Key_Down is 16777237, giving "37";
        // Key_Up 16777235 gives "35"; Key_Tab 16777217 gives "17".
        QTest::keyClicks(editor, QString::number(c.Key % 100));
        QTest::keyClick(editor, c.Key);
        EXPECT_EQ(reactants.item(1, concentration)->text(), QString::number(c.Key % 100));
        EXPECT_EQ(reactants.currentRow(), c.Row);
        EXPECT_EQ(reactants.currentColumn(), c.Column);
        EXPECT_EQ(OpenLineEditor(reactants), nullptr);
    }
    // Outside an editor Enter moves down too, and leaves the window open.
    reactants.setCurrentCell(0, concentration);
    // Return goes to the grid itself here, not to an editor.
    QTest::keyClick(&reactants, Qt::Key_Return);
    EXPECT_EQ(reactants.currentRow(), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // The last row stays the last.
    const int last = reactants.rowCount() - 1;
    // Enter on the last row commits without moving past it.
    TypeAndEnter(*DoubleClickCell(reactants, last, concentration), "3");
    EXPECT_EQ(reactants.currentRow(), last);
    EXPECT_TRUE(dialog.HasUnsavedEdits());
}

TEST_F(SymbolListTest, RefusedCellsAndNamesKeepTheWindowOpen) {
    Open("EnzymeReaction.krm");
    const std::string before = FindSymbol(scheme, "E")->parameter("Concentration")->Value;
    QTableWidget& reactants = Grid("Reactant");
    // "8" is accepted in its cell, but the zero coefficient makes "Ok" refuse the whole list, so
    // "8" is never applied.
    Type(reactants, "E", "Concentration", "8");
    Type(reactants, "P", "Coefficient", "0");
    ClickOk();
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nAn incorrect data was found in Reactant symbols.\t");
    EXPECT_TRUE(dialog.isVisible());
    // The cursor is put on the refused cell: P's row in the Coefficient column.
    EXPECT_EQ(reactants.currentRow(), RowOf(reactants, "P"));
    EXPECT_EQ(reactants.currentColumn(), ColumnOf(reactants, "Coefficient"));
    EXPECT_EQ(FindSymbol(scheme, "E")->parameter("Concentration")->Value, before);

    // The same name on two tabs: the first tab holding it is shown.
    Type(reactants, "P", "Coefficient", "1");
    Type(reactants, "P", "Symbol Name", "Binding");
    // Switches away to "Mass Action", so the return to "Reactant" below is made by "Ok".
    Grid("Mass Action");
    ui.errors.clear();
    ClickOk();
    ASSERT_EQ(ui.errors.size(), 1u);
    // The message names the duplicate and both tab captions that hold it.
    EXPECT_EQ(ui.errors[0], "\r\nThe symbol name [Binding] overlaps.\t\r\nThe symbols which have "
                            "same name include [Reactant] and [Mass Action]\t");
    EXPECT_EQ(dialog.Tabs()->tabText(dialog.Tabs()->currentIndex()), "Reactant");
    // Nothing was applied, so "P" still exists under its old name.
    EXPECT_NE(FindSymbol(scheme, "P"), nullptr);

    // Cancel applies nothing and forgets the edits.
    QTest::mouseClick(dialog.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.HasUnsavedEdits());
    EXPECT_EQ(FindSymbol(scheme, "E")->parameter("Concentration")->Value, before);
}

TEST_F(SymbolListTest, TypingStartsEmptyAndCellsGoThroughTheListClipboard) {
    Open("EnzymeReaction.krm");
    QTableWidget& grid = Grid("Reactant");
    const int conc = ColumnOf(grid, "Concentration");
    const int e = RowOf(grid, "E"), s = RowOf(grid, "S"), p = RowOf(grid, "P");
    // Focus on the grid makes the key click reach it, and typing opens an editor that starts
    // empty, holding only "7".
    grid.setFocus();
    grid.setCurrentCell(e, conc);
    QTest::keyClicks(&grid, "7");
    QLineEdit* editor = ReopenedEditor(grid);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "7");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.item(e, conc)->text(), "7");
    EXPECT_TRUE(dialog.HasUnsavedEdits());

    // A copied single cell fills the whole selection, but never a name.
    grid.setCurrentCell(e, conc);
    // Copies the single current cell, holding "7".
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    grid.clearSelection();
    // The selection spans the name column and Concentration; the paste fills every selected value
    // cell but leaves the names.
    grid.setRangeSelected(QTableWidgetSelectionRange(s, 1, p, conc), true);
    const QString nameS = grid.item(s, 1)->text();
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.item(s, conc)->text(), "7");
    EXPECT_EQ(grid.item(p, conc)->text(), "7");
    EXPECT_EQ(grid.item(s, 1)->text(), nameS);

    // A block is pasted from its top left cell; cutting clears the copied block.
    grid.clearSelection();
    grid.setCurrentCell(s, conc);
    // The block is the two cells Concentration ("7") and the one to its right, set to "3"; Ctrl+X
    // copies both and clears them.
    grid.setRangeSelected(QTableWidgetSelectionRange(s, conc, s, conc + 1), true);
    grid.item(s, conc + 1)->setText("3");
    QTest::keyClick(&grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(grid.item(s, conc)->text(), "");
    EXPECT_EQ(grid.item(s, conc + 1)->text(), "");
    grid.clearSelection();
    grid.setCurrentCell(p, conc);
    // With one cell current the block is written from that cell: "7" into Concentration and "3"
    // next to it.
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.item(p, conc)->text(), "7");
    EXPECT_EQ(grid.item(p, conc + 1)->text(), "3");

    // Copying from the name column keeps the clipboard as it was.
    grid.clearSelection();
    grid.setCurrentCell(e, 1);
    // Ctrl+C on a name cell copies nothing, so the paste below writes the earlier block again.
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    grid.clearSelection();
    grid.setCurrentCell(e, conc);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.item(e, conc)->text(), "7");
    EXPECT_EQ(grid.item(e, conc + 1)->text(), "3");

    // Inside the editor the selected text is copied, and pasting puts the caret at the
    // start of the former selection.
    editor = DoubleClickCell(grid, s, conc + 1);
    ASSERT_NE(editor, nullptr);
    // Trace: "12.5" with "12" selected; Ctrl+X leaves ".5" with the caret at 0; with the caret
    // moved to 2, Ctrl+V inserts "12" to give ".512" and leaves the caret at 2.
    editor->setText("12.5");
    editor->setSelection(0, 2);
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), ".5");
    EXPECT_EQ(editor->cursorPosition(), 0);
    editor->setCursorPosition(2);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), ".512");
    EXPECT_EQ(editor->cursorPosition(), 2);
}

TEST_F(SymbolListTest, DraggingTheSelectionFillsCells) {
    Open("EnzymeReaction.krm");
    QTableWidget& grid = Grid("Reactant");
    ASSERT_GE(grid.rowCount(), 3);
    const int conc = ColumnOf(grid, "Concentration"), coef = ColumnOf(grid, "Coefficient");
    // Every cell gets its own value, row + 10 and row + 20, so copied values can be traced to
    // their source row.
    for (int r = 0; r < grid.rowCount(); ++r) {
        grid.item(r, conc)->setText(QString::number(r + 10));
        grid.item(r, coef)->setText(QString::number(r + 20));
    }
    // Dragging the handle of one cell two rows down copies it into the cells below.
    grid.setCurrentCell(0, conc);
    grid.setRangeSelected(QTableWidgetSelectionRange(0, conc, 0, conc), true);
    QRect cell = grid.visualRect(grid.model()->index(0, conc));
    // The fill handle is a child widget of the viewport found by its object name; it must cover
    // the bottom-right corner of the selected cell.
    auto* shown = grid.viewport()->findChild<QWidget*>("FillHandle");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->geometry().contains(cell.bottomRight()));
    QPoint handle = cell.bottomRight();
    QPoint target = grid.visualRect(grid.model()->index(2, conc)).center();
    // Builds mouse events with global positions and sends them directly to the viewport; the
    // release carries no held buttons.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &event);
    };
    send(QEvent::MouseButtonPress, handle, Qt::LeftButton);
    send(QEvent::MouseMove, target, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, target, Qt::NoButton);
    // Rows 1 and 2 take row 0's "10", while Coefficient keeps its own "21".
    EXPECT_EQ(grid.item(1, conc)->text(), "10");
    EXPECT_EQ(grid.item(2, conc)->text(), "10");
    EXPECT_EQ(grid.item(1, coef)->text(), "21");
    EXPECT_TRUE(dialog.HasUnsavedEdits());

    // Sideways and diagonal extents; the name column is never written.
    const QString name0 = grid.item(0, 1)->text();
    // Ranges read top, left, bottom, right: row 0's Coefficient ("20") is spread left to column 1,
    // so Concentration becomes "20" while the name keeps its text.
    dialog.FillCells(grid, {0, coef, 0, coef}, {0, 1, 0, coef});
    EXPECT_EQ(grid.item(0, 1)->text(), name0);
    EXPECT_EQ(grid.item(0, conc)->text(), "20");
    grid.item(1, conc)->setText("5");
    // Row 1's "5" is spread over rows 1 to 2 and across to Coefficient, so both Coefficient cells
    // become "5".
    dialog.FillCells(grid, {1, conc, 1, conc}, {1, conc, 2, coef});
    EXPECT_EQ(grid.item(1, coef)->text(), "5");
    EXPECT_EQ(grid.item(2, coef)->text(), "5");
    // Upwards: the top row of the old selection is copied.
    dialog.FillCells(grid, {2, coef, 2, coef}, {0, coef, 2, coef});
    EXPECT_EQ(grid.item(0, coef)->text(), "5");
}

TEST_F(SymbolListTest, SaveAsWritesOneSheetPerTab) {
    LoadExample(scheme, "EnzymeReaction.krm");
    {
        RecordingInteraction loadUi;
        TLibraries libraries;
        ASSERT_TRUE(libraries.LoadStandardSymbols(kStandardSymbols, loadUi));
        auto sine = libraries.MakeTemplate(libraries.StandardTemplate("Sine Wave"));
        scheme.CreateSymbol(*scheme.Layers[0], *sine, 300, 300);
    }
    dialog.Build();
    // The first menu's text has a space on each side.
    EXPECT_EQ(dialog.findChild<QMenuBar*>()->actions().first()->text(), " File ");
    EXPECT_EQ(dialog.SaveAsAction()->text(), "Save &As...");
    ASSERT_NE(dialog.StatusBar(), nullptr);
    // Makes the action send its status tip, which the dialog's status bar must show.
    dialog.SaveAsAction()->showStatusText(dialog.findChild<QMenuBar*>());
    EXPECT_EQ(dialog.StatusBar()->currentMessage(),
              "Save the symbol list as Microsoft Excel document with a new name");
    QTableWidget& grid = Grid("Reactant");
    const int conc = ColumnOf(grid, "Concentration");
    // "unknown" must be written as a text cell and "1.0" as a number.
    grid.item(0, conc)->setText("unknown");
    grid.item(1, conc)->setText("1.0");

    TPrivateFolder folder(std::filesystem::temp_directory_path(), "kr-symbollist-");
    const std::filesystem::path book = folder.path() / "List.xlsx";
    // Replaces the file dialog so none opens; it checks that the filter offers .xlsx and returns
    // the path in the private folder.
    dialog.ChooseFile = [&](QWidget*, const QString&, const QString& filter) {
        EXPECT_TRUE(filter.contains("(*.xlsx)"));
        return QString::fromStdString(book.string());
    };
    dialog.SaveAsAction()->trigger();
    ASSERT_TRUE(std::filesystem::exists(book));
    auto reader = ReadWorkbook(book);
    // One sheet per tab, with sheet indices equal to tab indices.
    ASSERT_EQ(reader->GetSheetCount(), dialog.Tabs()->count());
    EXPECT_EQ(reader->GetSheetName(0), "Reactant");
    reader->PutSheetNo(0);
    // Row 0 of the sheet holds the headers, so grid row 0 is sheet row 1, with the same column
    // numbers.
    EXPECT_EQ(reader->GetString(0, 1), "Symbol Name");
    EXPECT_EQ(reader->GetCell(1, conc).Type, TCell::Kind::Text);
    EXPECT_EQ(reader->GetCell(1, conc).Text, "unknown");
    EXPECT_EQ(reader->GetCell(2, conc).Type, TCell::Kind::Number);
    EXPECT_EQ(reader->GetCell(2, conc).Number, 1.0);

    // The signal sheet leaves out the "Signal Generator" column.
    const int signalSheet = dialog.TabOf("Sine Wave");
    ASSERT_GE(signalSheet, 0);
    reader->PutSheetNo(signalSheet);
    EXPECT_EQ(reader->GetSheetName(signalSheet), "Sine Wave");
    EXPECT_EQ(reader->GetString(0, 1), "Symbol Name");
    EXPECT_EQ(reader->GetCell(0, 2).Type, TCell::Kind::Empty);
    EXPECT_EQ(reader->GetCell(1, 2).Type, TCell::Kind::Empty);

    const std::filesystem::path text = folder.path() / "List.txt";
    // A ".txt" path is refused without an error message and without writing a file.
    EXPECT_FALSE(dialog.SaveWorkbook(text));
    EXPECT_FALSE(std::filesystem::exists(text));
    EXPECT_TRUE(ui.errors.empty());
    // A folder that does not exist: the error box, nothing written.
    EXPECT_FALSE(dialog.SaveWorkbook(folder.path() / "missing" / "List.xls"));
    // Exactly one message, the I/O error.
    EXPECT_EQ(ui.errors, std::vector<std::string>{"\r\nFile I/O error."});
}

TEST(SymbolListKeys, ColumnsFilterTypedKeys) {
    // FilterListKey returns the key to insert for a column, or '\0' to drop it: Concentration
    // turns 'e' into 'E' and drops 'u'; Frequency drops 'n'; Vmax turns 'N' into 'n'; Coefficient
    // drops '-'; Symbol Name drops '#' and keeps 'x'.
    EXPECT_EQ(FilterListKey("Concentration", 'e'), 'E');
    EXPECT_EQ(FilterListKey("Concentration", 'u'), '\0');
    EXPECT_EQ(FilterListKey("Frequency", 'n'), '\0');
    EXPECT_EQ(FilterListKey("Vmax", 'N'), 'n');
    EXPECT_EQ(FilterListKey("Coefficient", '-'), '\0');
    EXPECT_EQ(FilterListKey("Symbol Name", '#'), '\0');
    EXPECT_EQ(FilterListKey("Symbol Name", 'x'), 'x');
}

} // namespace
} // namespace kr::test
