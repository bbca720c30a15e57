#pragma once

#include "ui/properties/PropertyRows.h"

#include <QWidget>

#include <vector>

class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace kr {

class Interaction;
class TPropertyCellDelegate;

// The property sheet of the selected symbol: its name and property values in a two-column
// grid under the " Properties" title and the symbol's type. A value is checked when its
// editor ends; an accepted value goes into the symbol at once, a refused one is reported,
// put back and edited again.
class TPropertySheet : public QWidget {
    Q_OBJECT
public:
    TPropertySheet(TReactionScheme& scheme, Interaction& ui, QWidget* parent = nullptr);
    ~TPropertySheet() override;

    // Builds the sheet of `symbol`; null shows the empty one-row sheet.
    void ShowSymbol(TSymbol* symbol);
    TSymbol* Symbol() const { return symbol_; }

    // The command guard: checks a value being edited. A refused value is reported, the
    // editor stays open on it with its text selected, and false is returned.
    bool CommitPendingEdit();
    // Edits made in this sheet since the flag was last cleared (an unsaved change).
    bool HasUnsavedEdits() const { return modified_; }
    void ClearUnsavedEdits() { modified_ = false; }

    QTableWidget* Grid() const { return grid_; }
    // The grid row of a title, or -1.
    int RowOf(const QString& title) const;

signals:
    // An accepted edit changed the symbol: the undo history is cleared, the drawing and the
    // symbol explorer follow.
    void SchemeChanged();
    // The "Open..." button of a signal's "Signal Generator" row.
    void OpenSignalGenerator(kr::TReactant* signal);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool AcceptValue(int gridRow, const QString& text);
    void EditAgain(int gridRow, const QString& text);
    // Tab: ends editing and moves the cursor one row down.
    void TabDown();
    void ShowRows();
    void SetRowEditable(int gridRow, bool editable);
    const TPropertyRow* RowAt(int gridRow) const;

    TReactionScheme& scheme_;
    Interaction& ui_;
    TSymbol* symbol_ = nullptr;
    std::vector<TPropertyRow> rows_; // grid row r shows rows_[r]
    QLabel* typeLine_;
    QTableWidget* grid_;
    TPropertyCellDelegate* delegate_;
    bool modified_ = false;
};

} // namespace kr
