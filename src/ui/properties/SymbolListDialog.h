#pragma once

#include "model/ReactionScheme.h"

#include <QDialog>

#include <string>
#include <vector>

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

signals:
    void OpenSignalGenerator(kr::TReactant* signal);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    struct TTab {
        QString Caption;
        QTableWidget* Grid = nullptr;
        std::vector<TSymbol*> Symbols; // grid row r shows Symbols[r]
    };

    TTab& AddTab(const QString& type);
    void AddRow(TTab& tab, TSymbol& symbol);
    QString Header(const QTableWidget& grid, int column) const;
    bool CheckCells();
    bool CheckNames();
    void ApplyRows();
    void Focus(int tab, int row, int column);

    TReactionScheme& scheme_;
    std::vector<std::string> paletteTypes_;
    Interaction& ui_;
    QTabWidget* tabs_;
    std::vector<TTab> tabList_;
    bool modified_ = false;
    bool modifiedAtBuild_ = false;
    bool namesChanged_ = false;
};

// The key filter of a symbol-list column: the character to insert, or '\0'.
char FilterListKey(const std::string& header, char key);

} // namespace kr
