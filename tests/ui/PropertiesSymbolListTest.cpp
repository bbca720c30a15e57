// The "Symbol List" window: its tabs, editing and the checks of "Ok".
#include "PropertiesTestSupport.h"

#include "document/Libraries.h"
#include "ui/properties/SymbolListDialog.h"

#include <QPushButton>
#include <QTabWidget>

namespace kr::test {
namespace {

const std::filesystem::path kStandardSymbols =
    std::filesystem::path(KR_SOURCE_DIR) / "resources" / "StandardSymbols.krm";

std::vector<std::string> PaletteTypes() {
    RecordingInteraction ui;
    TLibraries libraries;
    EXPECT_TRUE(libraries.LoadStandardSymbols(kStandardSymbols, ui));
    return libraries.StandardPaletteTypes();
}

class SymbolListTest : public ::testing::Test {
protected:
    void Open(const std::string& example) {
        LoadExample(scheme, example);
        dialog.Build();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    QTableWidget& Grid(const char* caption) {
        int tab = dialog.TabOf(caption);
        EXPECT_GE(tab, 0) << caption;
        dialog.Tabs()->setCurrentIndex(tab);
        return *dialog.Grid(tab);
    }
    int RowOf(QTableWidget& grid, const QString& name) {
        for (int r = 0; r < grid.rowCount(); ++r)
            if (grid.item(r, 1)->text() == name) return r;
        return -1;
    }
    int ColumnOf(QTableWidget& grid, const QString& header) {
        for (int c = 0; c < grid.columnCount(); ++c)
            if (grid.horizontalHeaderItem(c)->text() == header) return c;
        return -1;
    }
    void Type(QTableWidget& grid, const QString& name, const QString& header, const QString& text) {
        QLineEdit* editor = DoubleClickCell(grid, RowOf(grid, name), ColumnOf(grid, header));
        ASSERT_NE(editor, nullptr) << name.toStdString() << " " << header.toStdString();
        TypeAndEnter(*editor, text);
    }
    void ClickOk() {
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    }

    TReactionScheme scheme;
    RecordingInteraction ui;
    TSymbolListDialog dialog{scheme, PaletteTypes(), ui};
};

TEST_F(SymbolListTest, TabsFollowThePaletteThenTheAlphabet) {
    Open("AlgebraicEvent.krm");
    QStringList captions;
    for (int i = 0; i < dialog.Tabs()->count(); ++i)
        captions << dialog.Tabs()->tabText(i);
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
    EXPECT_FALSE(reactants.item(total, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(reactants.item(RowOf(reactants, "X"), 2)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(reactants.item(total, 0)->text().left(1), " ");
}

TEST_F(SymbolListTest, OkAppliesEveryRowAndNamesMaySwap) {
    Open("EnzymeReaction.krm");
    TSymbol* e = FindSymbol(scheme, "E");
    TSymbol* s = FindSymbol(scheme, "S");
    QTableWidget& reactants = Grid("Reactant");
    const int rowE = RowOf(reactants, "E"), rowS = RowOf(reactants, "S");
    Type(reactants, "S", "Concentration", "4.5");
    Type(reactants, "S", "Coefficient", "2.50");
    TypeAndEnter(*DoubleClickCell(reactants, rowE, 1), "S");
    TypeAndEnter(*DoubleClickCell(reactants, rowS, 1), "E");
    EXPECT_TRUE(dialog.HasUnsavedEdits());
    ClickOk();
    EXPECT_TRUE(ui.errors.empty()) << (ui.errors.empty() ? "" : ui.errors[0]);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.NamesChanged());
    EXPECT_EQ(e->SymbolName, "S");
    EXPECT_EQ(s->SymbolName, "E");
    EXPECT_EQ(s->parameter("Concentration")->Value, "4.5");
    EXPECT_EQ(s->parameter("Coefficient")->Value, "2.5");
}

TEST_F(SymbolListTest, RefusedCellsAndNamesKeepTheWindowOpen) {
    Open("EnzymeReaction.krm");
    const std::string before = FindSymbol(scheme, "E")->parameter("Concentration")->Value;
    QTableWidget& reactants = Grid("Reactant");
    Type(reactants, "E", "Concentration", "8");
    Type(reactants, "P", "Coefficient", "0");
    ClickOk();
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nAn incorrect data was found in Reactant symbols.\t");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(reactants.currentRow(), RowOf(reactants, "P"));
    EXPECT_EQ(reactants.currentColumn(), ColumnOf(reactants, "Coefficient"));
    EXPECT_EQ(FindSymbol(scheme, "E")->parameter("Concentration")->Value, before);

    // The same name on two tabs: the first tab holding it is shown.
    Type(reactants, "P", "Coefficient", "1");
    Type(reactants, "P", "Symbol Name", "Binding");
    Grid("Mass Action");
    ui.errors.clear();
    ClickOk();
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nThe symbol name [Binding] overlaps.\t\r\nThe symbols which have "
                            "same name include [Reactant] and [Mass Action]\t");
    EXPECT_EQ(dialog.Tabs()->tabText(dialog.Tabs()->currentIndex()), "Reactant");
    EXPECT_NE(FindSymbol(scheme, "P"), nullptr);

    // Cancel applies nothing and forgets the edits.
    QTest::mouseClick(dialog.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.HasUnsavedEdits());
    EXPECT_EQ(FindSymbol(scheme, "E")->parameter("Concentration")->Value, before);
}

TEST(SymbolListKeys, ColumnsFilterTypedKeys) {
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
