#pragma once

#include "analyses/CompilerModelSource.h"
#include "analyses/OptConditions.h"
#include "analyses/ScanConditions.h"
#include "analyses/VirtualLab.h"
#include "results/ExperimentSheet.h"
#include "ui/run/ConditionsHistory.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace kr {

class Interaction;
class TConfigurationDataset;
class TEstimationResultsForm;
class TExperimentDataForm;
class TGAConditionsForm;
class TGAProgressForm;
class TLibraries;
class TMPConditionsForm;
class TOptions;
class TCalcResultsForm;
class TReactant;
class TVirtualLabForm;
struct TTimeCourseGraphPreference;
struct Folders;

// The analyses of the " Simulation" menu: parameter scanning, parameter estimation with its
// experimental data, and the Virtual Lab; also the signal generator of signal sources. Owns
// their conditions (kept between calculations until a new scheme) and the windows that stay.
class TAnalysisWindows : public QObject {
    Q_OBJECT
public:
    TAnalysisWindows(const Folders& folders, TOptions& options, TConfigurationDataset& dataset,
                     TLibraries& libraries, Interaction& ui, QWidget* parent);
    ~TAnalysisWindows() override;

    void RunScan(QWidget* parent);
    void RunEstimation(QWidget* parent);
    void OpenVirtualLab(QWidget* parent);
    // Edits the properties of a signal source; true when they were stored.
    bool OpenSignalGenerator(TReactant& signal, QWidget* parent);
    // A signal generator window with changes not stored is open.
    bool HasUnsavedChanges() const;
    // The calculation before this one was a Virtual Lab run: the end time and plot points
    // of the next calculation go back to those in force before it. The data held keep
    // their own end time and rows until a calculation replaces them.
    void RestoreAfterVirtualLab();
    // The next estimation's experiment sheets, and its unknowns' initial guesses and search
    // space by name (a problem read from a file); the windows show them until edited.
    void PresetEstimation(const std::vector<TExperimentSheet>& sheets,
                          const std::vector<TUnknownKineticVariable>& unknowns);
    // A new scheme: the conditions, the experimental data and the windows start anew.
    void Reset();
    void CloseAll();

    // The windows, for the program's tests and screenshots.
    TExperimentDataForm* ExperimentData();
    TCalcResultsForm* ScanResults() const { return scanResults_; }
    TEstimationResultsForm* EstimationResults() const { return estimationResults_; }
    TGAProgressForm* LastGAProgress() const { return gaProgress_; }
    TVirtualLabForm* VirtualLab() const { return virtualLab_; }
    // The time-course graph preferences the Virtual Lab's live graph draws with.
    void SetGraphPreference(TTimeCourseGraphPreference* preference) {
        graphPreference_ = preference;
    }
    TScanConditions& ScanConditions() { return scan_; }
    TOptConditions& OptConditions() { return opt_; }
    TVLConditions& VLConditions() { return vl_; }
    // The conditions histories that F5 and F6 recall: the scan window, the first estimation
    // window and the two method windows.
    TConditionsHistory ScanHistory, EstimationHistory, GAHistory, MPHistory;
    // Wall-clock seconds per model time unit of the Virtual Lab (tests run faster).
    double VirtualLabPace = 1.0;
    // The genetic algorithm's progress window stays open until "Ok" (the program); tests
    // close it at once.
    bool KeepGAProgressOpen = true;
    // Repaint intervals of the last run's charts, in milliseconds.
    std::vector<double> LastChartRepaints;

signals:
    // New calculation data: the result windows refill or close.
    void ResultsChanged();
    // The Virtual Lab asked for the "Time Course Graph Preference" window.
    void GraphPreferencesRequested();

private:
    std::function<std::unique_ptr<class TCompiledModelSource>(int)> CompiledSources();

    const Folders& folders_;
    TOptions& options_;
    TConfigurationDataset& dataset_;
    TLibraries& libraries_;
    Interaction& ui_;
    QWidget* parent_;
    TScanConditions scan_;
    TOptConditions opt_;
    TVLConditions vl_;
    bool afterVirtualLab_ = false;
    double savedEndTime_ = 1.0;
    int savedPlotPoints_ = 100;
    QPointer<TExperimentDataForm> experimentData_;
    QPointer<TGAConditionsForm> gaConditions_;
    QPointer<TMPConditionsForm> mpConditions_;
    QPointer<TCalcResultsForm> scanResults_;
    QPointer<TEstimationResultsForm> estimationResults_;
    QPointer<TGAProgressForm> gaProgress_;
    QPointer<TVirtualLabForm> virtualLab_;
    TTimeCourseGraphPreference* graphPreference_ = nullptr;
    QPointer<QWidget> signalGenerator_;
    std::vector<std::unique_ptr<class TPrivateFolder>> workFolders_;
    std::unique_ptr<TSharedCompilerModelSource> sharedBuild_; // of the last command
};

} // namespace kr
