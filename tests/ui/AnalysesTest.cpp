// The analysis windows driven as a user would: a scan, estimations from a CSV file and from
// a workbook, a Virtual Lab run with a break point and a perturbation, and the signal
// generator's refusals.
#include "analyses/TimeCourse.h"
#include "document/Document.h"
#include "document/Libraries.h"
#include "engine/ConfigurationDataset.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "results/ExperimentWorkbook.h"
#include "settings/CompilerSearch.h"
#include "settings/Options.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/analyses/AnalysisWindows.h"
#include "ui/analyses/EstimationConditionsForms.h"
#include "ui/analyses/EstimationProgressForm.h"
#include "ui/analyses/EstimationResultsForm.h"
#include "ui/analyses/ExperimentDataForm.h"
#include "ui/analyses/ScanConditionsForm.h"
#include "ui/analyses/SignalGeneratorForm.h"
#include "ui/analyses/VirtualLabForm.h"
#include "ui/results/CalculationDataForm.h"
#include "ui/results/GraphPreferences.h"
#include "ui/results/MassBalanceForm.h"
#include "ui/results/PhasePlaneDiagramForm.h"
#include "ui/results/ResultWindows.h"
#include "ui/results/SelectReactantsDialog.h"
#include "ui/results/TimeCourseGraphForm.h"
#include "ui/run/ProgressForm.h"
#include "ui/run/ResultsMessageForm.h"
#include "ui/run/TimeCourseConditionsForm.h"

