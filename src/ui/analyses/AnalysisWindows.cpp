/*
 * Runs the parameter scan, parameter estimation and Virtual Lab commands, and the signal
 * generator, on the dataset held by reference. Each command gives the core job a callback that
 * fills in the conditions through modal windows. It also gives a progress window on which
 * RunWithProgress runs the calculation. Afterwards the command clears its work folders and, unless
 * the job stopped, replaces the previous results window. Result and progress windows are held
 * through QPointer, so a window that deleted itself reads as null and deleting it again does
 * nothing. A Virtual Lab run leaves an end time and plot points that the next command puts back
 * through RestoreAfterVirtualLab.
 */
#include "ui/analyses/AnalysisWindows.h"

#include "analyses/CompilerModelSource.h"
#include "analyses/EstimationJob.h"
#include "analyses/ParallelRuns.h"
#include "analyses/ScanJob.h"
#include "document/Libraries.h"
#include "engine/ConfigurationDataset.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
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

// Result windows go first, then the windows kept between estimations. A QPointer turns null when
// its window is destroyed elsewhere, so each delete acts only on a window that still exists.
TAnalysisWindows::~TAnalysisWindows() {
    CloseAll();
    delete experimentData_;
    delete gaConditions_;
    delete mpConditions_;
}

TExperimentDataForm* TAnalysisWindows::ExperimentData() {
    // Created on first use and kept, with its sheets, until Reset or destruction. RunEstimation
    // reparents it to the window of each command.
    if (!experimentData_) experimentData_ = new TExperimentDataForm(ui_, parent_);
    return experimentData_;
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
    // An empty function tells callers to calculate without a compiled model; OpenVirtualLab tests
    // it before calling it.
    if (!options_.UseCompiler) return {};
    // One build of the model for every worker of the command.
    sharedBuild_ = std::make_unique<TSharedCompilerModelSource>(options_, folders_.temporary,
                                                                TCompileSetup{folders_.cache});
    // Each call destroys the build of the previous command. The lambda reads sharedBuild_ at the
    // time it is called, and the worker index is not used.
    return [this](int) { return sharedBuild_->Worker(); };
}

// The windows fill in the conditions and show the outcome; the analyses are the core's jobs.
void TAnalysisWindows::RunScan(QWidget* parent) {
    TakeRunChoices(options_, dataset_);
    TCalcProgressForm progress(tr("Scanning..."), tr("Scanning progress:"), parent);
    TScanJob job;
    job.Workers = DefaultWorkerCount();
    // The job polls the flag that Abort, Esc or the close box raise. The progress callbacks only
    // store percentages in the form's atomics, which the form reads on its own thread.
    job.Abort = &progress.AbortFlag;
    job.ScanProgress = [&progress](int percent) { progress.Upper = percent; };
    job.RunProgress = [&progress](int percent) { progress.Calculation = percent; };
    job.Calculate = [&progress](const std::function<void()>& calculation) {
        RunWithProgress(progress, calculation);
    };
    auto fillConditions = [&](TScanConditions& conditions) {
        // Called by the job when it asks for conditions, so the values held before a Virtual Lab
        // run return before the scan window reads CalcData.
        RestoreAfterVirtualLab();
        TScanConditionsForm form(conditions, dataset_.Model, dataset_.CalcData, ScanHistory, ui_,
                                 parent);
        if (form.exec() != QDialog::Accepted) return false;
        // Built only once the window is accepted, so a cancelled scan compiles nothing.
        job.Compiled = CompiledSources();
        return true;
    };
    TScanJobOutcome outcome;
    try {
        outcome = RunScanJob(dataset_, scan_, fillConditions, job);
    } catch (const Error& e) {
        workFolders_.clear();
        // The leading line break and the tab follow the form of the conditions windows' messages,
        // which the Qt interaction trims.
        ui_.error(std::string("\r\n") + e.what() + "\t");
        return;
    }
    workFolders_.clear();
    // When the job stopped, no results window is made and the previous one stays as it was.
    if (outcome.Stopped != TJobStop::None) return;
    // There is one scan results window at a time. WA_DeleteOnClose lets the user's close destroy
    // it, after which scanResults_ reads null.
    delete scanResults_;
    scanResults_ = new TCalcResultsForm(tr("Parameter Scanning Results"), FromStd(outcome.Text),
                                        outcome.CalcTime, parent);
    scanResults_->setAttribute(Qt::WA_DeleteOnClose);
    scanResults_->show();
    emit ResultsChanged();
}

