// The "Time Course Data" sheets: filling cells by dragging a selection edge, and files
// dropped on the sheet tabs.
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/analyses/ExperimentDataForm.h"

#include <QApplication>
#include <QMimeData>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kr {
namespace {

class AnalysesSheetsTest : public ::testing::Test {
protected:
    AnalysesSheetsTest() : temp(std::filesystem::temp_directory_path(), "sheets-ui-") {
        form.SetColumns({"Time", "S", "P"});
        form.resize(700, 500);
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
    }

    // Drags the selection of `grid` from a point of its border to the middle of a cell.
    static void DragEdge(TNumberGrid* grid, QPoint from, int row, int column) {
        QWidget* view = grid->viewport();
        const QPoint to = grid->visualRect(grid->model()->index(row, column)).center();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }

    static QRect Box(TNumberGrid* grid, int top, int left, int bottom, int right) {
        return grid->visualRect(grid->model()->index(top, left))
            .united(grid->visualRect(grid->model()->index(bottom, right)));
    }

    // Sends a drag of a file onto the sheet tabs; true when the tabs accept it.
    bool DropOnTabs(const std::filesystem::path& file) {
        QTabBar* bar = form.Tabs()->tabBar();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        const QPoint at = bar->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &drop);
        return drop.isAccepted();
    }

    // Every question is answered with Cancel.
    RecordingInteraction ui{Interaction::Answer::Cancel};
    TPrivateFolder temp;
    TExperimentDataForm form{ui, nullptr};
};

TEST_F(AnalysesSheetsTest, DraggingASelectionEdgeFillsTheAddedCellsFromThatEdge) {
    TNumberGrid* grid = form.Grid(0);
    grid->SetText(0, 1, "0");
    grid->SetText(0, 2, "1.5");
    grid->SetText(1, 1, "10");
    grid->SetText(1, 2, "2.5");

    // The bottom edge of rows 0..1, columns "Time".."S", dragged down to row 3: rows 2 and 3
    // repeat row 1.
    grid->setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 2), true);
    QRect box = Box(grid, 0, 1, 1, 2);
    DragEdge(grid, QPoint(box.center().x(), box.bottom()), 3, 1);
    for (int row : {2, 3}) {
        EXPECT_EQ(grid->Text(row, 1), "10") << row;
        EXPECT_EQ(grid->Text(row, 2), "2.5") << row;
    }
    EXPECT_EQ(grid->Text(4, 1), "");
    EXPECT_EQ(grid->selectedRanges().size(), 1);
    EXPECT_EQ(grid->selectedRanges().front().bottomRow(), 3);
    EXPECT_TRUE(form.Modified());

    // The right edge of column "Time" on rows 0..1, dragged to "P": that column repeats it.
    grid->clearSelection();
    grid->setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 1), true);
    box = Box(grid, 0, 1, 1, 1);
    DragEdge(grid, QPoint(box.right(), box.center().y()), 1, 3);
    EXPECT_EQ(grid->Text(0, 2), "0");
    EXPECT_EQ(grid->Text(0, 3), "0");
    EXPECT_EQ(grid->Text(1, 3), "10");
    // Row 2 was outside the selection and keeps its values.
    EXPECT_EQ(grid->Text(2, 2), "2.5");
    EXPECT_EQ(grid->Text(2, 3), "");

    // A press inside the selection (not on its edge) selects as usual and fills nothing.
    grid->clearSelection();
    grid->setRangeSelected(QTableWidgetSelectionRange(0, 1, 2, 1), true);
    box = Box(grid, 0, 1, 2, 1);
    DragEdge(grid, box.center(), 5, 1);
    EXPECT_EQ(grid->Text(5, 1), "");
    // A drag towards the inside does not shrink the selection or change a cell.
    grid->clearSelection();
    grid->setRangeSelected(QTableWidgetSelectionRange(0, 1, 3, 1), true);
    box = Box(grid, 0, 1, 3, 1);
    DragEdge(grid, QPoint(box.center().x(), box.bottom()), 1, 1);
    EXPECT_EQ(grid->selectedRanges().front().bottomRow(), 3);
    EXPECT_EQ(grid->Text(3, 1), "10");
}

TEST_F(AnalysesSheetsTest, AWorkbookOrCsvDroppedOnTheTabsIsOpenedOrImported) {
    TNumberGrid* grid = form.Grid(0);
    grid->SetText(0, 1, "0");
    grid->SetText(0, 2, "1");
    grid->SetText(0, 3, "0");
    grid->SetText(1, 1, "5");
    grid->SetText(1, 2, "0.5");
    form.CreateSheet();
    ASSERT_TRUE(form.RenameSheet(1, "Second"));
    form.Grid(1)->SetText(0, 1, "0");
    form.Grid(1)->SetText(0, 2, "2");
    const auto book = temp.path() / "drop.xlsx";
    ASSERT_TRUE(form.SaveWorkbook(QString::fromStdString(book.string())));
    form.NewSheets();
    ASSERT_EQ(form.SheetCount(), 1);

    // A workbook opens with its sheets.
    ASSERT_TRUE(DropOnTabs(book));
    ASSERT_EQ(form.SheetCount(), 2);
    EXPECT_EQ(form.Tabs()->tabText(1), "Second");
    EXPECT_EQ(form.Grid(0)->Text(1, 2), "0.5");
    EXPECT_EQ(form.FilePath(), QString::fromStdString(book.string()));

    // A CSV file goes into the active sheet; unsaved changes are not asked about for it.
    const auto csv = temp.path() / "drop.csv";
    std::ofstream(csv) << "Time,S,P\n0,3,0\n2,1,2\n";
    form.Tabs()->setCurrentIndex(1);
    ASSERT_TRUE(DropOnTabs(csv));
    EXPECT_EQ(form.Grid(1)->Text(0, 2), "3");
    EXPECT_EQ(form.Grid(1)->Text(1, 3), "2");
    EXPECT_EQ(form.Tabs()->tabText(1), "Second");
    // Long imported values are shown whole.
    const auto precise = temp.path() / "precise.csv";
    std::ofstream(precise) << "Time,S,P\n0.123456789012345,4.56789012345678E-05,1\n";
    ASSERT_TRUE(DropOnTabs(precise));
    TNumberGrid* imported = form.Grid(1);
    for (int column : {1, 2})
        EXPECT_GE(imported->columnWidth(column),
                  imported->fontMetrics().horizontalAdvance(imported->Text(0, column)))
            << imported->Text(0, column).toStdString();

    // Opening a workbook over unsaved changes asks first; Cancel keeps the sheets.
    form.Grid(0)->SetText(2, 1, "7");
    ASSERT_TRUE(form.Modified());
    DropOnTabs(book);
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(form.Grid(0)->Text(2, 1), "7");

    // Other files are refused at the door.
    const auto text = temp.path() / "notes.txt";
    std::ofstream(text) << "hello\n";
    EXPECT_FALSE(DropOnTabs(text));
    EXPECT_EQ(form.SheetCount(), 2);
}

} // namespace
} // namespace kr
