#include "ui/analyses/AnalysisWindows.h"

#include "analyses/CompilerModelSource.h"
#include "analyses/Estimation.h"
#include "analyses/ParallelRuns.h"
#include "analyses/ScanCalculation.h"
#include "document/Libraries.h"
#include "engine/ConfigurationDataset.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "settings/NumericalChecks.h"
#include "settings/Options.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/analyses/EstimationConditionsForms.h"
#include "ui/analyses/EstimationProgressForm.h"
#include "ui/analyses/EstimationResultsForm.h"
#include "ui/analyses/ExperimentDataForm.h"
#include "ui/analyses/ScanConditionsForm.h"
#include "ui/analyses/SignalGeneratorForm.h"
#include "ui/analyses/VirtualLabForm.h"

#include <QPushButton>

#include <chrono>

namespace kr {

TAnalysisWindows::TAnalysisWindows(const Folders& folders, TOptions& options,
                                   TConfigurationDataset& dataset, TLibraries& libraries,
                                   Interaction& ui, QWidget* parent)
    : QObject(parent), folders_(folders), options_(options), dataset_(dataset),
      libraries_(libraries), ui_(ui), parent_(parent) {}

TAnalysisWindows::~TAnalysisWindows() {
    CloseAll();
    delete experimentData_;
    delete gaConditions_;
    delete mpConditions_;
}

TExperimentDataForm* TAnalysisWindows::ExperimentData() {
    if (!experimentData_) experimentData_ = new TExperimentDataForm(ui_, parent_);
    return experimentData_;
}

// Steps shared by the analyses: the numerical settings are checked, compartments
// normalised, the model derived and the run conditions prepared.
bool TAnalysisWindows::PrepareModel() {
    try {
        CheckNumericalSettings(dataset_.Numerical);
    } catch (const Error& e) {
        ui_.error(std::string("\r\n") + e.what() + "\t");
        return false;
    }
    dataset_.NormalizeCompartments();
    if (!dataset_.DeriveModel()) return false;
    dataset_.PrepareRunConditions();
    TCalculationData& data = dataset_.CalcData;
    const std::vector<std::string> before = data.ColumnNames;
    data.ColumnCount = dataset_.Model.ReactantCount + 1;
    data.ColumnNames = dataset_.Model.VariableNames;
    data.VariablesChanged = data.VariablesChanged || before != data.ColumnNames;
    RestoreAfterVirtualLab();
    return true;
}

void TAnalysisWindows::RestoreAfterVirtualLab() {
    if (!afterVirtualLab_) return;
    afterVirtualLab_ = false;
    // Only the values of the next run: DataEndTime and RowCount describe the rows held,
    // which the result windows may still show if the next command is cancelled.
    dataset_.CalcData.EndTime = savedEndTime_;
    dataset_.CalcData.PlotPoints = savedPlotPoints_;
}

std::function<std::unique_ptr<TCompiledModelSource>(int)> TAnalysisWindows::CompiledSources() {
    if (!options_.UseCompiler) return {};
    // One build of the model for every worker of the command.
    sharedBuild_ = std::make_unique<TSharedCompilerModelSource>(options_, folders_.temporary);
    return [this](int) { return sharedBuild_->Worker(); };
}

void TAnalysisWindows::RunScan(QWidget* parent) {
    if (!PrepareModel()) return;
    if (dataset_.CountUnknowns() > 0) return;
    FillScanTargets(dataset_.Model, scan_);
    TScanConditionsForm conditions(scan_, dataset_.Model, dataset_.CalcData, ScanHistory, ui_,
                                   parent);
    if (conditions.exec() != QDialog::Accepted) return;
    ComputeScanValues(scan_, ScanBaseValue(dataset_, scan_));

    TCalcProgressForm progress(tr("Scanning..."), tr("Scanning progress:"), parent);
    TScanOutcome outcome;
    TScanRunOptions run;
    run.Abort = &progress.AbortFlag;
    run.Progress = [&progress](int percent) { progress.Upper = percent; };
    const auto start = std::chrono::steady_clock::now();
    try {
        auto workers = MakeModelRuns(dataset_, std::min(DefaultWorkerCount(), scan_.ScanPointCount),
                                     CompiledSources());
        for (auto& worker : workers)
            worker->Progress = [&progress](int percent) { progress.Calculation = percent; };
        RunWithProgress(progress,
                        [&] { outcome = ScanCalculation(dataset_, scan_, workers, run); });
    } catch (const Error& e) {
        workFolders_.clear();
        ui_.error(std::string("\r\n") + e.what() + "\t");
        return;
    }
    workFolders_.clear();
    TCalculationData& data = dataset_.CalcData;
    data.CalcMode = CalcModeKind::ParameterScan;
    data.CalcStatus = outcome.Status;
    data.CalcErrorCode = outcome.ErrorCode;
    data.CalcTime =
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
    QString text;
    switch (outcome.Status) {
    case CalcStatusKind::Completed:
        text = "Calculation has completed.";
        break;
    case CalcStatusKind::Aborted:
        text = "Calculation has been aborted !!";
        break;
    default:
        text = FromStd("Calculation error !!" + CalcErrorText(outcome.ErrorCode) + ".");
    }
    delete scanResults_;
    scanResults_ =
        new TCalcResultsForm(tr("Parameter Scanning Results"), text, data.CalcTime, parent);
    scanResults_->setAttribute(Qt::WA_DeleteOnClose);
    scanResults_->show();
    emit ResultsChanged();
}

void TAnalysisWindows::RunEstimation(QWidget* parent) {
    if (!PrepareModel()) return;
    const std::vector<TUnknownKineticVariable> unknowns = BuildUnknowns(dataset_);
    if (unknowns.empty()) return;
    if (static_cast<int>(unknowns.size()) != opt_.UnknownCount()) {
        opt_.PopulationSize = 0;
        opt_.OffspringCount = 0;
    }
    opt_.Unknowns = unknowns;
    const TCalculationData& data = dataset_.CalcData;
    std::vector<std::string> columns(data.ColumnNames.begin(),
                                     data.ColumnNames.begin() + data.ColumnCount);

    TExperimentDataForm* sheets = ExperimentData();
    sheets->setParent(parent, sheets->windowFlags());
    sheets->SetColumns(columns);
    sheets->SetConditions(&opt_);
    if (sheets->exec() != QDialog::Accepted) return;
    int plotPoints = dataset_.CalcData.PlotPoints;
    TEstimationConditionsForm first(opt_, plotPoints, EstimationHistory, parent);
    if (first.exec() != QDialog::Accepted) return;
    dataset_.CalcData.SetPlotPoints(plotPoints);
    const bool ga = opt_.EstimationMethod != EstimationMethodKind::ModifiedPowell;
    if (ga) {
        if (!gaConditions_) gaConditions_ = new TGAConditionsForm(ui_, parent);
        gaConditions_->Prepare(opt_, GAHistory);
        if (gaConditions_->exec() != QDialog::Accepted) return;
    } else {
        if (!mpConditions_) mpConditions_ = new TMPConditionsForm(ui_, parent);
        mpConditions_->Prepare(opt_, MPHistory);
        if (mpConditions_->exec() != QDialog::Accepted) return;
    }

    TEstimationRunOptions run;
    run.Seed = dataset_.Numerical.UseRandSeed
                   ? static_cast<std::uint32_t>(dataset_.Numerical.RandSeed)
                   : static_cast<std::uint32_t>(
                         std::chrono::steady_clock::now().time_since_epoch().count());
    std::unique_ptr<QDialog> progressWindow;
    TGAProgressForm* gaProgress = nullptr;
    TCalcProgressForm* mpProgress = nullptr;
    struct TSearchReport : TEstimationReport {
        TCalcProgressForm* Form = nullptr;
        void SearchProgress(int percent) override { Form->Upper = percent; }
    } searchReport;
    if (ga) {
        gaProgress = new TGAProgressForm(opt_.Unknowns, opt_.MaxGeneration, parent);
        progressWindow.reset(gaProgress);
        run.Abort = &gaProgress->AbortFlag;
        run.Report = gaProgress;
    } else {
        mpProgress = new TCalcProgressForm(tr("Estimating..."), tr("Search progress:"), parent);
        progressWindow.reset(mpProgress);
        run.Abort = &mpProgress->AbortFlag;
        searchReport.Form = mpProgress;
        run.Report = &searchReport;
        run.Progress = [mpProgress](int percent) { mpProgress->Calculation = percent; };
    }
    try {
        auto workers = MakeModelRuns(dataset_, DefaultWorkerCount(), CompiledSources());
        RunWithProgress(*progressWindow, [&] { kr::RunEstimation(dataset_, opt_, workers, run); });
    } catch (const Error& e) {
        workFolders_.clear();
        ui_.error(std::string("\r\n") + e.what() + "\t");
        return;
    }
    workFolders_.clear();
    if (gaProgress) {
        QString status = FromStd(EstimationOutcomeText(opt_)) + "\n" + tr("Calculation time = ") +
                         FromStd(FormatFixed(dataset_.CalcData.CalcTime / 1000.0, 3)) + " Sec";
        gaProgress->ShowFinal(opt_.EstimatedValues, opt_.FinalFitness, status);
        LastChartRepaints = gaProgress->RepaintIntervals();
        if (KeepGAProgressOpen) {
            gaProgress->setWindowModality(Qt::ApplicationModal);
            gaProgress->show();
            gaProgress->exec();
        }
        delete gaProgress_;
        gaProgress_ = gaProgress;
        progressWindow.release();
        gaProgress_->hide();
    }
    delete estimationResults_;
    estimationResults_ = new TEstimationResultsForm(opt_, dataset_.CalcData.CalcTime, parent);
    estimationResults_->setAttribute(Qt::WA_DeleteOnClose);
    estimationResults_->show();
    emit ResultsChanged();
}

void TAnalysisWindows::OpenVirtualLab(QWidget* parent) {
    RestoreAfterVirtualLab();
    const double endTime = dataset_.CalcData.EndTime;
    const int plotPoints = dataset_.CalcData.PlotPoints;
    std::unique_ptr<TCompiledModelSource> compiled;
    if (auto factory = CompiledSources()) compiled = factory(0);
    TVirtualLab lab(dataset_, vl_, folders_.temporary, compiled.get());
    if (!lab.Prepare()) {
        workFolders_.clear();
        return;
    }
    lab.SecondsPerTimeUnit = VirtualLabPace;
    TVirtualLabForm form(lab, dataset_, vl_, ui_, parent);
    if (graphPreference_) form.UseGraphPreference(*graphPreference_);
    connect(&form, &TVirtualLabForm::GraphPreferencesRequested, this,
            &TAnalysisWindows::GraphPreferencesRequested);
    virtualLab_ = &form;
    const int result = form.exec();
    virtualLab_ = nullptr;
    LastChartRepaints = form.RepaintIntervals();
    workFolders_.clear();
    savedEndTime_ = endTime;
    savedPlotPoints_ = plotPoints;
    if (result == QDialog::Accepted) {
        afterVirtualLab_ = true;
        emit ResultsChanged();
    } else {
        // "Cancel" before the start keeps nothing of the Virtual Lab.
        dataset_.CalcData.SetEndTime(endTime);
        dataset_.CalcData.SetPlotPoints(plotPoints);
        dataset_.CalcData.CalcMode = CalcModeKind::TimeCourse;
        dataset_.CalcData.CalcStatus = CalcStatusKind::NoResult;
    }
    // "VL.CSV" stays in the temporary folder until the program closes.
}

bool TAnalysisWindows::OpenSignalGenerator(TReactant& signal, QWidget* parent) {
    TSignalGeneratorForm form(signal, dataset_, ui_, parent);
    signalGenerator_ = &form;
    const bool stored = form.exec() == QDialog::Accepted;
    signalGenerator_ = nullptr;
    return stored;
}

bool TAnalysisWindows::HasUnsavedChanges() const {
    auto* form = qobject_cast<TSignalGeneratorForm*>(signalGenerator_.data());
    return form && form->Modified();
}

void TAnalysisWindows::Reset() {
    CloseAll();
    scan_ = TScanConditions();
    opt_ = TOptConditions();
    vl_ = TVLConditions();
    afterVirtualLab_ = false;
    delete experimentData_;
    delete gaConditions_;
    delete mpConditions_;
}

void TAnalysisWindows::CloseAll() {
    delete scanResults_;
    delete estimationResults_;
    delete gaProgress_;
}

} // namespace kr