void TAnalysisWindows::RunEstimation(QWidget* parent) {
    TakeRunChoices(options_, dataset_);
    TEstimationJob job;
    job.Workers = DefaultWorkerCount();
    // Owns the progress window the chosen method needs. It is made inside the conditions callback
    // and destroyed on any return, unless the GA branch below releases it.
    std::unique_ptr<QDialog> progressWindow;
    TGAProgressForm* gaProgress = nullptr;
    // Forwards the Modified Powell search percentage to the upper bar of its progress window; Form
    // is set before the job runs.
    struct TSearchReport : TEstimationReport {
        TCalcProgressForm* Form = nullptr;
        void SearchProgress(int percent) override { Form->Upper = percent; }
    } searchReport;
    auto fillConditions = [&](TOptConditions& opt) {
        RestoreAfterVirtualLab();
        const TCalculationData& data = dataset_.CalcData;
        // Only the first ColumnCount names are columns of the calculation data, and the experiment
        // sheets are laid out by them.
        std::vector<std::string> columns(data.ColumnNames.begin(),
                                         data.ColumnNames.begin() + data.ColumnCount);
        TExperimentDataForm* sheets = ExperimentData();
        sheets->setParent(parent, sheets->windowFlags());
        sheets->SetColumns(columns);
        sheets->SetConditions(&opt);
        if (sheets->exec() != QDialog::Accepted) return false;
        // The first window edits a copy. CalcData takes the new plot points through SetPlotPoints
        // only when that window is accepted.
        int plotPoints = dataset_.CalcData.PlotPoints;
        TEstimationConditionsForm first(opt, plotPoints, EstimationHistory, parent);
        if (first.exec() != QDialog::Accepted) return false;
        dataset_.CalcData.SetPlotPoints(plotPoints);
        // Every method but Modified Powell takes the GA conditions window and the GA progress
        // window.
        const bool ga = opt.EstimationMethod != EstimationMethodKind::ModifiedPowell;
        if (ga) {
            if (!gaConditions_) gaConditions_ = new TGAConditionsForm(ui_, parent);
            gaConditions_->Prepare(opt, GAHistory);
            if (gaConditions_->exec() != QDialog::Accepted) return false;
            // The progress window is sized by the unknowns and the maximum generation just
            // accepted, and it also serves as the run's report.
            gaProgress = new TGAProgressForm(opt.Unknowns, opt.MaxGeneration, parent);
            progressWindow.reset(gaProgress);
            job.Run.Abort = &gaProgress->AbortFlag;
            job.Run.Report = gaProgress;
        } else {
            if (!mpConditions_) mpConditions_ = new TMPConditionsForm(ui_, parent);
            mpConditions_->Prepare(opt, MPHistory);
            if (mpConditions_->exec() != QDialog::Accepted) return false;
            auto* mpProgress =
                new TCalcProgressForm(tr("Estimating..."), tr("Search progress:"), parent);
            progressWindow.reset(mpProgress);
            job.Run.Abort = &mpProgress->AbortFlag;
            searchReport.Form = mpProgress;
            job.Run.Report = &searchReport;
            job.Run.Progress = [mpProgress](int percent) { mpProgress->Calculation = percent; };
        }
        // Captures the unique_ptr by reference, so the calculation runs on whichever window the
        // branch above put into it.
        job.Calculate = [&progressWindow](const std::function<void()>& calculation) {
            RunWithProgress(*progressWindow, calculation);
        };
        job.Compiled = CompiledSources();
        return true;
    };
    TEstimationJobOutcome outcome;
    try {
        outcome = RunEstimationJob(dataset_, opt_, fillConditions, job);
    } catch (const Error& e) {
        workFolders_.clear();
        ui_.error(std::string("\r\n") + e.what() + "\t");
        return;
    }
    workFolders_.clear();
    if (outcome.Stopped != TJobStop::None) return;
    // gaProgress is set only on the GA branch, and its final values come from opt_ as the job left
    // it. With CalcTime 1234 the status ends in "Calculation time = 1.234 Sec".
    if (gaProgress) {
        QString status = FromStd(outcome.Text) + "\n" + tr("Calculation time = ") +
                         FromStd(FormatFixed(outcome.CalcTime / 1000.0, 3)) + " Sec";
        gaProgress->ShowFinal(opt_.EstimatedValues, opt_.FinalFitness, status);
        LastChartRepaints = gaProgress->RepaintIntervals();
        // With KeepGAProgressOpen the window stays as an application-modal dialog until the user
        // closes it.
        if (KeepGAProgressOpen) {
            gaProgress->setWindowModality(Qt::ApplicationModal);
            gaProgress->show();
            gaProgress->exec();
        }
        // The previous run's GA window is deleted and this one is kept, hidden, for
        // LastGAProgress. release() stops progressWindow from deleting it at return.
        delete gaProgress_;
        gaProgress_ = gaProgress;
        progressWindow.release();
        gaProgress_->hide();
    }
    delete estimationResults_;
    estimationResults_ = new TEstimationResultsForm(opt_, outcome.CalcTime, parent);
    estimationResults_->setAttribute(Qt::WA_DeleteOnClose);
    estimationResults_->show();
    emit ResultsChanged();
}

