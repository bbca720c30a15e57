#pragma once

#include "analyses/TimeCourse.h"
#include "results/CalculationTables.h"
#include "results/ResultViewState.h"
#include "ui/results/GraphPreferences.h"
#include "ui/results/ResultSource.h"
#include "ui/run/ConditionsHistory.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <thread>

class QDialog;
class QWidget;

namespace kr {

class Interaction;
class TAnalysisWindows;
class TOptions;
class TCalculationDataForm;
class TTimeCourseGraphForm;
class TPhasePlaneDiagramForm;
class TMassBalanceForm;
class TTimeCourseConditionsForm;
class TProgressForm;
class TResultsMessageForm;
class TRunControl;
class TSelectReactantsDialog;

// The result windows of the program and the time-course command that fills them. A run
// goes: the model is derived (errors shown, nothing run), the conditions window, then the
// calculation on a worker thread with the progress window (Pause, Abort) keeping the
// program responsive, then the results text; the open result windows follow the new data.
// Every window opens without blocking the caller; RunFinished says when a run is over.
class TResultWindows : public QObject {
    Q_OBJECT
public:
    // `options` (may be null) decide whether models are compiled; builds go to folders
    // made under `workFolder`. `windowParent` owns the windows (null: top-level).
    TResultWindows(TConfigurationDataset& dataset, Interaction& ui, TOptions* options,
                   std::filesystem::path workFolder, QWidget* windowParent = nullptr,
                   QObject* parent = nullptr);
    ~TResultWindows() override;
    // Compiled models are kept in and taken from this folder between runs (none when empty).
    void UseCompiledModelCache(std::filesystem::path folder) { cacheFolder_ = std::move(folder); }

    // "Time Course Calculation": derives the model, opens the conditions window and, on
    // "Calculate", runs. Returns at once; RunFinished follows the results text.
    void RunTimeCourse(QWidget* parent);
    // The result commands may be used: a calculation has results and the count of
    // "unknown" values is the one of the last calculation.
    bool ResultsValid() const;
    void ShowNumericalData();
    // "Time Course Graph (All)" (all = true) or "(Select)" (the selection window first).
    void ShowGraph(bool all);
    void ShowPhasePlane();
    void ShowMassBalance();
    void CloseAll();
    // Takes the results of the analyses (scan, estimation, Virtual Lab): after each of
    // them the result windows of that calculation's kind become current, and the next
    // time course starts from the end time and plot points in force before a Virtual Lab
    // run. `analyses` must outlive this object or be detached by its destruction.
    void AttachAnalyses(TAnalysisWindows& analyses);
    // New calculation data from an analysis (called by the connection above): the current
    // windows of another kind close, those of this kind refill when visible.
    void FollowAnalysisResults();
    // The kind of the current result windows.
    ResultVariant CurrentVariant() const { return variant_; }

    bool Running() const { return running_; }
    const TTimeCourseOutcome& LastOutcome() const { return outcome_; }
    TGraphPreferences& Preferences() { return preferences_; }
    TResultViewState& ViewState() { return viewState_; }
    TConditionsHistory& History() { return history_; }

    // The windows while open (null otherwise), for the program's window list and tests.
    TTimeCourseConditionsForm* ConditionsForm() const { return conditions_; }
    TProgressForm* ProgressForm() const { return progress_; }
    TResultsMessageForm* ResultsMessage() const { return message_; }
    TSelectReactantsDialog* SelectDialog() const { return select_; }
    TCalculationDataForm* DataForm() const { return data_; }
    TTimeCourseGraphForm* GraphForm() const { return graph_; }
    TPhasePlaneDiagramForm* PhasePlaneForm() const { return phasePlane_; }
    TMassBalanceForm* MassBalanceForm() const { return massBalance_; }

signals:
    // The calculation data or the validity of the results changed.
    void ResultsChanged();
    // A run is over and its results text was closed (or the run did not start).
    void RunFinished();

private:
    bool Derive();
    // Compares the derived variables with those the preferences were made for.
    void FollowDerivedVariables();
    TResultSource CurrentSource();
    void StartRun(const TTimeCourseConditions& conditions);
    void FinishRun();
    void FollowNewResults(ResultVariant variant);
    void ShowWindow(QWidget* window);
    void StopWorker();

    TConfigurationDataset& dataset_;
    Interaction& ui_;
    TOptions* options_;
    std::filesystem::path workFolder_;
    std::filesystem::path cacheFolder_;
    QPointer<QWidget> windowParent_;

    TResultViewState viewState_;
    TGraphPreferences preferences_;
    TConditionsHistory history_;
    int unknownsAtLastCalculation_ = 0;
    bool variablesChanged_ = false;
    ResultVariant variant_ = ResultVariant::TimeCourse;
    QPointer<TAnalysisWindows> analyses_;
    TOptimizationResults optimizationResults_;

    bool running_ = false;
    std::unique_ptr<TRunControl> control_;
    std::unique_ptr<TCompiledModelSource> compiled_;
    std::thread worker_;
    TTimeCourseOutcome outcome_;
    std::string failure_; // an unexpected failure of the worker

    QPointer<TTimeCourseConditionsForm> conditions_;
    QPointer<TProgressForm> progress_;
    QPointer<TResultsMessageForm> message_;
    QPointer<TSelectReactantsDialog> select_;
    QPointer<TCalculationDataForm> data_;
    QPointer<TTimeCourseGraphForm> graph_;
    QPointer<TPhasePlaneDiagramForm> phasePlane_;
    QPointer<TMassBalanceForm> massBalance_;
};

} // namespace kr
