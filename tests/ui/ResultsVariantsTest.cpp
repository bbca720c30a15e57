// The result windows after a scan, an estimation and a Virtual Lab run, driven through the
// analysis windows as a user would: captions, the by-variable view, measured points, the
// "Optimization Results" sheet, the conditions histories and the conditions of the time
// course after the Virtual Lab.
#include "analyses/TimeCourse.h"
#include "document/Document.h"
#include "document/Libraries.h"
#include "engine/ConfigurationDataset.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "results/Workbook.h"
#include "settings/CompilerSearch.h"
#include "settings/Options.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/analyses/AnalysisWindows.h"
#include "ui/analyses/EstimationConditionsForms.h"
#include "ui/analyses/EstimationProgressForm.h"
#include "ui/analyses/EstimationResultsForm.h"
#include "ui/analyses/ExperimentDataForm.h"
#include "ui/analyses/ScanConditionsForm.h"
#include "ui/analyses/VirtualLabForm.h"
#include "ui/dialogs/NumberEdit.h"
#include "ui/results/CalculationDataForm.h"
#include "ui/results/GraphPreferenceDialog.h"
#include "ui/results/MassBalanceForm.h"
#include "ui/results/OptimizationResultsPanel.h"
#include "ui/results/PhasePlaneDiagramForm.h"
#include "ui/results/ReactantLists.h"
#include "ui/results/ResultWindows.h"
#include "ui/results/SelectReactantsDialog.h"
#include "ui/results/TimeCourseGraphForm.h"
#include "ui/run/ProgressForm.h"
#include "ui/run/ResultsMessageForm.h"
#include "ui/run/TimeCourseConditionsForm.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <fstream>

#include "ModalScript.h"