#include "ModalScript.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace kr {
namespace {

// Returns the first visible push button whose caption matches exactly, or nullptr when none does.
// Hidden buttons are skipped, so a window that shows only one of several same-named buttons at a
// time yields the one on screen.
QPushButton* Button(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

// Each test gets its own temporary folders, options and dataset. The dataset holds the
// EnzymeReaction example as read from the source tree, and the analysis windows are built over all
// of these.
class AnalysesTest : public ::testing::Test {
protected:
    // Members are built in declaration order, not in the order of this list, so ui exists before
    // dataset takes it and dataset exists before temp.
    AnalysesTest() : dataset(ui), temp(std::filesystem::temp_directory_path(), "analyses-ui-") {
        // The folders all point into the private temporary folder, so files the windows write,
        // such as VL.CSV, land where the tests can read them and nothing outside is touched.
        folders.temporary = temp.path();
        folders.configuration = temp.path() / "config";
        folders.documents = temp.path() / "documents";
        std::filesystem::create_directories(folders.configuration);
        std::filesystem::create_directories(folders.documents);
        // An empty bin folder is created and given as the compiler search path.
        std::filesystem::create_directories(temp.path() / "bin");
        search.searchPath = (temp.path() / "bin").string();
        // Options take the folders, ui and search filled above. They are therefore built here in
        // the body and not in the initialiser list.
        options = std::make_unique<TOptions>(folders, ui, search);
        TDocumentContext context{ui};
        // A failed read is recorded as a test failure, but construction carries on, and the tests
        // then run on whatever scheme was read.
        EXPECT_TRUE(
            ReadDocument(dataset.Scheme, KR_SOURCE_DIR "/examples/EnzymeReaction.krm", context).Ok);
        dataset.Numerical.UseRandSeed = true;
        // The analysis windows are built last, after options exist. Being declared last, they are
        // also destroyed first, before the dataset, options and folders they refer to.
        windows =
            std::make_unique<TAnalysisWindows>(folders, *options, dataset, libraries, ui, nullptr);
        windows->KeepGAProgressOpen = false;
    }

    // Tests set this parameter's Value to "unknown" before an estimation, and the results then
    // list Catalysis as the estimated value. If the example holds no reaction named Catalysis, it
    // throws instead of returning a dangling reference.
    TKineticVariable& Catalysis() {
        for (TReaction* r : dataset.Scheme.ReactionSymbols())
            if (r->SymbolName == "Catalysis") return r->LocalParameters[0];
        throw std::runtime_error("no Catalysis");
    }

    // The example is read into a separate dataset with its own RecordingInteraction, so messages
    // from this read never reach ui.errors, which tests count. The first ReactantCount + 1
    // variable names of the derived model are returned; for example, three reactants give four
    // names. They serve as the workbook maker's columns.
    std::vector<std::string> Columns() {
        RecordingInteraction quiet;
        TConfigurationDataset copy(quiet);
        TDocumentContext context{quiet};
        ReadDocument(copy.Scheme, KR_SOURCE_DIR "/examples/EnzymeReaction.krm", context);
        copy.DeriveModel();
        return {copy.Model.VariableNames.begin(),
                copy.Model.VariableNames.begin() + copy.Model.ReactantCount + 1};
    }

    // Measurements of the example with Catalysis k = 0.3, as a CSV file.
    std::filesystem::path MakeData() {
        // A separate dataset and interaction keep this run out of the fixture's dataset and error
        // list. Catalysis can then be marked "unknown" in the fixture without changing the data
        // produced here.
        RecordingInteraction quiet;
        TConfigurationDataset truth(quiet);
        TDocumentContext context{quiet};
        ReadDocument(truth.Scheme, KR_SOURCE_DIR "/examples/EnzymeReaction.krm", context);
        // The model is run with the example's own parameter values, so the CSV holds the curves
        // the estimations must reproduce.
        RunTimeCourse(truth, {20.0, 20});
        const TCalculationData& d = truth.CalcData;
        std::filesystem::path path = temp.path() / "data.csv";
        std::ofstream out(path);
        // Header line: the first name is written without a leading comma, because c == 0 writes
        // "", and the rest are prefixed with one.
        for (int c = 0; c < d.ColumnCount; ++c)
            out << (c ? "," : "") << d.ColumnNames[c];
        out << "\n";
        // Only run 0 of the calculation data is written, one line per row. Values use the stream's
        // default precision.
        for (int row = 0; row < d.RowCount; ++row) {
            for (int c = 0; c < d.ColumnCount; ++c)
                out << (c ? "," : "") << d.GetCalcValue(0, c, row);
            out << "\n";
        }
        // The stream closes when the function returns, so the file is complete before any caller
        // imports it.
        return path;
    }

    // Collects the errors and questions the windows raise. Tests compare its entries with the
    // exact message texts, which include the carriage return, line feed and tab characters.
    RecordingInteraction ui;
    Folders folders;
    TCompilerSearch search;
    std::unique_ptr<TOptions> options;
    TLibraries libraries;
    TConfigurationDataset dataset;
    TPrivateFolder temp;
    std::unique_ptr<TAnalysisWindows> windows;
};

// The handlers are registered and Start is called before RunScan. Done is checked after the run
// returns.
TEST_F(AnalysesTest, ScanRunsFromTheConditionsWindowToItsResults) {
    TModalScript script;
    script.On<TScanConditionsForm>([&](TScanConditionsForm* form) {
        // The first click comes before any target is chosen and must give exactly one error.
        QTest::mouseClick(Button(form, "Scan"), Qt::LeftButton);
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_EQ(ui.errors[0], "\r\nSelect a scan target !\t");
        auto items = form->Targets()->findItems("S", Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        form->Targets()->setCurrentItem(items[0]);
        // A minimum of -150 is below the -100% limit named in the message and is refused.
        form->MinimumEdit()->setText("-150");
        QTest::mouseClick(Button(form, "Scan"), Qt::LeftButton);
        EXPECT_EQ(ui.errors.back(),
                  "\r\nThe minimum range must be set to equal to or larger than -100% !\t");
        // A minimum of -10 with three points is accepted. The checks below expect S to be 9.0 in
        // the first run and 11.0 in the last.
        form->MinimumEdit()->setText("-10");
        form->PointsBox()->setValue(3);
        form->EndTimeBox()->setValue(10);
        form->PlotPointsBox()->setValue(100);
        QTest::mouseClick(Button(form, "Scan"), Qt::LeftButton);
    });
    script.Start();
    windows->RunScan(nullptr);
    EXPECT_TRUE(script.Done());
    ASSERT_NE(windows->ScanResults(), nullptr);
    EXPECT_EQ(windows->ScanResults()->windowTitle(), "Parameter Scanning Results");
    EXPECT_EQ(windows->ScanResults()->OutcomeText(), "Calculation has completed.");
    const TCalculationData& data = dataset.CalcData;
    EXPECT_EQ(data.CalcMode, CalcModeKind::ParameterScan);
    ASSERT_EQ(data.RunCount, 3);
    // If "S" is absent, the search returns the names' size, and the ASSERT_LT below stops the test
    // before any out-of-range read.
    const int s =
        static_cast<int>(std::find(data.ColumnNames.begin(), data.ColumnNames.end(), "S") -
                         data.ColumnNames.begin());
    ASSERT_LT(s, data.ColumnCount);
    EXPECT_DOUBLE_EQ(data.GetCalcValue(0, s, 0), 9.0);
    EXPECT_DOUBLE_EQ(data.GetCalcValue(2, s, 0), 11.0);
    // The last row of the last run must hold a computed value in column 4, not MissingValue.
    EXPECT_NE(data.GetCalcValue(2, 4, data.RowCount - 1), MissingValue);
}

TEST_F(AnalysesTest, PowellEstimationFromACsvFileReachesItsResults) {
    // The data comes from a separate dataset. Marking Catalysis unknown afterwards affects only
    // the fixture's dataset, which the estimation uses.
    const auto csv = MakeData();
    Catalysis().Value = "unknown";
    TModalScript script;
    script.On<TExperimentDataForm>([&](TExperimentDataForm* form) {
        EXPECT_EQ(form->windowTitle(), "Time Course Data");
        // Importing must succeed before Next. Pressing Next raises a question, which is recorded
        // in ui.questions and checked by its text.
        ASSERT_TRUE(form->ImportCsv(QString::fromStdString(csv.string())));
        QTest::mouseClick(Button(form, "Next"), Qt::LeftButton);
        EXPECT_EQ(ui.questions.back(),
                  "\r\nTime Course Datasets do not save.\t\r\nCould you start estimation ?");
    });
    script.On<TEstimationConditionsForm>([&](TEstimationConditionsForm* form) {
        // Method index 0 is picked, with an allowance of 1.
        form->MethodBox()->setCurrentIndex(0);
        form->AllowanceBox()->setValue(1);
        QTest::mouseClick(Button(form, "Next"), Qt::LeftButton);
    });
    script.On<TMPConditionsForm>([&](TMPConditionsForm* form) {
        QTest::mouseClick(Button(form, "Estimate"), Qt::LeftButton);
        // The initial guess as first shown in row 0, column 1 is refused. A guess of 0 is refused
        // with its own message, and only 0.1 lets the estimation start.
        EXPECT_EQ(ui.errors.back(), "\r\nInitial Guess of Catalysis is an incorrect value !!\t");
        form->Grid()->SetText(0, 1, "0");
        QTest::mouseClick(Button(form, "Estimate"), Qt::LeftButton);
        EXPECT_EQ(ui.errors.back(), "\r\nInitial Guess can not set 0 !!\t");
        form->Grid()->SetText(0, 1, "0.1");
        QTest::mouseClick(Button(form, "Estimate"), Qt::LeftButton);
    });
    script.Start();
    windows->RunEstimation(nullptr);
    EXPECT_TRUE(script.Done());
    TEstimationResultsForm* results = windows->EstimationResults();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->OutcomeText(), "Estimation has completed.");
    EXPECT_EQ(results->Values()->item(0, 0)->text(), "Catalysis");
    // The estimate must come within 0.01 of 0.3, the value the CSV was generated with.
    EXPECT_NEAR(windows->OptConditions().EstimatedValues[0], 0.3, 0.01);
    EXPECT_TRUE(results->FitnessText().endsWith(" %"));
    EXPECT_EQ(dataset.CalcData.CalcMode, CalcModeKind::Estimation);
}

TEST_F(AnalysesTest, GeneticEstimationFromAWorkbookShowsItsChart) {
    const auto csv = MakeData();
    // A workbook made from the measurements, two sheets.
    TExperimentDataForm maker(ui, nullptr);
    maker.SetColumns(Columns());
    ASSERT_TRUE(maker.ImportCsv(QString::fromStdString(csv.string())));
    // The added sheet becomes index 1. A blank name and the existing name "Sheet1" are both
    // refused, each with its own message.
    maker.CreateSheet();
    ASSERT_TRUE(maker.RenameSheet(1, "Second"));
    EXPECT_FALSE(maker.RenameSheet(1, ""));
    EXPECT_EQ(ui.errors.back(), "\r\nA blank is not accepted in the sheet name.\t");
    EXPECT_FALSE(maker.RenameSheet(1, "Sheet1"));
    EXPECT_EQ(ui.errors.back(), "\r\nSheet1 has already existed !");
    // Errors are cleared so that the run below starts from an empty list and its messages are read
    // alone.
    ui.errors.clear();
    const auto book = temp.path() / "data.xlsx";
    ASSERT_TRUE(maker.SaveWorkbook(QString::fromStdString(book.string())));
    Catalysis().Value = "unknown";

    TModalScript script;
    script.On<TExperimentDataForm>([&](TExperimentDataForm* form) {
        // On failure the last recorded error is printed, or nothing if there is none.
        EXPECT_TRUE(form->OpenWorkbook(QString::fromStdString(book.string())))
            << (ui.errors.empty() ? "" : ui.errors.back());
        // The empty second sheet was skipped on reading.
        EXPECT_EQ(form->SheetCount(), 1);
        EXPECT_EQ(form->windowTitle(), "Time Course Data - data.xlsx");
        QTest::mouseClick(Button(form, "Next"), Qt::LeftButton);
    });
    script.On<TEstimationConditionsForm>([&](TEstimationConditionsForm* form) {
        // Method index 1 leads to the TGAConditionsForm handler below instead of
        // TMPConditionsForm.
        form->MethodBox()->setCurrentIndex(1);
        form->AllowanceBox()->setValue(5);
        QTest::mouseClick(Button(form, "Next"), Qt::LeftButton);
    });
    script.On<TGAConditionsForm>([&](TGAConditionsForm* form) {
        // Row 0 takes a range: column 1 the minimum, column 2 the maximum. A minimum of 0 is
        // refused; 0.01 with population 50 and offspring 10 is accepted.
        form->Grid()->SetText(0, 1, "0");
        form->Grid()->SetText(0, 2, "10");
        QTest::mouseClick(Button(form, "Estimate"), Qt::LeftButton);
        EXPECT_EQ(ui.errors.back(), "\r\nMinimum range can not set 0 !!\t");
        form->Grid()->SetText(0, 1, "0.01");
        form->PopulationBox()->setValue(50);
        form->OffspringBox()->setValue(10);
        QTest::mouseClick(Button(form, "Estimate"), Qt::LeftButton);
    });
    script.Start();
    windows->RunEstimation(nullptr);
    EXPECT_TRUE(script.Done());
    ASSERT_NE(windows->EstimationResults(), nullptr);
    EXPECT_EQ(windows->EstimationResults()->OutcomeText(), "Estimation has completed.");
    EXPECT_EQ(windows->EstimationResults()->Values()->horizontalHeaderItem(2)->text(),
              "Standard Deviation");
    // The GA progress window must still be reachable after the run, with at least one point on its
    // chart, even though KeepGAProgressOpen was set false in the fixture.
    ASSERT_NE(windows->LastGAProgress(), nullptr);
    EXPECT_GT(windows->LastGAProgress()->Chart()->graph(0)->dataCount(), 0);
    // The final fitness must not exceed 5, the allowance set in the conditions form.
    EXPECT_LE(windows->OptConditions().FinalFitness, 5.0);
}

TEST_F(AnalysesTest, VirtualLabPausesAtABreakPointAndTakesAPerturbation) {
    // Five break point slots: 2 and 3 are used and the rest are zero. The status line names 2 as
    // the first one to come.
    windows->VLConditions().BreakPoints = {2.0, 3.0, 0, 0, 0};
    windows->VirtualLabPace = 0.05;
    TModalScript script;
    script.On<TVirtualLabForm>([&](TVirtualLabForm* form) {
        EXPECT_EQ(form->StatusText(), "Ready\nNext break point: 2");
        QTest::mouseClick(form->StartButton(), Qt::LeftButton);
        // Each wait allows up to 10 s. The time text is compared exactly, trailing space included.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Paused(); }, 10000));
        EXPECT_EQ(form->TimeText(), "2.000 ");
        // The pause tells the break point that comes next.
        EXPECT_EQ(form->StatusText(), "Pause !!\nNext break point: 3");
        // A negative value for S is refused and the stored value comes back.
        int row = 0;
        // The grid row whose first column reads "S" is found by a linear search from row 0.
        while (form->Grid()->item(row, 0)->text() != "S")
            ++row;
        const QString stored = form->Grid()->item(row, 1)->text();
        // The refusal and the restoring of the stored value happen within setText, since both are
        // checked on the very next lines.
        form->Grid()->item(row, 1)->setText("-1");
        EXPECT_EQ(ui.errors.back(), "\r\nPerturbation to [S] is an invalid value.\t");
        EXPECT_EQ(form->Grid()->item(row, 1)->text(), stored);
        // An expression is accepted and shown evaluated: 2*2.5 becomes 5 in the grid's
        // "5.0000000E0" form.
        form->Grid()->item(row, 1)->setText("2*2.5");
        EXPECT_EQ(form->Grid()->item(row, 1)->text(), "5.0000000E0");
        QTest::mouseClick(form->RestartButton(), Qt::LeftButton);
        // The test first waits for the run to leave the pause and then for it to pause again.
        // Waiting only for Paused would return at once on the old pause at 2.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Paused(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Paused(); }, 10000));
        EXPECT_EQ(form->TimeText(), "3.000 ");
        // Aborted while paused: nothing of the run can be changed any more.
        QTest::mouseClick(form->AbortButton(), Qt::LeftButton);
        // After the abort, the graph preferences and break point buttons are disabled before Ok
        // closes the window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Ended(); }, 10000));
        EXPECT_TRUE(form->StatusText().startsWith("Calculation has been aborted !!"));
        EXPECT_FALSE(form->GraphPreferencesButton()->isEnabled());
        EXPECT_FALSE(form->BreakPointsButton()->isEnabled());
        QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    });
    script.Start();
    windows->OpenVirtualLab(nullptr);
    EXPECT_TRUE(script.Done());
    const TCalculationData& data = dataset.CalcData;
    EXPECT_EQ(data.CalcMode, CalcModeKind::VirtualLab);
    // If rows are evenly spaced from zero, row 10 at 2.0 puts 3.0 at row 15, which needs at least
    // 16 rows.
    ASSERT_GE(data.RowCount, 16);
    EXPECT_NEAR(data.GetCalcValue(0, 0, 10), 2.0, 1e-9);
    const int s =
        static_cast<int>(std::find(data.ColumnNames.begin(), data.ColumnNames.end(), "S") -
                         data.ColumnNames.begin());
    // Row 10, the break point row, holds S at 5.0, the perturbed value, rather than its stored
    // value.
    EXPECT_DOUBLE_EQ(data.GetCalcValue(0, s, 10), 5.0);
    // VL.CSV holds one line per output point after the initial row.
    std::ifstream in(temp.path() / "VL.CSV");
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    EXPECT_EQ(lines, data.RowCount - 1);
}

TEST_F(AnalysesTest, VirtualLabGraphDrawsWithTheGraphPreferencesAndGivesTheirListsBack) {
    // The preference lives on the stack and is handed in by pointer. Its lists are checked while
    // the window is open and again after it closes.
    TTimeCourseGraphPreference preference;
    preference.LineWidth = 3;
    // The hex value maps byte by byte to red, green and blue; graph 1's pen is expected as (0x12,
    // 0x34, 0x56).
    preference.VariableColours[1] = 0x123456;
    // These "old" lists are replaced while the window is open and must come back afterwards.
    preference.GraphVariables = {"old"};
    preference.RightAxisVariables = {"old"};
    windows->SetGraphPreference(&preference);
    TModalScript script;
    script.On<TVirtualLabForm>([&](TVirtualLabForm* form) {
        QCustomPlot* graph = form->Graph();
        ASSERT_GE(graph->graphCount(), 2);
        EXPECT_EQ(graph->graph(1)->pen().color(), QColor(0x12, 0x34, 0x56));
        EXPECT_EQ(graph->graph(0)->pen().width(), 3);
        // While the window is open every variable is listed and on the left axis.
        ASSERT_EQ(preference.GraphVariables.size(), static_cast<size_t>(graph->graphCount()));
        EXPECT_EQ(QString::fromStdString(preference.GraphVariables[0]), graph->graph(0)->name());
        EXPECT_EQ(preference.LeftAxisVariables, preference.GraphVariables);
        EXPECT_TRUE(preference.RightAxisVariables.empty());
        EXPECT_EQ(form->width(), 939);

        // A double-click on a series picks its colour, kept in the preferences.
        form->ChooseColourOf = [](QWidget*, const QColor&) { return QColor(10, 20, 30); };
        emit graph->plottableDoubleClick(graph->graph(0), 0, nullptr);
        EXPECT_EQ(graph->graph(0)->pen().color(), QColor(10, 20, 30));
        // QColor(10, 20, 30) is stored as 0x0A141E: 0x0A = 10, 0x14 = 20 and 0x1E = 30.
        EXPECT_EQ(preference.VariableColours[0], 0x0A141Eu);
        // Cancelled: nothing changes.
        form->ChooseColourOf = [](QWidget*, const QColor&) { return QColor(); };
        emit graph->plottableDoubleClick(graph->graph(0), 0, nullptr);
        EXPECT_EQ(graph->graph(0)->pen().color(), QColor(10, 20, 30));

        // The preference window puts the first variable on the right axis and fixes the
        // left scale: the window widens and the axes follow.
        const std::string first = preference.GraphVariables[0];
        // The connected lambda calls edit through a reference. Reassigning edit below changes what
        // the next button click runs without connecting again.
        std::function<void()> edit = [&] {
            preference.RightAxisVariables = {first};
            preference.LeftAxisVariables.erase(preference.LeftAxisVariables.begin());
            preference.LeftAxisAuto = false;
            preference.LeftAxisMin = 0;
            preference.LeftAxisMax = 7;
        };
        // With form as the context object, the connection is dropped when the form is destroyed.
        QObject::connect(form, &TVirtualLabForm::GraphPreferencesRequested, form, [&] { edit(); });
        QTest::mouseClick(form->GraphPreferencesButton(), Qt::LeftButton);
        // Putting a variable on the right axis widens the window from 939 to 999, 60 pixels. Going
        // back to the left axis restores 939.
        EXPECT_EQ(form->width(), 999);
        EXPECT_EQ(graph->graph(0)->valueAxis(), graph->yAxis2);
        EXPECT_EQ(graph->graph(1)->valueAxis(), graph->yAxis);
        EXPECT_EQ(graph->yAxis2->label(), graph->graph(0)->name());
        // The left axis label is the graph names joined by ", ". Graph 0's name must have left it
        // and become the right axis label.
        EXPECT_FALSE(graph->yAxis->label().split(", ").contains(graph->graph(0)->name()));
        // LeftAxisAuto is off with LeftAxisMax at 7, so the left range ends at 7.
        EXPECT_DOUBLE_EQ(graph->yAxis->range().upper, 7.0);
        edit = [&] {
            preference.RightAxisVariables.clear();
            preference.LeftAxisVariables = preference.GraphVariables;
        };
        QTest::mouseClick(form->GraphPreferencesButton(), Qt::LeftButton);
        EXPECT_EQ(form->width(), 939);
        EXPECT_EQ(graph->graph(0)->valueAxis(), graph->yAxis);
        QTest::mouseClick(form->CancelButton(), Qt::LeftButton);
    });
    script.Start();
    windows->OpenVirtualLab(nullptr);
    EXPECT_TRUE(script.Done());
    // The lists are given back; the chosen colour stays.
    EXPECT_EQ(preference.GraphVariables, std::vector<std::string>{"old"});
    EXPECT_EQ(preference.RightAxisVariables, std::vector<std::string>{"old"});
    EXPECT_EQ(preference.VariableColours[0], 0x0A141Eu);
}

TEST_F(AnalysesTest, SignalGeneratorTellsARefusalOnceAndItsPreviewFollowsThePoints) {
    TReactant sine("Sine Wave");
    sine.SymbolName = "Sig";
    sine.LocalParameters = {{"Amplitude", "1.0", false},
                            {"Offset", "0.0", false},
                            {"Cycle", "10", false},
                            {"Phase", "0", true}};
    // The sine wave form gets four parameters; Phase is the only one with true as the third value.
    TSignalGeneratorForm form(sine, dataset, ui, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QLineEdit* cycle = form.Field("Cycle");
    cycle->setText("0");
    // Leaving the field by pressing "Ok" checks it on leaving and on "Ok": told once.
    emit cycle->editingFinished();
    form.OnOk();
    EXPECT_EQ(ui.errors.size(), 1u);
    // A refused Ok leaves the form open. Each further OnOk records one more error.
    EXPECT_TRUE(form.isVisible());
    form.OnOk(); // asked again, told again
    EXPECT_EQ(ui.errors.size(), 2u);

    TReactant arbitrary("Arbitrary Signal");
    // Points are (time, value) pairs. The preview's largest value is 2.0, taken from the point at
    // time 0.
    arbitrary.PerturbationPoints = {{"0", "2"}, {"5", "1"}};
    TSignalGeneratorForm points(arbitrary, dataset, ui, nullptr);
    // The scan starts from 0, so only positive peaks register. That is enough here, since all
    // values are positive.
    auto largest = [&] {
        double value = 0;
        for (const QCPGraphData& p : *points.Preview()->graph(0)->data())
            value = std::max(value, p.value);
        return value;
    };
    EXPECT_EQ(largest(), 2.0);
    // Editing cell (1, 2) redraws the preview, which now peaks at 4.0, and marks the form as
    // modified.
    points.Points()->item(1, 2)->setText("4");
    EXPECT_EQ(largest(), 4.0);
    EXPECT_TRUE(points.Modified());
}

TEST_F(AnalysesTest, SignalGeneratorRefusesBadInputWithTheMessages) {
    TReactant sine("Sine Wave");
    sine.SymbolName = "Sig";
    sine.LocalParameters = {{"Amplitude", "1.0", false},
                            {"Offset", "0.0", false},
                            {"Cycle", "10", false},
                            {"Phase", "0", true}};
    TSignalGeneratorForm form(sine, dataset, ui, nullptr);
    EXPECT_EQ(form.windowTitle(), "Signal Generator");
    // The freshly built preview already holds 1001 points before any input.
    EXPECT_EQ(form.Preview()->graph(0)->dataCount(), 1001);
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    } cases[] = {{"Cycle", "0", "\r\nIncorrect value.\t"},
                 {"Amplitude", "abc", "\r\nIncorrect value.\t"},
                 {"Offset", "-1", "\r\nIncorrect value.\t"}};
    for (const Case& c : cases) {
        QLineEdit* edit = form.Field(c.field);
        const QString old = edit->text();
        edit->setText(c.text);
        // Errors are cleared after setText, so only what OnOk reports is counted, which must be
        // exactly one message.
        ui.errors.clear();
        form.OnOk();
        ASSERT_EQ(ui.errors.size(), 1u) << c.field;
        EXPECT_EQ(ui.errors[0], c.message);
        // After a refusal, the reactant's parameter still holds the old text.
        EXPECT_EQ(sine.parameter(c.field)->Value, old.toStdString()); // nothing stored
        // The old text is put back so that each case has only one bad field.
        edit->setText(old);
    }

    TReactant noise("Uniform Noise");
    // Base 1 with Bound 2 is refused: the message asks for the base to be larger than the bound.
    noise.LocalParameters = {{"Base", "1", false}, {"Bound", "2", false}};
    TSignalGeneratorForm noiseForm(noise, dataset, ui, nullptr);
    ui.errors.clear();
    noiseForm.OnOk();
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nThe base must be larger than the bound !!\t");

    TReactant gauss("Gaussian Noise");
    // Mean 1 with Variance 3 is refused in the same way.
    gauss.LocalParameters = {{"Mean", "1", false}, {"Variance", "3", false}};
    TSignalGeneratorForm gaussForm(gauss, dataset, ui, nullptr);
    ui.errors.clear();
    gaussForm.OnOk();
    EXPECT_EQ(ui.errors.back(), "\r\nThe mean must be larger than the variance !!\t");

    TReactant arbitrary("Arbitrary Signal");
    // Start time 1 is refused. The form sets cell (0, 1) to "0" in its place, so the second OnOk
    // succeeds and stores time "0".
    arbitrary.PerturbationPoints = {{"1", "2"}, {"5", "0"}};
    TSignalGeneratorForm arbitraryForm(arbitrary, dataset, ui, nullptr);
    ui.errors.clear();
    arbitraryForm.OnOk();
    EXPECT_EQ(ui.errors.back(), "\r\nThe start time must be 0.\t");
    EXPECT_EQ(arbitraryForm.Points()->Text(0, 1), "0");
    arbitraryForm.OnOk(); // now accepted and stored
    EXPECT_EQ(arbitrary.PerturbationPoints[0].Time, "0");
}

} // namespace
} // namespace kr

