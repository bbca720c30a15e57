#pragma once

#include "model/ReactionScheme.h"
#include "ui/results/FileChoosers.h"

#include <QDialog>
#include <QTableWidgetSelectionRange>

#include <filesystem>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QStatusBar;
class QTabWidget;
class QTableWidget;

namespace kr {

class Interaction;
class TPropertyCellDelegate;

// The "Symbol List" window: one tab per symbol type listing every symbol of that type on
// all layers with its layer, name and properties in one row. Cells are edited in place;
// "Ok" checks every cell and the names, then applies all rows at once.
class TSymbolListDialog : public QDialog {
    Q_OBJECT
public:
    // `paletteTypes`: the types of the standard symbols palette in palette order; their tabs
    // come first.
    TSymbolListDialog(TReactionScheme& scheme, std::vector<std::string> paletteTypes,
                      Interaction& ui, QWidget* parent = nullptr);
    ~TSymbolListDialog() override;

    // Builds the tabs from the scheme (before every showing).
    void Build();
    // Edits made in the list that are not saved yet; survives between openings.
    bool HasUnsavedEdits() const { return modified_; }
    void ClearUnsavedEdits() { modified_ = false; }
    // True when the last "Ok" renamed a symbol (the undo history is to be cleared).
    bool NamesChanged() const { return namesChanged_; }

    QTabWidget* Tabs() const { return tabs_; }
    QTableWidget* Grid(int tab) const;
    int TabOf(const QString& caption) const;

    void accept() override;
    void reject() override;

    // "Save As...": asks for a file name and writes the list as a workbook.
    void SaveAs();
    // Writes every tab as one sheet of a workbook (".xlsx" or ".xls"); any other extension
    // writes nothing and returns false. A write failure shows "File I/O error.".
    bool SaveWorkbook(const std::filesystem::path& path);
    // Fills the cells of the grid from the selection `before` to its dragged extent `after`.
    void FillCells(QTableWidget& grid, const QTableWidgetSelectionRange& before,
                   const QTableWidgetSelectionRange& after);

    QAction* SaveAsAction() const { return saveAs_; }
    QStatusBar* StatusBar() const { return status_; }
    // Asks for the workbook's file name; tests answer it.
    TSaveFileChooser ChooseFile = ChooseSaveFile;

signals:
    void OpenSignalGenerator(kr::TReactant* signal);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // The internal clipboard of a grid: texts column by column.
    struct TCellMatrix {
        int Columns = 0;
        int Rows = 0;
        std::vector<QString> Texts; // Texts[column * Rows + row]
    };
    struct TTab {
        QString Caption;
        QTableWidget* Grid = nullptr;
        std::vector<TSymbol*> Symbols; // grid row r shows Symbols[r]
        TCellMatrix Clipboard;
    };

    TTab& AddTab(const QString& type);
    void AddRow(TTab& tab, TSymbol& symbol);
    QString Header(const QTableWidget& grid, int column) const;
    bool CheckCells();
    bool CheckNames();
    void ApplyRows();
    void Focus(int tab, int row, int column);
    TTab* TabOfGrid(const QObject* grid);
    bool GridKey(TTab& tab, QKeyEvent& key);
    bool EditorKey(TTab& tab, QLineEdit& editor, QKeyEvent& key);
    // Enter ends the edit of a cell and moves the cursor one row down; Tab (Shift+Tab), Up
    // and Down end it and move one cell right (left), up or down, without a new editor.
    bool EndEditAndMove(QTableWidget& grid, const QKeyEvent& key);
    bool HandleDrag(TTab& tab, QEvent& event);
    QRect HandleRect(const QTableWidget& grid) const;

    TReactionScheme& scheme_;
    std::vector<std::string> paletteTypes_;
    Interaction& ui_;
    void RemoveTabs();
    QTabWidget* tabs_;
    bool closing_ = false; // the dialog is being destroyed: editors commit nothing
    QAction* saveAs_;
    QStatusBar* status_;
    // The selection when a drag of its fill handle began; no range while not dragging.
    QTableWidgetSelectionRange dragStart_;
    bool dragging_ = false;
    std::vector<TTab> tabList_;
    bool modified_ = false;
    bool modifiedAtBuild_ = false;
    bool namesChanged_ = false;
};

// The key filter of a symbol-list column: the character to insert, or '\0'.
char FilterListKey(const std::string& header, char key);

} // namespace kr
