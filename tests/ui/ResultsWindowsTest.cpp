/*
 * Tests the windows that show the results of a time-course run: the numerical table, the
 * time-course graph and its preference dialog, the reactant selection dialogs, the phase plane and
 * the mass balance text. It also tests the axis-scaling functions on their own. Each fixture test
 * runs a calculation with CalculateAndClose, giving an end time and a number of plot points. It
 * then opens windows through the shared windows object and triggers their actions. File dialogs
 * are skipped by replacing each form's ChooseFile callback with a lambda that returns a path.
 * Messages are read back from ui.errors, so each test checks both the files written and the
 * messages raised.
 */
#include "ResultsFixture.h"

#include "ui/results/AxisScaling.h"
#include "ui/results/GraphPreferenceDialog.h"
#include "ui/results/ReactantLists.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>

#include <fstream>

#include "../../bench/SyntheticModel.h"

namespace kr::test {
namespace {

// Returns the first line of a text file and, when lines is given, stores the line count. The count
// starts at 1 for the line already read, so a header plus 101 rows gives 102. An empty or
// unreadable file still reports 1.
std::string FirstLine(const QString& path, int* lines = nullptr) {
    std::ifstream in(path.toStdString());
    std::string first, line;
    std::getline(in, first);
    int count = 1;
    while (std::getline(in, line))
        ++count;
    if (lines) *lines = count;
    return first;
}

using ResultsWindowsTest = ResultsFixture;

TEST_F(ResultsWindowsTest, TableWindowSavesWorkbooksAndCsv) {
    // End time "10" with 100 plot points gives 101 rows, from time 0 to 10.
    CalculateAndClose("10", 100);
    windows->ShowNumericalData();
    TCalculationDataForm* form = windows->DataForm();
    ASSERT_NE(form, nullptr);
    for (const char* name : {"data.xlsx", "data.xls", "data.csv"}) {
        QString path = PathOf(name);
        // The lambda captures path by reference, so each pass of the loop saves under that pass's
        // name, and the extension picks the format.
        form->ChooseFile = [&](QWidget*, const QString&, const QString&) { return path; };
        form->SaveAction->trigger();
        EXPECT_TRUE(QFile::exists(path)) << name;
        // More than 1000 bytes means rows were written, not just the 13-byte header.
        EXPECT_GT(QFile(path).size(), 1000) << name;
    }
    int lines = 0;
    EXPECT_EQ(FirstLine(PathOf("data.csv"), &lines), "Time,E,ES,P,S");
    // One header line plus 101 data rows for 100 plot points.
    EXPECT_EQ(lines, 102);

    QString exported = PathOf("export.csv");
    form->ChooseFile = [&](QWidget*, const QString&, const QString&) { return exported; };
    form->ExportAction->trigger();
    std::ifstream in(exported.toStdString());
    std::string header, first;
    std::getline(in, header);
    std::getline(in, first);
    EXPECT_EQ(header, "Time,E,ES,P,S");
    // The first exported row is time 0, printed with three decimals.
    EXPECT_EQ(first.substr(0, 6), "0.000,");
    EXPECT_TRUE(ui.errors.empty());

    // A folder that does not exist: the message, no file.
    EXPECT_FALSE(form->SaveAs(PathOf("missing/data.xlsx")));
    // Exactly one message, because the three saves and the export before it raised none.
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nFile I/O error.");
}

TEST_F(ResultsWindowsTest, GraphIsSavedAsBitmapPdfAndSvg) {
    CalculateAndClose("10", 100);
    windows->ShowGraph(true);
    TTimeCourseGraphForm* graph = windows->GraphForm();
    ASSERT_NE(graph, nullptr);
    // A fixed window size, so the saved bitmap has known dimensions wider than 100 pixels.
    graph->resize(640, 480);
    for (const char* name : {"graph.png", "graph.bmp", "graph.pdf", "graph.svg"}) {
        QString path = PathOf(name);
        graph->ChooseFile = [&](QWidget*, const QString&, const QString&) { return path; };
        graph->SaveAction->trigger();
        ASSERT_TRUE(QFile::exists(path)) << name;
        // After each save, no file with the $$$ prefix may be left beside the saved one.
        EXPECT_FALSE(QFile::exists(PathOf(std::string("$$$") + name))) << name;
    }
    QImage png(PathOf("graph.png"));
    EXPECT_FALSE(png.isNull());
    EXPECT_GT(png.width(), 100);
    QFile pdf(PathOf("graph.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF starts with the %PDF signature, and the SVG must hold an <svg element.
    EXPECT_TRUE(pdf.read(4) == "%PDF");
    QFile svg(PathOf("graph.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("<svg"));
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_FALSE(graph->SaveActiveChart(PathOf("missing/graph.png")));
    ASSERT_EQ(ui.errors.size(), 1u);
    // The graph window reports its own wording, which differs from the table's message.
    EXPECT_EQ(ui.errors[0], "\r\nFile I/O Error !!");
}

TEST_F(ResultsWindowsTest, PreferencesMoveSeriesToTheRightAxisAndRefuseBadRanges) {
    CalculateAndClose("10", 100);
    windows->ShowGraph(true);
    TTimeCourseGraphForm* graph = windows->GraphForm();
    ASSERT_NE(graph, nullptr);
    QDialog* opened = nullptr;
    // The dialog is caught through the PreferenceOpened signal, because triggering
    // PreferenceAction does not return it.
    QObject::connect(graph, &TGraphForm::PreferenceOpened, [&](QDialog* d) { opened = d; });
    graph->PreferenceAction->trigger();
    auto* dialog = qobject_cast<TTimeCourseGraphPreferenceDialog*>(opened);
    ASSERT_NE(dialog, nullptr);
    // The right-axis group stays disabled until at least one variable is moved to the right list.
    EXPECT_FALSE(dialog->RightGroup->isEnabled());
    TReactantLists::SelectNames(dialog->Lists->Left(), {"ES"});
    QTest::mouseClick(dialog->Lists->MoveRightButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->RightGroup->isEnabled());
    // With automatic scaling off, the typed limits are used; a minimum of 5 above a maximum of 2
    // must be refused.
    dialog->BottomGroup->Automatic->setChecked(false);
    dialog->BottomGroup->Maximum->setText("2");
    dialog->BottomGroup->Minimum->setText("5");
    dialog->accept();
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nThe maximum value must be set to larger than the minimum one.\t");
    // A refused accept leaves the dialog open so the values can be corrected.
    EXPECT_TRUE(dialog->isVisible());
    // With minimum 1 and maximum 2, the second accept succeeds and the bottom axis spans 1 to 2.
    dialog->BottomGroup->Minimum->setText("1");
    dialog->accept();
    const auto& preference = windows->Preferences().TimeCourse;
    EXPECT_EQ(preference.RightAxisVariables, std::vector<std::string>{"ES"});
    // ES alone labels the second y axis; the remaining variables are joined with commas on the
    // left axis.
    EXPECT_EQ(graph->ActiveChart()->yAxis2->label(), "ES");
    EXPECT_EQ(graph->ActiveChart()->yAxis->label(), "E, P, S");
    EXPECT_EQ(graph->ActiveChart()->xAxis->range().lower, 1.0);
    EXPECT_EQ(graph->ActiveChart()->xAxis->range().upper, 2.0);

    // "All" with every variable shown keeps the user's split and scales.
    windows->ShowGraph(true);
    EXPECT_EQ(preference.RightAxisVariables, std::vector<std::string>{"ES"});
    EXPECT_FALSE(preference.BottomAxisAuto);

    // A zoom gives ten ticks; undoing it sets the scales of the preferences again.
    TExtChart* chart = graph->ActiveChart();
    // The zoom rectangle starts 10 pixels inside the plot area's top-left corner and is 100 by 80
    // pixels, so the upper x limit falls below 2.
    chart->ZoomToRect(
        QRect(chart->axisRect()->left() + 10, chart->axisRect()->top() + 10, 100, 80));
    EXPECT_LT(chart->xAxis->range().upper, 2.0);
    // While zoomed, the ticker uses the ZoomPlain label format.
    EXPECT_EQ(chart->Ticker(chart->xAxis)->Format, AxisLabelFormat::ZoomPlain);
    // Undoing the zoom restores the range from the preferences, an upper limit of 2.
    emit chart->UndoZoom();
    EXPECT_EQ(chart->xAxis->range().upper, 2.0);
}

TEST_F(ResultsWindowsTest, SelectionWindowsInsistOnTheirCounts) {
    CalculateAndClose("10", 100);
    windows->ShowGraph(false);
    TSelectReactantsDialog* select = windows->SelectDialog();
    ASSERT_NE(select, nullptr);
    // All four variables of the model, E, ES, P and S, are offered in the left list.
    EXPECT_EQ(select->Lists()->LeftItems().size(), 4u);
    QTest::mouseClick(select->OkButton(), Qt::LeftButton);
    ASSERT_EQ(ui.errors.size(), 1u);
    // Pressing OK with nothing moved to the right is refused with a message, and the dialog stays
    // usable.
    EXPECT_EQ(ui.errors[0], "\r\nSelect one reactant at least.\t");
    TReactantLists::SelectNames(select->Lists()->Left(), {"S"});
    QTest::mouseClick(select->Lists()->MoveRightButton(), Qt::LeftButton);
    QTest::mouseClick(select->OkButton(), Qt::LeftButton);
    ASSERT_NE(windows->GraphForm(), nullptr);
    EXPECT_EQ(windows->GraphForm()->ActiveChart()->yAxis->label(), "S");
    // The single choice is stored in the time-course preferences and becomes the y axis label.
    EXPECT_EQ(windows->Preferences().TimeCourse.SelectedVariables, std::vector<std::string>{"S"});

    // The phase plane needs exactly two reactants, so choosing only S gives a second message.
    windows->ShowPhasePlane();
    select = windows->SelectDialog();
    ASSERT_NE(select, nullptr);
    TReactantLists::SelectNames(select->Lists()->Left(), {"S"});
    QTest::mouseClick(select->Lists()->MoveRightButton(), Qt::LeftButton);
    QTest::mouseClick(select->OkButton(), Qt::LeftButton);
    ASSERT_EQ(ui.errors.size(), 2u);
    EXPECT_EQ(ui.errors[1], "\r\nSelect two reactants.\t");
    TReactantLists::SelectNames(select->Lists()->Left(), {"E"});
    QTest::mouseClick(select->Lists()->MoveRightButton(), Qt::LeftButton);
    QTest::mouseClick(select->OkButton(), Qt::LeftButton);
    TPhasePlaneDiagramForm* phase = windows->PhasePlaneForm();
    ASSERT_NE(phase, nullptr);
    // With S and E chosen, E sorts first and becomes the vertical variable.
    EXPECT_EQ(phase->ActiveChart()->yAxis->label(), "E");
    // ExchangeAction swaps the two axes, so S moves to the vertical axis.
    phase->ExchangeAction->trigger();
    EXPECT_EQ(phase->ActiveChart()->yAxis->label(), "S");
    EXPECT_EQ(phase->ActiveChart()->xAxis->label(), "E");
}

TEST_F(ResultsWindowsTest, MassBalanceWindowShowsTheEquationsAndSavesThem) {
    // No calculation is run first; the window shows the differential equations built from the
    // scheme, starting with d[E]/dt.
    windows->ShowMassBalance();
    TMassBalanceForm* form = windows->MassBalanceForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Text().startsWith("d[E]/dt = ")) << form->Text().toStdString();
    EXPECT_TRUE(form->Text().contains("Binding"));
    QString path = PathOf("equations.txt");
    form->ChooseFile = [&](QWidget*, const QString&, const QString&) { return path; };
    form->SaveAction->trigger();
    // The saved file's first line must match the window's first line of text.
    EXPECT_EQ(FirstLine(path), form->Text().split('\n').first().toStdString());
}

TEST_F(ResultsWindowsTest, ChangedVariablesCloseTheResultWindows) {
    CalculateAndClose("10", 100);
    windows->ShowNumericalData();
    windows->ShowGraph(true);
    ASSERT_NE(windows->GraphForm(), nullptr);
    // Another scheme: its variables differ, so the windows made for the old ones close.
    bench::BuildSyntheticScheme(dataset.Scheme, 3, 4);
    CalculateAndClose("10", 100);
    // After the rerun, both result windows have closed and the chosen variables are cleared.
    EXPECT_EQ(windows->GraphForm(), nullptr);
    EXPECT_EQ(windows->DataForm(), nullptr);
    EXPECT_EQ(windows->Preferences().TimeCourse.SelectedVariables.size(), 0u);
}

// One automatic-scaling case: the largest and smallest data values go in; the expected axis
// limits, tick increment and label format come out.
struct ScaleCase {
    double largest, smallest;
    double min, max, increment;
    AxisLabelFormat format;
};

TEST(AxisScalingTest, AutomaticRanges) {
    // In every case the increment is one fifth of the span: 60/5 = 12, 63/5 = 12.6 for -3 to 60,
    // 1/5 = 0.2 when an all-zero range widens to 0 to 1, and 300000/5 = 60000. A slightly negative
    // smallest value such as -0.01 still gives a minimum of 0, while -3 becomes the minimum
    // itself. Very small and very large spans switch to the exponent format.
    const ScaleCase cases[] = {
        {57, 0, 0, 60, 12, AxisLabelFormat::Plain},
        {57, -0.01, 0, 60, 12, AxisLabelFormat::Plain},
        {57, -3, -3, 60, 12.6, AxisLabelFormat::Plain},
        {0, 0, 0, 1, 0.2, AxisLabelFormat::Plain},
        {0, -5, -5, 0, 1, AxisLabelFormat::Plain},
        {0.005, 0, 0, 0.005, 0.001, AxisLabelFormat::Exponent},
        {250000, 0, 0, 300000, 60000, AxisLabelFormat::Exponent},
    };
    for (const ScaleCase& c : cases) {
        TAxisScale scale = AutoRangeAxis(c.largest, c.smallest);
        EXPECT_DOUBLE_EQ(scale.Min, c.min) << c.largest << " " << c.smallest;
        EXPECT_DOUBLE_EQ(scale.Max, c.max) << c.largest << " " << c.smallest;
        EXPECT_NEAR(scale.Increment, c.increment, 1e-12) << c.largest << " " << c.smallest;
        EXPECT_EQ(scale.Format, c.format) << c.largest << " " << c.smallest;
    }
    // NiceCeiling rounds up to a tidy value: 115 to 120 but 130 to 200, 9.3 to 10, and 0.37 to
    // 0.4.
    EXPECT_EQ(NiceCeiling(115), 120);
    EXPECT_EQ(NiceCeiling(130), 200);
    EXPECT_EQ(NiceCeiling(9.3), 10);
    EXPECT_DOUBLE_EQ(NiceCeiling(0.37), 0.4);
    EXPECT_DOUBLE_EQ(NiceCeiling(0.037), 0.04);
}

TEST(AxisScalingTest, LabelTexts) {
    // Values within 1e-19 of zero print as 0.0E+0, whatever their sign. Exponent keeps one
    // mantissa decimal, and ZoomExponent keeps two.
    EXPECT_EQ(AxisLabelText(1e-19, AxisLabelFormat::Exponent), "0.0E+0");
    EXPECT_EQ(AxisLabelText(-1e-19, AxisLabelFormat::Exponent), "0.0E+0");
    EXPECT_EQ(AxisLabelText(-200000, AxisLabelFormat::Exponent), "-2.0E+5");
    EXPECT_EQ(AxisLabelText(0.005, AxisLabelFormat::ZoomExponent), "5.00E-3");
    // Plain groups thousands with commas, keeps up to three decimals and drops them for whole
    // numbers; ZoomPlain always shows two decimals.
    EXPECT_EQ(AxisLabelText(1234567.5, AxisLabelFormat::Plain), "1,234,567.5");
    EXPECT_EQ(AxisLabelText(12, AxisLabelFormat::Plain), "12");
    EXPECT_EQ(AxisLabelText(0.1234, AxisLabelFormat::Plain), "0.123");
    EXPECT_EQ(AxisLabelText(1500, AxisLabelFormat::ZoomPlain), "1,500.00");
    // AxisValueText picks the form itself: exponent form for 250000, three decimals for 12.345678.
    EXPECT_EQ(AxisValueText(250000).toStdString(), "2.5E+5");
    EXPECT_EQ(AxisValueText(12.345678).toStdString(), "12.346");
}

} // namespace
} // namespace kr::test
