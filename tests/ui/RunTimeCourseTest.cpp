/*
 * Tests a time-course run from the conditions window through to its results. It covers the message
 * shown on completion or abort, the filling of the result windows, the history of conditions,
 * pausing and aborting in the progress window, and refusing a run whose output would not fit in
 * memory. Fixture tests call Calculate or CalculateAndClose with an end time and a number of plot
 * points, which end up in dataset.CalcData.EndTime and PlotPoints. TRunControl and
 * TConditionsHistory are also tested directly, without windows.
 */
#include "ResultsFixture.h"

#include "ui/results/CalculationDataForm.h"
#include "ui/results/PhasePlaneDiagramForm.h"
#include "ui/results/ReactantLists.h"
#include "ui/results/SelectReactantsDialog.h"
#include "ui/results/TimeCourseGraphForm.h"
#include "ui/run/ConditionsHistory.h"
#include "ui/run/ProgressForm.h"
#include "ui/run/RunControl.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTableView>

#include "../../bench/SyntheticModel.h"

namespace kr::test {
namespace {

using RunTimeCourseTest = ResultsFixture;

TEST_F(RunTimeCourseTest, RunFromTheConditionsWindowShowsTheResultsAndFillsTheWindows) {
    // Before any run, the results are not valid.
    EXPECT_FALSE(windows->ResultsValid());
    int changes = 0;
    // At least two ResultsChanged signals are expected over the run and the closing of its
    // message.
    QObject::connect(windows.get(), &TResultWindows::ResultsChanged, [&] { ++changes; });
    // Calculate leaves the results message open; ResultsValid becomes true only after its OK
    // button is clicked.
    TResultsMessageForm* message = Calculate("20", 200);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->windowTitle(), "Time Course Calculation Results");
    EXPECT_EQ(message->Outcome->text(), "Calculation has completed.");
    EXPECT_TRUE(message->Time->text().endsWith(" sec")) << message->Time->text().toStdString();
    QTest::mouseClick(message->OkButton, Qt::LeftButton);
    EXPECT_TRUE(windows->ResultsValid());
    EXPECT_GE(changes, 2);
    EXPECT_EQ(dataset.CalcData.EndTime, 20.0);
    EXPECT_EQ(dataset.CalcData.PlotPoints, 200);

    windows->ShowNumericalData();
    TCalculationDataForm* table = windows->DataForm();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->TabCount(), 1);
    EXPECT_EQ(table->Tabs()->tabText(0), "Sheet1");
    QAbstractItemModel* model = table->Table(0)->model();
    // 200 plot points give 201 rows, with time 0 included.
    EXPECT_EQ(model->rowCount(), 201);
    EXPECT_EQ(model->columnCount(), dataset.CalcData.ColumnCount);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Time");
    EXPECT_EQ(model->index(0, 0).data().toString(), "0.000");
    // By the last row, the first variable's value is printed in exponent form.
    EXPECT_TRUE(model->index(200, 1).data().toString().contains('E'));

    windows->ShowGraph(true);
    TTimeCourseGraphForm* graph = windows->GraphForm();
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->TabCount(), 1);
    const auto& variables = windows->Preferences().TimeCourse.GraphVariables;
    ASSERT_EQ(variables.size(), 4u); // E, ES, P, S
    EXPECT_EQ(graph->ActiveChart()->graphCount(), 4);
    // Each series holds one point per row, so 201 points.
    EXPECT_EQ(graph->Series(0, 0)->dataCount(), 201);
    // The x axis ends exactly at the end time of 20.
    EXPECT_EQ(graph->ActiveChart()->xAxis->range().upper, 20.0);
    EXPECT_EQ(graph->ActiveChart()->xAxis->label(), "Time");
    EXPECT_EQ(graph->ActiveChart()->yAxis->label(), "E, ES, P, S");

    windows->ShowPhasePlane();
    TSelectReactantsDialog* select = windows->SelectDialog();
    ASSERT_NE(select, nullptr);
    TReactantLists::SelectNames(select->Lists()->Left(), {"S", "P"});
    QTest::mouseClick(select->Lists()->MoveRightButton(), Qt::LeftButton);
    QTest::mouseClick(select->OkButton(), Qt::LeftButton);
    TPhasePlaneDiagramForm* phase = windows->PhasePlaneForm();
    ASSERT_NE(phase, nullptr);
    // Sorted, "P" comes first: it is the vertical variable.
    EXPECT_EQ(phase->ActiveChart()->yAxis->label(), "P");
    EXPECT_EQ(phase->ActiveChart()->xAxis->label(), "S");
    // The phase plane draws one curve with one point per row.
    EXPECT_EQ(phase->ActiveChart()->graph(0)->dataCount(), 201);
    EXPECT_TRUE(ui.errors.empty());

    // A second run refills the open windows with the new rows.
    CalculateAndClose("10", 50);
    // 50 plot points give 51 rows in each window already open, without reopening them.
    EXPECT_EQ(table->Table(0)->model()->rowCount(), 51);
    EXPECT_EQ(graph->Series(0, 0)->dataCount(), 51);
    EXPECT_EQ(phase->ActiveChart()->graph(0)->dataCount(), 51);
}

