/*
 * Runs the time-course command and keeps the result windows in step with the calculation data.
 * RunTimeCourse checks the settings and derives the model, then opens the conditions dialog. On
 * acceptance StartRun calculates on a worker thread. The worker queues FinishRun back onto this
 * object's thread, which joins the worker, reports failures and opens the results text. After a
 * run or an analysis, FollowNewResults closes windows of another variant or of changed variables
 * and hands CurrentSource to the rest. Each window is created once and held by a QPointer, which
 * reads as null after the window is deleted on close.
 */
#include "ui/results/ResultWindows.h"

#include "analyses/AnalysisPreparation.h"
#include "analyses/CompilerModelSource.h"
#include "platform/Errors.h"
#include "platform/Interaction.h"
#include "results/HeldRowsLimit.h"
#include "settings/NumericalChecks.h"
#include "settings/Options.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/analyses/AnalysisWindows.h"
#include "ui/analyses/EstimationProgressForm.h"
#include "ui/analyses/EstimationResultsForm.h"
#include "ui/analyses/VirtualLabForm.h"
#include "ui/results/CalculationDataForm.h"
#include "ui/results/MassBalanceForm.h"
#include "ui/results/OptimizationResultsPanel.h"
#include "ui/results/PhasePlaneDiagramForm.h"
#include "ui/results/SelectReactantsDialog.h"
#include "ui/results/TimeCourseGraphForm.h"
#include "ui/run/ProgressForm.h"
#include "ui/run/ResultsMessageForm.h"
#include "ui/run/RunControl.h"
#include "ui/run/TimeCourseConditionsForm.h"

#include <QWidget>

