#pragma once

#include "results/CalculationTables.h"
#include "ui/results/FileChoosers.h"
#include "ui/results/ResultSource.h"

#include <QMainWindow>

class QTabWidget;
class QTableView;

namespace kr {

class Interaction;
class TCalculationTableModel;
class TOptimizationResultsPanel;

// The "Numerical Time Course Data" window: one table per run on tabs, saved as a
// workbook (.xlsx, .xls) or the active tab as CSV.
class TCalculationDataForm : public QMainWindow {
    Q_OBJECT
public:
    TCalculationDataForm(const TResultSource& source, Interaction& ui, QWidget* parent = nullptr);

    // Rebuilds every tab from the calculation data.
    void Refill();
    // Empties the tables while a calculation rewrites the data.
    void Detach();
    void SetSource(const TResultSource& source) { source_ = source; }
    // The estimation variant's results panel (null: none).
    void SetOptimizationResults(const TOptimizationResults* results);

    // "Save As": a workbook by the extension (.xlsx, .xls), or the active tab for .csv.
    bool SaveAs(const QString& path);
    // "Export": the active tab as CSV.
    bool Export(const QString& path);

    int TabCount() const;
    QTableView* Table(int tab) const;
    QTabWidget* Tabs() const { return tabs_; }
    TOptimizationResultsPanel* ResultsPanel() const { return resultsPanel_; }

    QAction* SaveAction = nullptr;
    QAction* ExportAction = nullptr;
    QAction* ExitAction = nullptr;
    TSaveFileChooser ChooseFile = ChooseSaveFile;

private:
    void OnCellClicked(QTableView* table, const QModelIndex& index);
    bool WriteActiveCsv(const QString& path);

    TResultSource source_;
    Interaction& ui_;
    QTabWidget* tabs_;
    TOptimizationResultsPanel* resultsPanel_;
    const TOptimizationResults* results_ = nullptr;
};

} // namespace kr