TEST_F(RunTimeCourseTest, CancelRunsNothingAndTheHistoryRecallsAcceptedConditions) {
    windows->RunTimeCourse(nullptr);
    ASSERT_NE(windows->ConditionsForm(), nullptr);
    QTest::mouseClick(windows->ConditionsForm()->CancelButton, Qt::LeftButton);
    (void)QTest::qWaitFor([this] { return windows->ConditionsForm() == nullptr; }, 2000);
    // A cancelled form leaves no result and adds no history entry.
    EXPECT_EQ(dataset.CalcData.CalcStatus, CalcStatusKind::NoResult);
    EXPECT_EQ(windows->History().Count(), 0);

    CalculateAndClose("5", 100);
    CalculateAndClose("5", 100); // the same values leave one entry
    CalculateAndClose("7", 300);
    // "5" with 100 entered twice counts once, and "7" with 300 adds a second entry.
    EXPECT_EQ(windows->History().Count(), 2);

    windows->RunTimeCourse(nullptr);
    TTimeCourseConditionsForm* form = windows->ConditionsForm();
    ASSERT_NE(form, nullptr);
    // The form opens with the most recent accepted conditions. F5 steps to older entries and F6
    // back to newer ones, restoring both fields.
    EXPECT_EQ(form->EndTime->text(), "7");
    QTest::keyClick(form, Qt::Key_F5);
    EXPECT_EQ(form->EndTime->text(), "5");
    EXPECT_EQ(form->PlotPoints->value(), 100);
    QTest::keyClick(form, Qt::Key_F6);
    EXPECT_EQ(form->EndTime->text(), "7");
    EXPECT_EQ(form->PlotPoints->value(), 300);
    // Values outside the field's range are replaced by its limits when it is left.
    form->EndTime->setText("5000000");
    // Writing the parsed value back clamps 5000000 to the field's upper limit of 1000000.
    form->EndTime->SetValue(form->EndTime->Value());
    EXPECT_EQ(form->EndTime->text(), "1000000");
    // Rejecting closes the form without running.
    form->reject();
}