namespace kr {

namespace {

// Every mode other than a parameter scan or an estimation is shown as a time course.
ResultVariant VariantOf(CalcModeKind mode) {
    switch (mode) {
    case CalcModeKind::ParameterScan:
        return ResultVariant::Scan;
    case CalcModeKind::Estimation:
        return ResultVariant::Estimation;
    default: // a time course, or the Virtual Lab, whose data are one time course
        return ResultVariant::TimeCourse;
    }
}

// The QPointer turns null once the window is deleted, so later checks see no window. A pointer
// that is already null is left alone.
template <typename Window> void CloseWindow(QPointer<Window>& window) {
    if (window) {
        window->close();
        delete window.data();
    }
}

} // namespace

TResultWindows::TResultWindows(TConfigurationDataset& dataset, Interaction& ui, TOptions* options,
                               std::filesystem::path workFolder, QWidget* windowParent,
                               QObject* parent)
    : QObject(parent), dataset_(dataset), ui_(ui), options_(options),
      workFolder_(std::move(workFolder)), windowParent_(windowParent) {}

// The worker captures this object and its run control, so it must be stopped and joined before the
// members it uses are destroyed.
TResultWindows::~TResultWindows() {
    StopWorker();
    CloseAll();
}

// Nothing is done when no worker was started or it was already joined in FinishRun. Otherwise an
// abort is requested and the call waits for the thread to end.
void TResultWindows::StopWorker() {
    if (!worker_.joinable()) return;
    control_->RequestAbort();
    worker_.join();
}

// The unknown count is compared with the one recorded at the last calculation. For example, a time
// course records 0; if an unknown value is entered afterwards the count becomes 1 and the result
// commands are refused.
bool TResultWindows::ResultsValid() const {
    return !running_ && dataset_.CalcData.CalcStatus != CalcStatusKind::NoResult &&
           dataset_.CountUnknowns() == unknownsAtLastCalculation_;
}

// Derives the model; new variable names start the graph preferences again.
bool TResultWindows::Derive() {
    dataset_.NormalizeCompartments();
    if (!dataset_.DeriveModel()) return false;
    FollowDerivedVariables();
    return true;
}

// Takes the model's variable names after the first, at most ReactantCount of them. For example,
// names {t, A, B, C} with ReactantCount 2 give {A, B}. With no reactants or a single name the span
// stays empty. A reported change restarts the preferences and latches variablesChanged_ until a
// caller clears it.
void TResultWindows::FollowDerivedVariables() {
    const auto& names = dataset_.Model.VariableNames;
    std::span<const std::string> variables;
    if (dataset_.Model.ReactantCount > 0 && names.size() > 1)
        variables = std::span<const std::string>(names).subspan(
            1, std::min<size_t>(dataset_.Model.ReactantCount, names.size() - 1));
    if (viewState_.FollowVariables(variables)) {
        variablesChanged_ = true;
        preferences_.StartFrom(variables);
    }
    dataset_.CalcData.VariablesChanged = variablesChanged_;
}

TResultSource TResultWindows::CurrentSource() {
    const TCalculationData& data = dataset_.CalcData;
    // Scan and estimation sources take their conditions from the analyses window. Without one
    // attached, every variant falls back to a time-course source.
    if (variant_ == ResultVariant::Scan && analyses_) {
        bool anyAmount = false;
        const auto& amounts = dataset_.Model.IsAmount;
        // Column 0 is skipped and IsAmount is read at each data column's index. One amount among
        // those columns is enough to set anyAmount.
        for (int i = 1; i < data.ColumnCount && i < static_cast<int>(amounts.size()); ++i)
            anyAmount = anyAmount || amounts[i];
        return ScanResultSource(data, analyses_->ScanConditions(), anyAmount);
    }
    if (variant_ == ResultVariant::Estimation && analyses_)
        return EstimationResultSource(data, analyses_->OptConditions());
    return TimeCourseResultSource(data);
}

void TResultWindows::AttachAnalyses(TAnalysisWindows& analyses) {
    // Drops the connections from a previously attached analyses window, so only the newest one
    // delivers results.
    if (analyses_) disconnect(analyses_, nullptr, this, nullptr);
    analyses_ = &analyses;
    connect(&analyses, &TAnalysisWindows::ResultsChanged, this,
            &TResultWindows::FollowAnalysisResults);
}

void TResultWindows::FollowAnalysisResults() {
    // Ignored during a time-course run; that run's FinishRun updates the windows itself.
    if (running_) return;
    const TCalculationData& data = dataset_.CalcData;
    // Cleared first, so only a variable change found by this derivation closes windows.
    variablesChanged_ = false;
    FollowDerivedVariables();
    // An estimation's results stay viewable while its parameters remain unknown.
    unknownsAtLastCalculation_ =
        data.CalcMode == CalcModeKind::Estimation ? dataset_.CountUnknowns() : 0;
    if (data.CalcMode == CalcModeKind::Estimation && analyses_)
        optimizationResults_ = OptimizationResultsOf(analyses_->OptConditions());
    FollowNewResults(VariantOf(data.CalcMode));
    emit ResultsChanged();
}

void TResultWindows::RunTimeCourse(QWidget* parent) {
    // A second command is refused while a run is going or its conditions dialog is visible.
    if (running_ || (conditions_ && conditions_->isVisible())) return;
    // The first parent given becomes the owner of later windows when none was given at
    // construction.
    if (parent && !windowParent_) windowParent_ = parent;
    TReactionScheme& scheme = dataset_.Scheme;
    // The command stops silently on any unknown value, but only when the scheme has both reactants
    // and reactions.
    if (!scheme.ReactantSymbols().empty() && !scheme.ReactionSymbols().empty() &&
        dataset_.CountUnknowns() > 0)
        return;
    try {
        // Invalid numerical settings show the error text and stop before the model is derived.
        CheckNumericalSettings(dataset_.Numerical);
    } catch (const Error& e) {
        ui_.error(std::string("\r\n") + e.what() + "\t");
        return;
    }
    if (options_) TakeRunChoices(*options_, dataset_);
    variablesChanged_ = false;
    if (!Derive()) return;
    dataset_.PrepareRunConditions();

    // Restores the end time and plot points a Virtual Lab run changed, before they are read as the
    // initial conditions below.
    if (analyses_) analyses_->RestoreAfterVirtualLab();

    TTimeCourseConditions initial{dataset_.CalcData.EndTime, dataset_.CalcData.PlotPoints};
    conditions_ = new TTimeCourseConditionsForm(initial, history_, parent);
    conditions_->setAttribute(Qt::WA_DeleteOnClose);
    conditions_->setWindowModality(Qt::ApplicationModal);
    // Accepting starts the run with the chosen conditions. Cancelling emits RunFinished at once,
    // so the caller is never left waiting.
    connect(conditions_, &QDialog::finished, this, [this](int result) {
        TTimeCourseConditions chosen = conditions_->Conditions();
        if (result == QDialog::Accepted)
            StartRun(chosen);
        else
            emit RunFinished();
    });
    conditions_->open();
}

// Refuses the run when its held rows exceed the limit. The check sizes one run of ReactantCount +
// 6 columns by PlotPoints + 1 rows, with a floor of 2 rows. For example, 10 reactants and 100 plot
// points give 16 columns of 101 rows.
void TResultWindows::StartRun(const TTimeCourseConditions& conditions) {
    // Every row stays in memory for the tables and graphs.
    if (const std::string refusal = HeldRowsRefusal(1, dataset_.Model.ReactantCount + 6,
                                                    std::max(conditions.PlotPoints, 1) + 1);
        !refusal.empty()) {
        ui_.error(refusal);
        emit RunFinished();
        return;
    }
    // Setting running_ makes ResultsValid false, so the ResultsChanged emitted next disables the
    // result commands during the run.
    running_ = true;
    // The tables read the calculation data while drawn; they wait for the new data.
    if (data_) data_->Detach();
    emit ResultsChanged();
    control_ = std::make_unique<TRunControl>();
    // Any previous compiled source is dropped. A new one is made only when the options ask for
    // compiling; it builds under the work folder and uses the cache folder, with no cache when
    // that folder is empty.
    compiled_.reset();
    if (options_ && options_->UseCompiler)
        compiled_ = std::make_unique<TCompilerModelSource>(*options_, workFolder_,
                                                           TCompileSetup{cacheFolder_});
    // The progress window drives the run control, through which Pause and Abort reach the worker.
    progress_ = new TProgressForm(*control_, windowParent_);
    progress_->show();
    failure_.clear();
    // The conditions are captured by value. The worker writes outcome_ and failure_, and FinishRun
    // reads them only after joining the thread. An exception leaves a default outcome plus its
    // message.
    worker_ = std::thread([this, conditions] {
        try {
            outcome_ = kr::RunTimeCourse(dataset_, conditions, compiled_.get(),
                                         [this](int percent) { control_->Progress(percent); });
        } catch (const std::exception& e) {
            outcome_ = {};
            failure_ = e.what();
        }
        // A queued call, so FinishRun runs on this object's thread once its event loop gets to it.
        QMetaObject::invokeMethod(this, &TResultWindows::FinishRun, Qt::QueuedConnection);
    });
}

void TResultWindows::FinishRun() {
    // The worker has already queued this call, so the join only waits for its lambda to return.
    if (worker_.joinable()) worker_.join();
    running_ = false;
    if (progress_) {
        progress_->hide();
        delete progress_.data();
    }
    if (options_ && compiled_) ApplyDesktopCompileFailure(outcome_.Compile, *options_, ui_);
    if (!failure_.empty()) ui_.error("\r\n" + failure_ + "\t");
    // Only a completed run resets the recorded unknowns; a failed run keeps the previous value.
    if (outcome_.Ran) unknownsAtLastCalculation_ = 0;
    // Even a failed run refreshes the windows and emits ResultsChanged. With running_ now false,
    // the result commands are enabled again.
    FollowNewResults(ResultVariant::TimeCourse);
    emit ResultsChanged();
    // Without a result there is no text to show, so the compiled source is released and
    // RunFinished follows at once.
    if (!outcome_.Ran) {
        compiled_.reset();
        emit RunFinished();
        return;
    }
    message_ = new TResultsMessageForm(outcome_.Text, outcome_.CalcTime, windowParent_);
    message_->setAttribute(Qt::WA_DeleteOnClose);
    message_->setWindowModality(Qt::ApplicationModal);
    connect(message_, &QDialog::finished, this, [this] {
        // The compiled libraries are released once the results text is closed.
        compiled_.reset();
        emit RunFinished();
    });
    message_->open();
}

// After a run: windows of another kind of calculation or made for other variables close,
// the visible ones show the new data.
void TResultWindows::FollowNewResults(ResultVariant variant) {
    // A change of variant closes the data, graph and phase-plane windows. The mass-balance window
    // is not tied to a variant and stays open.
    if (variant != variant_) {
        CloseWindow(data_);
        CloseWindow(graph_);
        CloseWindow(phasePlane_);
        variant_ = variant;
        // The scan graph becomes current anew: it starts with one tab per run.
        if (variant_ == ResultVariant::Scan && analyses_)
            analyses_->ScanConditions().ByVariableView = false;
    }
    // One source, built for the current variant, goes to every open window before any of them
    // refills.
    const TResultSource source = CurrentSource();
    if (data_) {
        data_->SetSource(source);
        data_->SetOptimizationResults(variant_ == ResultVariant::Estimation ? &optimizationResults_
                                                                            : nullptr);
    }
    if (graph_) graph_->SetSource(source);
    if (phasePlane_) phasePlane_->SetSource(source);
    // Each window closes on a change of variables, so reopening it builds it for the new list.
    // Otherwise the mass balance, graph and phase plane refresh only when visible.
    if (massBalance_) {
        if (variablesChanged_)
            CloseWindow(massBalance_);
        else if (massBalance_->isVisible())
            massBalance_->Refresh();
    }
    // Unlike the graphs, the data window is refilled even when hidden.
    if (data_) {
        if (variablesChanged_)
            CloseWindow(data_);
        else
            data_->Refill();
    }
    if (graph_) {
        if (variablesChanged_)
            CloseWindow(graph_);
        else if (graph_->isVisible())
            graph_->RebuildGraph();
    }
    if (phasePlane_) {
        if (variablesChanged_)
            CloseWindow(phasePlane_);
        else if (phasePlane_->isVisible())
            phasePlane_->RebuildGraph();
    }
}

// The Qt::Window flag makes the form a separate top-level window even though it has a parent; it
// is then brought to the front.
void TResultWindows::ShowWindow(QWidget* window) {
    window->setWindowFlag(Qt::Window);
    window->show();
    window->raise();
    window->activateWindow();
}

void TResultWindows::ShowNumericalData() {
    if (!ResultsValid()) return;
    if (!data_) {
        // Created once; later calls reuse the open form and give it the current source again.
        data_ = new TCalculationDataForm(CurrentSource(), ui_, windowParent_);
        data_->setAttribute(Qt::WA_DeleteOnClose);
    }
    data_->SetSource(CurrentSource());
    data_->SetOptimizationResults(variant_ == ResultVariant::Estimation ? &optimizationResults_
                                                                        : nullptr);
    data_->Refill();
    ShowWindow(data_);
}

void TResultWindows::ShowGraph(bool all) {
    // The selection dialog pointer is shared with the phase plane, so while either's dialog is
    // visible both commands are ignored.
    if (!ResultsValid() || (select_ && select_->isVisible())) return;
    auto show = [this] {
        if (!graph_) {
            graph_ = new TTimeCourseGraphForm(CurrentSource(), preferences_.TimeCourse, ui_,
                                              windowParent_);
            graph_->setAttribute(Qt::WA_DeleteOnClose);
        }
        graph_->SetSource(CurrentSource());
        graph_->SetOptimizationResults(variant_ == ResultVariant::Estimation ? &optimizationResults_
                                                                             : nullptr);
        ShowWindow(graph_);
        graph_->RebuildGraph();
    };
    // "All" selects every variable and shows at once. Otherwise the graph opens only when the
    // selection is accepted, and Cancel leaves it untouched.
    if (all) {
        preferences_.TimeCourse.SelectAll();
        show();
        return;
    }
    select_ = new TSelectReactantsDialog(preferences_.TimeCourse, ui_, windowParent_);
    select_->setAttribute(Qt::WA_DeleteOnClose);
    connect(select_, &QDialog::accepted, this, show);
    select_->open();
}

void TResultWindows::ShowPhasePlane() {
    // The phase plane always asks for its two variables first.
    if (!ResultsValid() || (select_ && select_->isVisible())) return;
    select_ = new TSelectReactantsDialog(preferences_.PhasePlane, ui_, windowParent_);
    select_->setAttribute(Qt::WA_DeleteOnClose);
    connect(select_, &QDialog::accepted, this, [this] {
        if (!phasePlane_) {
            phasePlane_ =
                new TPhasePlaneDiagramForm(CurrentSource(), preferences_.PhasePlane,
                                           preferences_.TimeCourse.RunColours, ui_, windowParent_);
            phasePlane_->setAttribute(Qt::WA_DeleteOnClose);
        }
        phasePlane_->SetSource(CurrentSource());
        ShowWindow(phasePlane_);
        phasePlane_->RebuildGraph();
    });
    select_->open();
}

// The mass balance derives the model itself. The flag is restored afterwards so that this
// derivation does not make the next FollowNewResults close the other windows.
void TResultWindows::ShowMassBalance() {
    if (running_) return;
    const bool changedBefore = variablesChanged_;
    if (!Derive()) return;
    variablesChanged_ = changedBefore;
    if (!massBalance_) {
        massBalance_ = new TMassBalanceForm(dataset_, viewState_.ByStepView, ui_, windowParent_);
        massBalance_->setAttribute(Qt::WA_DeleteOnClose);
    }
    massBalance_->Refresh();
    ShowWindow(massBalance_);
}

// Only the selection and result windows are closed here. The conditions, progress and results-text
// windows are left to their own handlers.
void TResultWindows::CloseAll() {
    CloseWindow(select_);
    CloseWindow(data_);
    CloseWindow(graph_);
    CloseWindow(phasePlane_);
    CloseWindow(massBalance_);
}

} // namespace kr