void TAnalysisWindows::OpenVirtualLab(QWidget* parent) {
    TakeRunChoices(options_, dataset_);
    RestoreAfterVirtualLab();
    // Read after the restore, so these are the values in force before any earlier Virtual Lab run.
    // Below they are either saved or put back.
    const double endTime = dataset_.CalcData.EndTime;
    const int plotPoints = dataset_.CalcData.PlotPoints;
    std::unique_ptr<TCompiledModelSource> compiled;
    // A single source for the lab's one run. It is declared before lab, so it is destroyed after
    // it.
    if (auto factory = CompiledSources()) compiled = factory(0);
    TVirtualLab lab(dataset_, vl_, folders_.temporary, compiled.get());
    // On a failed preparation the command ends without touching the saved values; the restore
    // above already cleared afterVirtualLab_.
    if (!lab.Prepare()) {
        workFolders_.clear();
        return;
    }
    lab.SecondsPerTimeUnit = VirtualLabPace;
    TVirtualLabForm form(lab, dataset_, vl_, ui_, parent);
    if (graphPreference_) form.UseGraphPreference(*graphPreference_);
    connect(&form, &TVirtualLabForm::GraphPreferencesRequested, this,
            &TAnalysisWindows::GraphPreferencesRequested);
    // Points at the stack form only while it runs, so VirtualLab() returns it during exec and null
    // afterwards.
    virtualLab_ = &form;
    const int result = form.exec();
    virtualLab_ = nullptr;
    LastChartRepaints = form.RepaintIntervals();
    workFolders_.clear();
    // Saved on both outcomes, but only an accepted run sets afterVirtualLab_, so only then are
    // they restored later.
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
    // Set only while the window is open, so HasUnsavedChanges reports on it during exec.
    signalGenerator_ = &form;
    const bool stored = form.exec() == QDialog::Accepted;
    signalGenerator_ = nullptr;
    return stored;
}

bool TAnalysisWindows::HasUnsavedChanges() const {
    // A null QPointer or a widget of another type casts to null, so with no open generator there
    // are no unsaved changes.
    auto* form = qobject_cast<TSignalGeneratorForm*>(signalGenerator_.data());
    return form && form->Modified();
}

void TAnalysisWindows::PresetEstimation(const std::vector<TExperimentSheet>& sheets,
                                        const std::vector<TUnknownKineticVariable>& unknowns) {
    ExperimentData()->ShowSheets(sheets);
    // The method windows keep grids whose names match the unknowns of the next estimation.
    if (!gaConditions_) gaConditions_ = new TGAConditionsForm(ui_, parent_);
    if (!mpConditions_) mpConditions_ = new TMPConditionsForm(ui_, parent_);
    // ShowUnknowns rebuilds a grid only when its names differ from the unknowns. The loop then
    // overwrites the minimum and maximum of the GA grid and the value of the MP grid, row r being
    // unknown r.
    ShowUnknowns(*gaConditions_->Grid(), unknowns);
    ShowUnknowns(*mpConditions_->Grid(), unknowns);
    for (int r = 0; r < static_cast<int>(unknowns.size()); ++r) {
        const TUnknownKineticVariable& u = unknowns[static_cast<size_t>(r)];
        gaConditions_->Grid()->SetText(r, 1, FromStd(FormatGeneral(u.Minimum)));
        gaConditions_->Grid()->SetText(r, 2, FromStd(FormatGeneral(u.Maximum)));
        mpConditions_->Grid()->SetText(r, 1, FromStd(FormatGeneral(u.Value)));
    }
}

void TAnalysisWindows::Reset() {
    CloseAll();
    scan_ = TScanConditions();
    opt_ = TOptConditions();
    vl_ = TVLConditions();
    // The flag is cleared without putting back the saved end time and plot points.
    afterVirtualLab_ = false;
    // The kept windows go with their grids and sheets. Their QPointers turn null, so the next use
    // creates them anew.
    delete experimentData_;
    delete gaConditions_;
    delete mpConditions_;
}

void TAnalysisWindows::CloseAll() {
    // Deleting through a QPointer whose window already closed itself deletes null and does
    // nothing.
    delete scanResults_;
    delete estimationResults_;
    delete gaProgress_;
}

} // namespace kr
