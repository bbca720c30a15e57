#pragma once

#include "analyses/TimeCourse.h"
#include "results/ResultViewState.h"
#include "ui/results/GraphPreferences.h"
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
    // Calculation data made by another command (scanning, estimation, the Virtual Lab):
    // the results count from now, and the open windows follow the new data.
    void AdoptResults();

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
    // The graph preferences start again when the model's variables differ from before.
    void FollowModelVariables();
    void StartRun(const TTimeCourseConditions& conditions);
    void FinishRun();
    void FollowNewResults();
    void ShowWindow(QWidget* window);
    void StopWorker();

    TConfigurationDataset& dataset_;
    Interaction& ui_;
    TOptions* options_;
    std::filesystem::path workFolder_;
    QPointer<QWidget> windowParent_;

    TResultViewState viewState_;
    TGraphPreferences preferences_;
    TConditionsHistory history_;
    int unknownsAtLastCalculation_ = 0;
    bool variablesChanged_ = false;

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