TEST_F(RunTimeCourseTest, PauseHoldsTheRunAndAbortEndsIt) {
    // A network large enough that the run lasts well beyond the clicks below.
    bench::BuildSyntheticScheme(dataset.Scheme, 400, 800);
    windows->RunTimeCourse(nullptr);
    TTimeCourseConditionsForm* form = windows->ConditionsForm();
    ASSERT_NE(form, nullptr);
    form->EndTime->setText("100000");
    form->PlotPoints->setValue(2000);
    QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
    // The run has started and its results count as invalid while it runs.
    ASSERT_TRUE(windows->Running());
    TProgressForm* progress = windows->ProgressForm();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(windows->ResultsValid());

    QTest::mouseClick(progress->PauseButton, Qt::LeftButton);
    // Pause changes the caption to Resume, and after 300 ms paused the run is still reported as
    // running.
    EXPECT_EQ(progress->PauseButton->text(), "Resume");
    QTest::qWait(300);
    EXPECT_TRUE(windows->Running());
    QTest::mouseClick(progress->PauseButton, Qt::LeftButton);
    EXPECT_EQ(progress->PauseButton->text(), "Pause");

    ASSERT_TRUE(
        QTest::qWaitFor([this] { return windows->ProgressForm()->Bar->value() > 0; }, 30000));
    QTest::mouseClick(progress->AbortButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return windows->ResultsMessage() != nullptr; }, 30000));
    EXPECT_EQ(windows->ResultsMessage()->Outcome->text(), "Calculation has been aborted !!");
    // An abort ends in the results message with Aborted status, yet the rows computed so far
    // remain valid results.
    EXPECT_EQ(dataset.CalcData.CalcStatus, CalcStatusKind::Aborted);
    QTest::mouseClick(windows->ResultsMessage()->OkButton, Qt::LeftButton);
    EXPECT_TRUE(windows->ResultsValid());
    // The rows reached before the abort are shown.
    windows->ShowNumericalData();
    EXPECT_GE(windows->DataForm()->Table(0)->model()->rowCount(), 1);
}

// Progress is called from a worker thread while paused. RequestAbort from the test thread must
// make that call throw AbortError with the abort text, so that join returns. The percent passed in
// is still recorded.
TEST(RunControlTest, AbortWakesAPausedCalculation) {
    TRunControl control;
    control.SetPaused(true);
    std::atomic<bool> aborted{false};
    std::thread worker([&] {
        try {
            control.Progress(10);
        } catch (const AbortError& e) {
            aborted = std::string(e.what()) == "Calculation was aborted !!";
        }
    });
    control.RequestAbort();
    worker.join();
    EXPECT_TRUE(aborted);
    EXPECT_EQ(control.Percent(), 10);
}

// Older on an empty history returns null, and appending a copy of the newest entry is ignored.
// Each entry's item 0 is the end time text.
TEST(ConditionsHistoryTest, StepsStopAtBothEnds) {
    TConditionsHistory history;
    EXPECT_EQ(history.Older(), nullptr);
    history.Append({"1", "100"});
    history.Append({"2", "200"});
    history.Append({"2", "200"});
    EXPECT_EQ(history.Count(), 2);
    // Stepping past the oldest entry stays on "1", and stepping past the newest stays on "2".
    EXPECT_EQ((*history.Older())[0], "1");
    EXPECT_EQ((*history.Older())[0], "1");
    EXPECT_EQ((*history.Newer())[0], "2");
    EXPECT_EQ((*history.Newer())[0], "2");
}

TEST_F(RunTimeCourseTest, ARunWhoseRowsWouldNotFitIsRefusedBeforeItStarts) {
    bench::BuildSyntheticScheme(dataset.Scheme, 400, 400);
    windows->RunTimeCourse(nullptr);
    TTimeCourseConditionsForm* form = windows->ConditionsForm();
    ASSERT_NE(form, nullptr);
    // Wide enough for its whole title beside the title bar's buttons.
    EXPECT_GE(form->minimumWidth(),
              form->fontMetrics().horizontalAdvance(form->windowTitle()) + 100);
    form->EndTime->setText("10");
    // 1000000 plot points mean 1000001 output points, so the run is refused before it starts.
    form->PlotPoints->setValue(1000000);
    QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
    EXPECT_FALSE(windows->Running());
    EXPECT_EQ(windows->ResultsMessage(), nullptr);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("would need 3.0 GB of memory (406 values x 1000001 output "
                                "points)"),
              std::string::npos)
        << ui.errors[0];
    // Nothing runs: no results message is shown and the status stays NoResult.
    EXPECT_EQ(dataset.CalcData.CalcStatus, CalcStatusKind::NoResult);
    // A run that fits goes ahead.
    ui.errors.clear();
    CalculateAndClose("1", 100);
    EXPECT_TRUE(ui.errors.empty());
    // The smaller run goes ahead; its table has 401 columns.
    EXPECT_EQ(dataset.CalcData.ColumnCount, 401);
}

} // namespace
} // namespace kr::test
