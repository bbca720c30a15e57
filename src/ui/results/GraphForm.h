#pragma once

#include "ui/results/ExtChart.h"
#include "ui/results/FileChoosers.h"
#include "ui/results/ResultSource.h"

#include <QMainWindow>

class QSplitter;
class QTabWidget;

namespace kr {

class Interaction;
class TOptimizationResultsPanel;
struct TOptimizationResults;

// What the time-course graph and the phase-plane diagram share: one chart per run on
// tabs, the menus " File " and " Edit ", the tool bar, saving, copying and the
// preference window.
class TGraphForm : public QMainWindow {
    Q_OBJECT
public:
    TGraphForm(const TResultSource& source, Interaction& ui, QWidget* parent = nullptr);

    // Discards and recreates every tab from the calculation data.
    void RebuildGraph();
    // Sets the axes of a tab from the preferences.
    virtual void ApplyAxisSettings(int tab) = 0;

    // Saves the active tab's chart; shows "File I/O Error !!" when it cannot.
    bool SaveActiveChart(const QString& path);
    void SetSource(const TResultSource& source) { source_ = source; }
    const TResultSource& Source() const { return source_; }
    // The estimation variant's results panel left of the tabs (null: none); shown again
    // after every rebuild.
    void SetOptimizationResults(const TOptimizationResults* results);
    TOptimizationResultsPanel* ResultsPanel() const { return resultsPanel_; }

    int TabCount() const;
    TExtChart* Chart(int tab) const;
    TExtChart* ActiveChart() const;
    QTabWidget* Tabs() const { return tabs_; }

    QAction* SaveAction = nullptr;
    QAction* CopyAction = nullptr;
    QAction* PreferenceAction = nullptr;
    QAction* ExitAction = nullptr;
    TSaveFileChooser ChooseFile = ChooseSaveFile;
    TColourChooser ChooseColourOf = ChooseColour;

signals:
    // The preference window is open (non-modal for the caller; modal for the user).
    void PreferenceOpened(QDialog* dialog);

protected:
    // The tabs: one per run unless a variant draws them otherwise.
    virtual int PageCount() const;
    virtual QString PageCaption(int page) const;
    virtual bool TabStripShown() const { return !source_.SingleRun(); }
    // Fills one tab's chart with its series.
    virtual void FillChart(TExtChart& chart, int page) = 0;
    virtual void AfterRebuild() {}
    // Opens the preference window; `done` is called after "Ok" was stored.
    virtual QDialog* MakePreferenceDialog() = 0;
    virtual void OnSeriesDoubleClicked(TExtChart& chart, QCPAbstractPlottable* series) = 0;
    QToolBar* toolBar() const { return toolBar_; }
    // A panel right of the tabs, beside every chart.
    void AddSidePanel(QWidget* panel);
    QMenu* editMenu() const { return editMenu_; }
    Interaction& UI;

private:
    void OnSave();
    void OnCopy();
    void OnPreference();

    TResultSource source_;
    const TOptimizationResults* results_ = nullptr;
    TOptimizationResultsPanel* resultsPanel_;
    QSplitter* splitter_;
    QTabWidget* tabs_;
    QToolBar* toolBar_;
    QMenu* editMenu_;
};

} // namespace kr
