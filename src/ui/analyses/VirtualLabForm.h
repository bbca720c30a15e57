#pragma once

#include "analyses/VirtualLab.h"
#include "ui/results/FileChoosers.h"

#include <QDialog>

#include <chrono>
#include <thread>
#include <vector>

class QCPAbstractPlottable;
class QCustomPlot;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kr {

class Interaction;
struct TTimeCourseGraphPreference;

// The "Break Points" window: five times (0 .. 10000), "Clear", "Ok", "Cancel".
class TBreakPointsForm : public QDialog {
    Q_OBJECT
public:
    TBreakPointsForm(const std::array<double, 5>& values, QWidget* parent);
    std::array<double, 5> Values() const;
    void SetValues(const std::array<double, 5>& values);

private:
    std::vector<class QDoubleSpinBox*> fields_;
};

// The "Virtual Lab" window: the time, the grid of current values (editable while paused:
// perturbations), the status, the live graph, and the buttons of the run. The run itself
// is TVirtualLab on a calculation thread; this window shows what it reports.
class TVirtualLabForm : public QDialog {
    Q_OBJECT
public:
    TVirtualLabForm(TVirtualLab& lab, TConfigurationDataset& dataset, TVLConditions& conditions,
                    Interaction& ui, QWidget* parent);
    ~TVirtualLabForm() override;

    // The buttons and views, for the program's tests.
    QPushButton* StartButton() const { return start_; }
    QPushButton* PauseButton() const { return pause_; }
    QPushButton* RestartButton() const { return restart_; }
    QPushButton* AbortButton() const { return abort_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* BreakPointsButton() const { return breakPoints_; }
    QPushButton* GraphPreferencesButton() const { return preferences_; }
    QTableWidget* Grid() const { return grid_; }
    QCustomPlot* Graph() const { return graph_; }
    QString StatusText() const;
    QString TimeText() const;
    bool Paused() const { return paused_; }
    bool Ended() const { return ended_; }
    // Wall-clock intervals between repaints of the live graph during the run.
    const std::vector<double>& RepaintIntervals() const { return repaintMs_; }

    // Opens the break-point window; tests replace it to answer without a user.
    std::function<bool(std::array<double, 5>&)> EditBreakPoints;
    // Picks a series colour (an invalid colour: cancelled); tests replace it.
    TColourChooser ChooseColourOf = ChooseColour;

    // The time-course graph preferences the live graph draws with: while the window is open
    // every variable is listed and drawn against the left axis; the lists are given back
    // when the window goes. Colours and line width are taken from them.
    void UseGraphPreference(TTimeCourseGraphPreference& preference);
    // After the preference window: series axes, axis titles and scales again, and the
    // window wider when some variable is on the right axis.
    void GraphPreferencesChanged();

signals:
    // "Graph Preferences..." was pressed (the preference window belongs to the graphs).
    void GraphPreferencesRequested();

protected:
    void reject() override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void OnStart();
    void OnPause();
    void OnRestart();
    void OnAbort();
    void OnOk();
    void OnBreakPoints();
    void ShowOutput(const TVLOutput& out);
    void ShowResume(bool breakPointMode);
    void RunEnded(int result);
    void Status(const QString& text, bool clear = false);
    void ShowNextBreakPoint();
    bool ValidateRow(int row);
    void StopThread();
    void ApplySeriesPens();
    // Value axes: the stored ranges of the preferences, or scaled over their series.
    void RefreshAxes();
    // The value axis titles name their series, in lines as the graph's height allows.
    void BuildAxisTitles();
    void OnSeriesDoubleClicked(QCPAbstractPlottable* series);

    TVirtualLab& lab_;
    TConfigurationDataset& dataset_;
    TVLConditions& conditions_;
    Interaction& ui_;
    QLabel *time_, *gridCaption_;
    QTableWidget* grid_;
    QPlainTextEdit* status_;
    QCustomPlot* graph_;
    QPushButton *start_, *cancel_, *ok_, *abort_, *pause_, *restart_, *preferences_, *breakPoints_;
    std::thread thread_;
    std::vector<QString> stored_;
    bool paused_ = false, ended_ = false, validating_ = false;
    std::chrono::steady_clock::time_point lastRepaint_;
    std::vector<double> repaintMs_;
    TTimeCourseGraphPreference* preference_ = nullptr;
    // The preference lists as they were before the window took them.
    std::vector<std::vector<std::string>> savedLists_;
};

} // namespace kr
