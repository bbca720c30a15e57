// The " Simulation" commands and the result windows of the " View" menu: the time course,
// scanning, estimation, the Virtual Lab, and the validity of the results they leave.
#include "ui/shell/MainForm.h"

#include "engine/ConfigurationDataset.h"
#include "platform/Folders.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/analyses/AnalysisWindows.h"
#include "ui/analyses/EstimationProgressForm.h"
#include "ui/analyses/EstimationResultsForm.h"
#include "ui/analyses/VirtualLabForm.h"
#include "ui/results/CalculationDataForm.h"
#include "ui/results/GraphPreferenceDialog.h"
#include "ui/results/MassBalanceForm.h"
#include "ui/results/PhasePlaneDiagramForm.h"
#include "ui/results/ResultWindows.h"
#include "ui/results/SelectReactantsDialog.h"
#include "ui/results/TimeCourseGraphForm.h"
#include "ui/run/ProgressForm.h"
#include "ui/run/ResultsMessageForm.h"
#include "ui/run/TimeCourseConditionsForm.h"
#include "ui/shell/ShellDialogs.h"

#include <QApplication>

namespace kr {

void TKINORAXMainForm::BuildCalculations() {
    // Compiled models are built in folders made under the temporary folder.
    results_ = new TResultWindows(dataset_, ui_, &options_, folders_.temporary, this, this);
    results_->UseCompiledModelCache(folders_.cache);
    analyses_ = new TAnalysisWindows(folders_, options_, dataset_, libraries_, ui_, this);
    connect(results_, &TResultWindows::ResultsChanged, this, &TKINORAXMainForm::FollowResults);
    connect(results_, &TResultWindows::RunFinished, this, &TKINORAXMainForm::UpdateActions);
    // Data of the other calculations is shown by the same result windows, in their variant.
    results_->AttachAnalyses(*analyses_);
    analyses_->SetGraphPreference(&results_->Preferences().TimeCourse);
    connect(analyses_, &TAnalysisWindows::GraphPreferencesRequested, this,
            &TKINORAXMainForm::ShowGraphPreferences);
}

void TKINORAXMainForm::EndCalculations() {
    // A calculation still running ends before the scheme it reads goes.
    // The result windows follow the analyses, so they go first.
    delete results_;
    results_ = nullptr;
    delete analyses_;
    analyses_ = nullptr;
}

void TKINORAXMainForm::ResetCalculations() {
    results_->CloseAll();
    analyses_->Reset();
    dataset_.CalcData.Reset();
    resultsShown_ = false;
}

bool TKINORAXMainForm::CalculationRunning() const {
    return results_ && results_->Running();
}

bool TKINORAXMainForm::SignalGeneratorModified() const {
    return analyses_ && analyses_->HasUnsavedChanges();
}

void TKINORAXMainForm::ShowResult(int command) {
    if (!CommandGuard() || !ResultsValid()) return;
    switch (command) {
    case 0:
        results_->ShowMassBalance();
        break;
    case 1:
        results_->ShowNumericalData();
        break;
    case 2:
        results_->ShowGraph(true);
        break;
    case 3:
        results_->ShowGraph(false);
        break;
    default:
        results_->ShowPhasePlane();
        break;
    }
}

bool TKINORAXMainForm::ResultsValid() const {
    return results_ && !results_->Running() && results_->ResultsValid() && document_.ResultsValid();
}

void TKINORAXMainForm::FollowResults() {
    if (!results_->Running() && dataset_.CalcData.CalcStatus != CalcStatusKind::NoResult)
        document_.ResultsProduced();
    UpdateActions();
}

void TKINORAXMainForm::CheckResultsValid() {
    if (!results_ || results_->Running()) return;
    const bool valid = ResultsValid();
    if (resultsShown_ && !valid) {
        // The count of "unknown" values changed: the results describe another model.
        document_.DiscardResults();
        results_->CloseAll();
    }
    resultsShown_ = valid;
}

void TKINORAXMainForm::RunTimeCourse() {
    if (!BeginCommand()) return;
    results_->RunTimeCourse(this);
    UpdateActions();
}

void TKINORAXMainForm::RunScan() {
    if (!BeginCommand()) return;
    analyses_->RunScan(this);
    UpdateActions();
}

void TKINORAXMainForm::RunEstimation() {
    if (!BeginCommand()) return;
    analyses_->RunEstimation(this);
    UpdateActions();
}

void TKINORAXMainForm::OpenVirtualLab() {
    if (!BeginCommand()) return;
    analyses_->OpenVirtualLab(this);
    UpdateActions();
}

void TKINORAXMainForm::ShowGraphPreferences() {
    QWidget* parent = QApplication::activeModalWidget();
    TTimeCourseGraphPreferenceDialog dialog(results_->Preferences().TimeCourse, ui_,
                                            parent ? parent : this);
    // The Virtual Lab's time axis and line width are its own.
    if (analyses_->VirtualLab()) {
        dialog.BottomGroup->setEnabled(false);
        dialog.LineWidth->setEnabled(false);
    }
    dialogs_.RunDialog(dialog);
}

void TKINORAXMainForm::OpenSignalGenerator(TReactant* signal) {
    if (!signal || !CommandGuard()) return;
    // Over the symbol list when it asked, over the main window otherwise.
    QWidget* parent = QApplication::activeModalWidget();
    if (analyses_->OpenSignalGenerator(*signal, parent ? parent : this)) PanelValuesChanged();
}

} // namespace kr