namespace kr {
namespace {

// Finds a visible push button by its exact caption, skipping hidden buttons with the same text.
// Returns nullptr when none matches.
QPushButton* ButtonOf(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

// Collects every tab caption in order so it can be compared with a QStringList literal.
QStringList TabTexts(QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// The example scheme with the analysis windows and the result windows joined as the main
// window joins them.
class ResultsVariantsTest : public ::testing::Test {
protected:
    // Puts the configuration, documents and bin folders inside one private temporary folder, so
    // the options and analyses use only paths the test owns.
    ResultsVariantsTest()
        : dataset(ui), temp(std::filesystem::temp_directory_path(), "variants-ui-") {
        folders.temporary = temp.path();
        folders.configuration = temp.path() / "config";
        folders.documents = temp.path() / "documents";
        std::filesystem::create_directories(folders.configuration);
        std::filesystem::create_directories(folders.documents);
        std::filesystem::create_directories(temp.path() / "bin");
        // The compiler search path is the empty bin folder created just above.
        search.searchPath = (temp.path() / "bin").string();
        options = std::make_unique<TOptions>(folders, ui, search);
        TDocumentContext context{ui};
        auto read =
            ReadDocument(dataset.Scheme, KR_SOURCE_DIR "/examples/EnzymeReaction.krm", context);
        // EXPECT is used here because gtest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(read.Ok);
        dataset.Numerical = read.Numerical;
        dataset.Numerical.UseRandSeed = true;
        analyses =
            std::make_unique<TAnalysisWindows>(folders, *options, dataset, libraries, ui, nullptr);
        analyses->KeepGAProgressOpen = false;
        results = std::make_unique<TResultWindows>(dataset, ui, nullptr, temp.path() / "run");
        // Joins the result windows to the analysis windows. Scans, estimations and Virtual Lab
        // runs then become the current results, as the tests below check.
        results->AttachAnalyses(*analyses);
    }
    // The result windows are reset before the analysis windows they were attached to.
    ~ResultsVariantsTest() override {
        results.reset();
        analyses.reset();
    }

    // A scan of S over the values typed for "Specify".
    void Scan(const QString& values, double endTime) {
        // The script answers the modal conditions window that RunScan opens. Start arms it before
        // the call, the handler fills the form and presses Scan, and Done must be true once
        // RunScan returns.
        TModalScript script;
        script.On<TScanConditionsForm>([&](TScanConditionsForm* form) {
            // Exactly one target row must be named S; that row becomes the scan target.
            auto items = form->Targets()->findItems("S", Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            form->Targets()->setCurrentItem(items[0]);
            form->SetRangeType(ScanRange::Specify);
            // Values may be separated by commas, spaces or both: "1, 1.5 2" gives the three tabs
            // checked later.
            form->SpecifyEdit()->setText(values);
            form->EndTimeBox()->setValue(endTime);
            QTest::mouseClick(ButtonOf(form, "Scan"), Qt::LeftButton);
        });
        script.Start();
        analyses->RunScan(nullptr);
        EXPECT_TRUE(script.Done());
    }

    // Measurements of the example (Catalysis k = 0.3) as a CSV file, and a modified Powell
    // estimation of Catalysis from them.
    void Estimate() {
        // A separate dataset with its own quiet interaction computes the measurements, so the
        // fixture's dataset and errors list are not touched.
        RecordingInteraction quiet;
        TConfigurationDataset truth(quiet);
        TDocumentContext context{quiet};
        ReadDocument(truth.Scheme, KR_SOURCE_DIR "/examples/EnzymeReaction.krm", context);
        // End time 20 with 20 points. The estimation graph's time axis later ends at 20.
        RunTimeCourse(truth, {20.0, 20});
        const TCalculationData& d = truth.CalcData;
        const auto csv = temp.path() / "data.csv";
        {
            // Writes a header of column names, then one line per row of sheet 0 with every column.
            std::ofstream out(csv);
            for (int c = 0; c < d.ColumnCount; ++c)
                out << (c ? "," : "") << d.ColumnNames[c];
            out << "\n";
            for (int row = 0; row < d.RowCount; ++row) {
                for (int c = 0; c < d.ColumnCount; ++c)
                    out << (c ? "," : "") << d.GetCalcValue(0, c, row);
                out << "\n";
            }
        }
        // The row count and the value in column 4, row 1 are kept. Column 4 is the one read back
        // as S's measured points, and row 1 is their second point.
        measuredRows = d.RowCount;
        measuredS1 = d.GetCalcValue(0, 4, 1);
        // Marks Catalysis' first local parameter as "unknown" in the fixture's scheme only; the
        // truth dataset keeps its value, so the CSV holds the example's curves.
        for (TReaction* r : dataset.Scheme.ReactionSymbols())
            if (r->SymbolName == "Catalysis") r->LocalParameters[0].Value = "unknown";
        TModalScript script;
        // The data window imports the CSV and moves on with Next. Any import failure stops the
        // handler.
        script.On<TExperimentDataForm>([&](TExperimentDataForm* form) {
            ASSERT_TRUE(form->ImportCsv(QString::fromStdString(csv.string())));
            QTest::mouseClick(ButtonOf(form, "Next"), Qt::LeftButton);
        });
        script.On<TEstimationConditionsForm>([&](TEstimationConditionsForm* form) {
            // Method index 0 leads next to the modified Powell window, which is the one the
            // following handler answers.
            form->MethodBox()->setCurrentIndex(0);
            form->AllowanceBox()->setValue(1);
            QTest::mouseClick(ButtonOf(form, "Next"), Qt::LeftButton);
        });
        script.On<TMPConditionsForm>([&](TMPConditionsForm* form) {
            // Row 0, column 1 of the grid holds the initial guess for the single unknown.
            form->Grid()->SetText(0, 1, "0.1");
            QTest::mouseClick(ButtonOf(form, "Estimate"), Qt::LeftButton);
        });
        script.Start();
        analyses->RunEstimation(nullptr);
        EXPECT_TRUE(script.Done());
    }

    // Records error messages; the tests expect it to stay empty after the saves that should
    // succeed.
    RecordingInteraction ui;
    Folders folders;
    TCompilerSearch search;
    std::unique_ptr<TOptions> options;
    TLibraries libraries;
    TConfigurationDataset dataset;
    TPrivateFolder temp;
    std::unique_ptr<TAnalysisWindows> analyses;
    std::unique_ptr<TResultWindows> results;
    // Set by Estimate and compared with the measured series on the graph and the phase plane.
    int measuredRows = 0;
    double measuredS1 = 0.0;
};

TEST_F(ResultsVariantsTest, ScanResultsShowOneTabPerScanPointAndTheByVariableView) {
    // Three scan points from one text; end time 10 becomes the upper bound of the graph's time
    // axis.
    Scan("1, 1.5 2", 10);
    ASSERT_TRUE(results->ResultsValid());
    EXPECT_EQ(results->CurrentVariant(), ResultVariant::Scan);

    results->ShowNumericalData();
    TCalculationDataForm* table = results->DataForm();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(TabTexts(table->Tabs()), (QStringList{"S = 1", "S = 1.5", "S = 2"}));
    EXPECT_TRUE(table->Tabs()->tabBar()->isVisible());

    results->ShowGraph(true);
    TTimeCourseGraphForm* graph = results->GraphForm();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(TabTexts(graph->Tabs()), (QStringList{"S = 1", "S = 1.5", "S = 2"}));
    EXPECT_EQ(graph->ActiveChart()->xAxis->range().upper, 10.0);
    const auto* foot = graph->ActiveChart()->findChild<QCPTextElement*>();
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(foot->text(), "               Scan Target is [S]");

    // The tool-bar button: one tab per variable, one line per scan point in the run colours.
    ASSERT_NE(graph->ViewAction, nullptr);
    // The view switch is stored as ByVariableView in the scan conditions held by the analyses,
    // which is how later scans see it.
    graph->ViewAction->trigger();
    EXPECT_TRUE(analyses->ScanConditions().ByVariableView);
    // Tabs are now the variables E, ES, P and S, so Series(3, 1) is the S tab's line for the
    // second scan point.
    EXPECT_EQ(TabTexts(graph->Tabs()), (QStringList{"E", "ES", "P", "S"}));
    QCPGraph* second = graph->Series(3, 1);
    ASSERT_NE(second, nullptr);
    // Line names are the scan value followed by a space. The first point equals 1.5 because S
    // starts at the value scanned.
    EXPECT_EQ(second->name(), "1.5 ");
    EXPECT_DOUBLE_EQ(second->data()->at(0)->value, 1.5);
    // Alpha is masked off before comparing with RunColours[1], the preferred colour of the second
    // run.
    EXPECT_EQ(second->pen().color().rgb() & 0xFFFFFF,
              results->Preferences().TimeCourse.RunColours[1]);
    EXPECT_EQ(graph->Chart(3)->yAxis->label(), "Concentration, Value, Size");
    // The left/right split does not apply: the preference window's lists and right axis
    // are disabled.
    QDialog* opened = nullptr;
    // PreferenceOpened passes the dialog out, so the test can check it and then reject it.
    QObject::connect(graph, &TGraphForm::PreferenceOpened, [&](QDialog* d) { opened = d; });
    graph->PreferenceAction->trigger();
    auto* preference = qobject_cast<TTimeCourseGraphPreferenceDialog*>(opened);
    ASSERT_NE(preference, nullptr);
    EXPECT_FALSE(preference->Lists->isEnabled());
    EXPECT_FALSE(preference->RightGroup->isEnabled());
    EXPECT_TRUE(preference->LeftGroup->isEnabled());
    preference->reject();

    // A variable taken off the selection loses its tab.
    results->ShowGraph(false);
    TSelectReactantsDialog* select = results->SelectDialog();
    ASSERT_NE(select, nullptr);
    TReactantLists::SelectNames(select->Lists()->Left(), {"P", "S"});
    QTest::mouseClick(select->Lists()->MoveRightButton(), Qt::LeftButton);
    QTest::mouseClick(select->OkButton(), Qt::LeftButton);
    EXPECT_EQ(TabTexts(graph->Tabs()), (QStringList{"P", "S"}));

    // A new scan refills the current scan windows: the open table follows the new
    // captions and the graph keeps its view.
    Scan("3 4", 10);
    EXPECT_EQ(results->DataForm(), table);
    EXPECT_EQ(TabTexts(table->Tabs()), (QStringList{"S = 3", "S = 4"}));
    EXPECT_EQ(results->GraphForm(), graph);
    EXPECT_EQ(TabTexts(graph->Tabs()), (QStringList{"P", "S"}));
    // Series(1, 1) is the S tab's line for the second point, 4.
    EXPECT_EQ(graph->Series(1, 1)->name(), "4 ");
    graph->ViewAction->trigger();
    EXPECT_EQ(TabTexts(graph->Tabs()), (QStringList{"S = 3", "S = 4"}));

    // The scan phase plane: a single tab with one point series per run.
    results->ShowPhasePlane();
    select = results->SelectDialog();
    ASSERT_NE(select, nullptr);
    TReactantLists::SelectNames(select->Lists()->Left(), {"P", "S"});
    QTest::mouseClick(select->Lists()->MoveRightButton(), Qt::LeftButton);
    QTest::mouseClick(select->OkButton(), Qt::LeftButton);
    TPhasePlaneDiagramForm* phase = results->PhasePlaneForm();
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(phase->TabCount(), 1);
    // With only one tab, the tab bar is hidden.
    EXPECT_FALSE(phase->Tabs()->tabBar()->isVisible());
    ASSERT_EQ(phase->ActiveChart()->graphCount(), 2);
    EXPECT_EQ(phase->ActiveChart()->graph(1)->name(), "4 ");

    // A time course afterwards closes the scan windows; its own become current.
    results->RunTimeCourse(nullptr);
    ASSERT_NE(results->ConditionsForm(), nullptr);
    QTest::mouseClick(results->ConditionsForm()->CalculateButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return results->ResultsMessage() != nullptr; }, 60000));
    QTest::mouseClick(results->ResultsMessage()->OkButton, Qt::LeftButton);
    EXPECT_EQ(results->CurrentVariant(), ResultVariant::TimeCourse);
    // All three scan windows were closed, so their getters now return nullptr.
    EXPECT_EQ(results->DataForm(), nullptr);
    EXPECT_EQ(results->GraphForm(), nullptr);
    EXPECT_EQ(results->PhasePlaneForm(), nullptr);

    // The scan windows becoming current anew start with one tab per run.
    analyses->ScanConditions().ByVariableView = true;
    Scan("1 2", 10);
    EXPECT_EQ(results->CurrentVariant(), ResultVariant::Scan);
    EXPECT_FALSE(analyses->ScanConditions().ByVariableView);
}

TEST_F(ResultsVariantsTest, EstimationGraphShowsTheMeasuredPointsAndTheTableSavesTheResults) {
    Estimate();
    ASSERT_NE(analyses->EstimationResults(), nullptr);
    // The results stay viewable while Catalysis remains unknown.
    ASSERT_TRUE(results->ResultsValid());
    EXPECT_EQ(results->CurrentVariant(), ResultVariant::Estimation);

    results->ShowGraph(true);
    TTimeCourseGraphForm* graph = results->GraphForm();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(TabTexts(graph->Tabs()), QStringList{"Sheet1"});
    // Estimations have no view switch, so ViewAction is null.
    EXPECT_EQ(graph->ViewAction, nullptr);
    // Variable S (index 3): its measured points in its colour, on its axis, not in the
    // legend; the time axis spans the sheet.
    QCPGraph* line = graph->Series(0, 3);
    QCPGraph* measured = graph->MeasuredSeries(0, 3);
    ASSERT_NE(measured, nullptr);
    EXPECT_EQ(measured->dataCount(), measuredRows);
    EXPECT_NEAR(measured->data()->at(1)->value, measuredS1, 1e-5); // the CSV's 6 digits
    EXPECT_EQ(measured->lineStyle(), QCPGraph::lsNone);
    EXPECT_EQ(measured->scatterStyle().shape(), QCPScatterStyle::ssDisc);
    EXPECT_EQ(measured->pen().color(), line->pen().color());
    EXPECT_EQ(measured->valueAxis(), line->valueAxis());
    EXPECT_FALSE(graph->ActiveChart()->legend->hasItemWithPlottable(measured));
    EXPECT_EQ(graph->ActiveChart()->xAxis->range().upper, 20.0);
    // Axis titles name the lines only.
    EXPECT_EQ(graph->ActiveChart()->yAxis->label(), "E, ES, P, S");
    // A new colour for S goes to its measured points too.
    graph->SetVariableColour(3, QColor(Qt::darkCyan));
    // The new colour is applied to both the line and its measured series.
    EXPECT_EQ(measured->pen().color(), QColor(Qt::darkCyan));
    ASSERT_NE(graph->ResultsPanel(), nullptr);
    EXPECT_TRUE(graph->ResultsPanel()->isVisibleTo(graph));
    EXPECT_EQ(graph->ResultsPanel()->Grid()->item(0, 0)->text(), "Catalysis");

    // Only the lines shown carry measured points.
    auto& preference = results->Preferences().TimeCourse;
    // Only S is shown on the left axis. RebuildGraph reapplies the preferences, so the measured
    // series of E, which is now hidden, is turned off too.
    preference.LeftAxisVariables = {"S"};
    graph->RebuildGraph();
    EXPECT_FALSE(graph->MeasuredSeries(0, 0)->visible());
    EXPECT_TRUE(graph->MeasuredSeries(0, 3)->visible());

    results->ShowNumericalData();
    TCalculationDataForm* table = results->DataForm();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(TabTexts(table->Tabs()), QStringList{"Sheet1"});
    EXPECT_TRUE(table->ResultsPanel()->isVisibleTo(table));
    EXPECT_TRUE(table->ResultsPanel()->FitnessText().endsWith(" %"));
    const QString path = QString::fromStdString((temp.path() / "estimation.xlsx").string());
    // ChooseFile is replaced so that SaveAction writes to the given path without showing a file
    // dialog.
    table->ChooseFile = [&](QWidget*, const QString&, const QString&) { return path; };
    table->SaveAction->trigger();
    EXPECT_TRUE(ui.errors.empty());

    // Sheet 1 holds a Name/Value header, one row for the single unknown, Catalysis, and the
    // average relative error in row 3.
    auto book = ReadWorkbook(path.toStdString());
    ASSERT_EQ(book->GetSheetCount(), 2);
    EXPECT_EQ(book->GetSheetName(0), "Sheet1");
    EXPECT_EQ(book->GetSheetName(1), "Optimization Results");
    book->PutSheetNo(1);
    EXPECT_EQ(book->GetString(0, 0), "Name");
    EXPECT_EQ(book->GetString(0, 1), "Value");
    EXPECT_EQ(book->GetString(1, 0), "Catalysis");
    TCell value = book->GetCell(1, 1);
    ASSERT_EQ(value.Type, TCell::Kind::Number);
    // The numbers written to the sheet must match the values kept in the analyses' optimization
    // conditions.
    EXPECT_NEAR(value.Number, analyses->OptConditions().EstimatedValues[0], 1e-7);
    EXPECT_EQ(book->GetString(3, 0), "Average of relative error");
    TCell fitness = book->GetCell(3, 1);
    ASSERT_EQ(fitness.Type, TCell::Kind::Number);
    EXPECT_NEAR(fitness.Number, analyses->OptConditions().FinalFitness, 1e-6);

    // The estimation phase plane: simulated and measured points on the sheet's tab.
    results->ShowPhasePlane();
    TSelectReactantsDialog* select = results->SelectDialog();
    ASSERT_NE(select, nullptr);
    TReactantLists::SelectNames(select->Lists()->Left(), {"P", "S"});
    QTest::mouseClick(select->Lists()->MoveRightButton(), Qt::LeftButton);
    QTest::mouseClick(select->OkButton(), Qt::LeftButton);
    TPhasePlaneDiagramForm* phase = results->PhasePlaneForm();
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(TabTexts(phase->Tabs()), QStringList{"Sheet1"});
    // Graph 1 holds the measured points, one per CSV row; graph 0 holds the simulated points.
    ASSERT_EQ(phase->ActiveChart()->graphCount(), 2);
    EXPECT_EQ(phase->ActiveChart()->graph(1)->dataCount(), measuredRows);
}

TEST_F(ResultsVariantsTest, ATimeCourseAfterTheVirtualLabStartsFromTheConditionsBeforeIt) {
    results->RunTimeCourse(nullptr);
    TTimeCourseConditionsForm* conditions = results->ConditionsForm();
    ASSERT_NE(conditions, nullptr);
    // End time 12 and 250 plot points are the conditions the Virtual Lab must not overwrite.
    conditions->EndTime->setText("12");
    conditions->PlotPoints->setValue(250);
    QTest::mouseClick(conditions->CalculateButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return results->ResultsMessage() != nullptr; }, 60000));
    QTest::mouseClick(results->ResultsMessage()->OkButton, Qt::LeftButton);

