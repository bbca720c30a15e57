#pragma once

#include "analyses/OptConditions.h"
#include "results/ExperimentSheet.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QTabWidget;

namespace kr {

class Interaction;
class TNumberGrid;

// The "Time Course Data" window: one tab per experiment sheet, each a grid "Data No.",
// "Time" and the variables; workbook and CSV commands; "Next" checks the sheets and fills
// the experimental data of the estimation. The sheets stay in the window between
// estimations.
class TExperimentDataForm : public QDialog {
    Q_OBJECT
public:
    TExperimentDataForm(Interaction& ui, QWidget* parent);

    // Before showing: the calculation-data columns ("Time" and the variable names). When the
    // first sheet's header differs, the sheets are discarded and one empty sheet made.
    void SetColumns(const std::vector<std::string>& columns);
    // Where "Next" stores the accepted data.
    void SetConditions(TOptConditions* conditions) { conditions_ = conditions; }

    // Replaces the sheets with these (all with the same header), made from a file that is
    // not a workbook: no file is open, and the sheets count as unsaved.
    void ShowSheets(const std::vector<TExperimentSheet>& sheets);

    // The commands (the menu entries call them; tests call them with a path).
    void NewSheets();
    bool OpenWorkbook(const QString& path);
    bool SaveWorkbook(const QString& path);
    bool ImportCsv(const QString& path);
    bool ExportCsv(const QString& path);
    void CreateSheet();
    bool RenameSheet(int index, const QString& name);
    void DeleteSheet(int index);
    void InsertRow(int row);
    void DeleteRow(int row);
    void Next();
    // A file dropped on the sheet tabs: a workbook is opened (after the save question), a
    // CSV file imported into the active sheet. False when the file is of neither kind.
    bool DropFile(const QString& path);
    // The files a drop may bring.
    static bool DroppableFile(const QString& path);

    // The sheets as the grids hold them.
    std::vector<TExperimentSheet> Sheets() const;
    int SheetCount() const;
    TNumberGrid* Grid(int sheet) const;
    QTabWidget* Tabs() const { return tabs_; }
    bool Modified() const { return modified_; }
    QString FilePath() const { return path_; }

    // File choosers; tests replace them. `save` asks for a file to write.
    std::function<QString(bool save, const QString& filter)> ChooseFile;
    std::function<QString(const QString& current)> AskSheetName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddSheet(const TExperimentSheet& sheet);
    void Clear();
    void UpdateCaption();
    bool AskSaveChanges();
    void ShowRowMenu(TNumberGrid* grid, const QPoint& at);
    std::vector<std::string> columns_;
    TOptConditions* conditions_ = nullptr;
    Interaction& ui_;
    QTabWidget* tabs_;
    QString path_;
    bool readOnly_ = false;
    bool modified_ = false;
    int nextSheetNumber_ = 1;
};

} // namespace kr