namespace kr {
namespace {

// Screenshots of the windows with real results and the repaint intervals of the live
// charts; runs only when KR_SCREENSHOT_DIR names a folder.
TEST_F(AnalysesTest, Screenshots) {
    // Without the variable the test is skipped, so ordinary runs write no files.
    const QString dir = qEnvironmentVariable("KR_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "KR_SCREENSHOT_DIR not set";
    // The window is shown and given 100 ms to paint before its contents are grabbed into dir/name.
    auto save = [&](QWidget* w, const QString& name) {
        w->show();
        QTest::qWait(100);
        w->grab().save(dir + "/" + name);
    };
    // The result windows follow the analyses as in the program.
    TResultWindows results(dataset, ui, nullptr, temp.path() / "run");
    // The result windows are attached to the analyses, and each block below opens them after its
    // run.
    results.AttachAnalyses(*windows);
    // The graph form is resized and rebuilt before its grab, so the picture uses the 900 by 560
    // size.
    auto showGraph = [&] {
        results.ShowGraph(true);
        results.GraphForm()->resize(900, 560);
        results.GraphForm()->RebuildGraph();
        return results.GraphForm();
    };
    TModalScript scan;
    scan.On<TScanConditionsForm>([&](TScanConditionsForm* form) {
        auto items = form->Targets()->findItems("S", Qt::MatchExactly);
        form->Targets()->setCurrentItem(items[0]);
        form->EndTimeBox()->setValue(20);
        save(form, "scan-conditions.png");
        QTest::mouseClick(Button(form, "Scan"), Qt::LeftButton);
    });
    scan.Start();
    windows->RunScan(nullptr);
    save(windows->ScanResults(), "scan-results.png");
    results.ShowNumericalData();
    save(results.DataForm(), "scan-table.png");
    TTimeCourseGraphForm* graph = showGraph();
    save(graph, "scan-graph.png");
    graph->ViewAction->trigger();
    graph->Tabs()->setCurrentIndex(3);
    save(graph, "scan-graph-by-variable.png");
    // All result windows are closed before the next analysis.
    results.CloseAll();

    // A genetic-algorithm estimation of two rate constants that runs for a number of
    // generations, so that its chart shows the elite fitness falling.
    const auto csv = MakeData();
    Catalysis().Value = "unknown";
    // Release's first local parameter is marked unknown as well, so the GA estimates two values.
    for (TReaction* r : dataset.Scheme.ReactionSymbols())
        if (r->SymbolName == "Release") r->LocalParameters[0].Value = "unknown";
    TModalScript estimate;
    estimate.On<TExperimentDataForm>([&](TExperimentDataForm* form) {
        form->ImportCsv(QString::fromStdString(csv.string()));
        save(form, "experiment-data.png");
        QTest::mouseClick(Button(form, "Next"), Qt::LeftButton);
    });
    estimate.On<TEstimationConditionsForm>([&](TEstimationConditionsForm* form) {
        form->MethodBox()->setCurrentIndex(1);
        form->AllowanceBox()->setValue(1);
        save(form, "estimation-conditions.png");
        QTest::mouseClick(Button(form, "Next"), Qt::LeftButton);
    });
    estimate.On<TGAConditionsForm>([&](TGAConditionsForm* form) {
        // Every row of the grid, one per unknown, gets the range 0.01 to 10.
        for (int row = 0; row < form->Grid()->rowCount(); ++row) {
            form->Grid()->SetText(row, 1, "0.01");
            form->Grid()->SetText(row, 2, "10");
        }
        form->PopulationBox()->setValue(100);
        form->OffspringBox()->setValue(60);
        save(form, "estimation-ga-conditions.png");
        QTest::mouseClick(Button(form, "Estimate"), Qt::LeftButton);
    });
    estimate.Start();
    const auto started = std::chrono::steady_clock::now();
    windows->RunEstimation(nullptr);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The number of points on the chart's first graph is reported as the generation count.
    const int generations = windows->LastGAProgress()->Chart()->graph(0)->dataCount();
    std::printf("GA estimation: %.1f s, %d generations shown\n", seconds, generations);
    save(windows->LastGAProgress(), "estimation-progress.png");
    save(windows->EstimationResults(), "estimation-results.png");
    // The repaint intervals are copied here, before the Virtual Lab run, so each report reads the
    // list as it stood after its own run.
    std::vector<double> ga = windows->LastChartRepaints;
    results.ShowNumericalData();
    results.DataForm()->resize(900, 480);
    save(results.DataForm(), "estimation-table.png");
    save(showGraph(), "estimation-graph.png");
    results.CloseAll();

    // The estimated parameters are given back fixed values, 0.3 and 0.5, so the Virtual Lab can
    // run.
    Catalysis().Value = "0.3";
    for (TReaction* r : dataset.Scheme.ReactionSymbols())
        if (r->SymbolName == "Release") r->LocalParameters[0].Value = "0.5";
    windows->VLConditions().BreakPoints = {4.0, 0, 0, 0, 0};
    TModalScript lab;
    lab.On<TVirtualLabForm>([&](TVirtualLabForm* form) {
        QTest::mouseClick(form->StartButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Paused(); }, 20000));
        int row = 0;
        while (form->Grid()->item(row, 0)->text() != "S")
            ++row;
        // At the pause at 4, S is set to 8. The wait then lasts until the time shown reaches 9,
        // with 1e-9 of slack for the text conversion.
        form->Grid()->item(row, 1)->setText("8");
        QTest::mouseClick(form->RestartButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return form->TimeText().trimmed().toDouble() >= 9.0 - 1e-9; }, 20000));
        save(form, "virtual-lab.png");
        QTest::mouseClick(form->AbortButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->Ended(); }, 10000));
        QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    });
    lab.Start();
    windows->OpenVirtualLab(nullptr);
    std::vector<double> vl = windows->LastChartRepaints;

    TReactant sine("Sine Wave");
    sine.SymbolName = "Signal";
    sine.LocalParameters = {{"Amplitude", "1.0", false},
                            {"Offset", "0.5", false},
                            {"Cycle", "10", false},
                            {"Phase", "0", true}};
    TSignalGeneratorForm generator(sine, dataset, ui, nullptr);
    save(&generator, "signal-generator.png");

    // The vector is taken by value and changed locally. The first interval is dropped if there is
    // more than one, and the rest are sorted so the median is ms[size / 2] and the maximum is the
    // last entry. For example, {50, 10, 30, 20} becomes {10, 20, 30}, giving a mean of 20, a
    // median of 20 and a maximum of 30.
    auto report = [](const char* what, std::vector<double> ms) {
        if (ms.size() > 1) ms.erase(ms.begin());
        if (ms.empty()) return;
        std::sort(ms.begin(), ms.end());
        double sum = 0;
        for (double m : ms)
            sum += m;
        std::printf("%s: %zu repaints, interval mean %.1f ms, median %.1f ms, max %.1f ms\n", what,
                    ms.size(), sum / ms.size(), ms[ms.size() / 2], ms.back());
    };
    report("GA progress chart", ga);
    report("Virtual Lab live graph", vl);
}

} // namespace
} // namespace kr