    // The handler starts the lab and waits until its time text reaches 1, with 1e-9 slack for
    // rounding. It then aborts, waits for the lab to end and closes it with Ok.
    analyses->VirtualLabPace = 0.02;
    TModalScript lab;
    lab.On<TVirtualLabForm>([&](TVirtualLabForm* form) {
        QTest::mouseClick(form->StartButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->TimeText().trimmed().toDouble() >= 1.0 - 1e-9; }, 10000));
        QTest::mouseClick(form->AbortButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Ended(); }, 10000));
        QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    });
    lab.Start();
    analyses->OpenVirtualLab(nullptr);
    ASSERT_TRUE(lab.Done());
    // The lab's data replace CalcData and count as valid time-course results.
    ASSERT_EQ(dataset.CalcData.CalcMode, CalcModeKind::VirtualLab);
    ASSERT_TRUE(results->ResultsValid());
    // The Virtual Lab's data are viewed as a time course.
    EXPECT_EQ(results->CurrentVariant(), ResultVariant::TimeCourse);
    results->ShowNumericalData();
    ASSERT_NE(results->DataForm(), nullptr);
    // This row count is the baseline for the cancel check below.
    const int shownRows = results->DataForm()->Table(0)->model()->rowCount();
    EXPECT_EQ(shownRows, dataset.CalcData.RowCount);

    // Cancelling the next time course leaves the Virtual Lab's rows intact...
    results->RunTimeCourse(nullptr);
    conditions = results->ConditionsForm();
    ASSERT_NE(conditions, nullptr);
    // The form offers 12 and 250 again, the values of the last time course, not the lab's.
    EXPECT_DOUBLE_EQ(conditions->Conditions().EndTime, 12.0);
    EXPECT_EQ(conditions->PlotPoints->value(), 250);
    QTest::mouseClick(conditions->CancelButton, Qt::LeftButton);
    // Refill reads the data again. An unchanged row count shows that cancelling left CalcData as
    // the lab wrote it.
    results->DataForm()->Refill();
    EXPECT_EQ(results->DataForm()->Table(0)->model()->rowCount(), shownRows);
    // ...and the one after still starts from the conditions before the Virtual Lab.
    results->RunTimeCourse(nullptr);
    ASSERT_NE(results->ConditionsForm(), nullptr);
    EXPECT_DOUBLE_EQ(results->ConditionsForm()->Conditions().EndTime, 12.0);
    EXPECT_EQ(results->ConditionsForm()->PlotPoints->value(), 250);
    // Rejecting closes the form without running a calculation.
    results->ConditionsForm()->reject();
}

TEST_F(ResultsVariantsTest, ScanAndEstimationWindowsRecallEarlierConditionsWithF5AndF6) {
    // Two scans fill the history. The next form opens with the newest entry; F5 steps back to
    // older entries and F6 steps forward.
    Scan("1 2", 10);
    Scan("5 6 7", 30);
    TModalScript script;
    script.On<TScanConditionsForm>([&](TScanConditionsForm* form) {
        // The values are shown with ", " between them, whatever separators were typed.
        EXPECT_EQ(form->SpecifyEdit()->text(), "5, 6, 7");
        QTest::keyClick(form->SpecifyEdit(), Qt::Key_F5);
        EXPECT_EQ(form->SpecifyEdit()->text(), "1, 2");
        EXPECT_DOUBLE_EQ(form->EndTimeBox()->value(), 10.0);
        EXPECT_EQ(form->Targets()->currentItem()->text(), "S");
        QTest::keyClick(form->SpecifyEdit(), Qt::Key_F5); // the oldest stays
        EXPECT_EQ(form->SpecifyEdit()->text(), "1, 2");
        QTest::keyClick(form->SpecifyEdit(), Qt::Key_F6);
        EXPECT_EQ(form->SpecifyEdit()->text(), "5, 6, 7");
        EXPECT_DOUBLE_EQ(form->EndTimeBox()->value(), 30.0);
        QTest::mouseClick(ButtonOf(form, "Scan"), Qt::LeftButton);
    });
    script.Start();
    analyses->RunScan(nullptr);
    EXPECT_TRUE(script.Done());
    // Accepting the same conditions again added no entry.
    EXPECT_EQ(analyses->ScanHistory.Count(), 2);

    // The estimation windows: the first window and the method window.
    TOptConditions opt;
    opt.Unknowns = {{"Catalysis", 0.1, 0, 0, false, 0}};
    int plotPoints = 100;
    TConditionsHistory history;
    // Two text entries. After one F5, the form shows method index 1 and allowance 5, the values of
    // the first entry appended.
    history.Append({"1", "5.00", "300"});
    history.Append({"0", "2.00", "100"});
    TEstimationConditionsForm first(opt, plotPoints, history, nullptr);
    first.show();
    QTest::keyClick(first.MethodBox(), Qt::Key_F5);
    EXPECT_EQ(first.MethodBox()->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(first.AllowanceBox()->value(), 5.0);

    TConditionsHistory guesses;
    TMPConditionsForm powell(ui, nullptr);
    // Prepare fills the grid from opt and uses the given history for guesses. Pressing Estimate
    // stores the guess 0.5 as its single entry.
    powell.Prepare(opt, guesses);
    powell.Grid()->SetText(0, 1, "0.5");
    powell.show();
    QTest::mouseClick(ButtonOf(&powell, "Estimate"), Qt::LeftButton);
    ASSERT_EQ(guesses.Count(), 1);
    powell.Grid()->SetText(0, 1, "2");
    // After 2 is typed, F5 on the grid brings back the stored guess, 0.5.
    QTest::keyClick(powell.Grid(), Qt::Key_F5);
    EXPECT_EQ(powell.Grid()->Text(0, 1), "0.5");
}

} // namespace
} // namespace kr
