/*
 * Shows the selected symbol's property rows in a two-column grid and runs every edit through a
 * cell delegate whose callbacks lead back into this sheet. ShowSymbol rebuilds rows_ and then the
 * grid, so grid row r always shows rows_[r]. The delegate asks the sheet for list choices and key
 * filtering by row, and hands each finished text to AcceptValue. AcceptValue checks the text,
 * stores it with ApplyPropertyRow and emits SchemeChanged when the symbol changed; a refused text
 * is reported through the Interaction, put back and opened for editing again. An event filter on
 * the grid takes over Tab, Delete and the keys of read-only rows.
 */
#include "ui/properties/PropertySheet.h"

#include "platform/Errors.h"
#include "platform/Interaction.h"
#include "ui/properties/PropertyCellDelegate.h"
#include "ui/properties/PropertyGridStyle.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kr {

TPropertySheet::TPropertySheet(TReactionScheme& scheme, Interaction& ui, QWidget* parent)
    : QWidget(parent), scheme_(scheme), ui_(ui) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MakeGridTitle(" Properties", this));
    typeLine_ = new QLabel(" ", this);
    typeLine_->setObjectName("SymbolTypeLine");
    typeLine_->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(typeLine_);

    // No rows yet and two columns: titles in column 0, values in column 1.
    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName("ValueListAdvStringGrid");
    SetUpPropertyGrid(*grid_);
    layout->addWidget(grid_);

    TPropertyCellDelegate::Callbacks callbacks;
    // The list entries depend on the row's editor kind. Compartment names are read from the scheme
    // each time a list opens, so compartments added since the sheet was built are offered. Every
    // other editor kind gets an empty list.
    callbacks.Choices = [this](const QModelIndex& index) -> QStringList {
        const TPropertyRow* row = RowAt(index.row());
        if (!row) return {};
        switch (row->Editor) {
        case TPropertyEditor::ReactantType:
            return {"Variable", "Pool"};
        case TPropertyEditor::Inverse:
            return {"True", "False"};
        case TPropertyEditor::Compartment: {
            QStringList names;
            for (const std::string& name : CompartmentNames(scheme_))
                names << QString::fromStdString(name);
            return names;
        }
        default:
            return {};
        }
    };
    // Keys above ASCII and keys on read-only rows are dropped by returning an empty QChar.
    // Otherwise FilterValueKey decides by the row title, and its '\0' also means drop.
    callbacks.FilterKey = [this](const QModelIndex& index, QChar key) -> QChar {
        const TPropertyRow* row = RowAt(index.row());
        if (!row || !row->Editable || key.unicode() > 127) return {};
        char c = FilterValueKey(row->Title, static_cast<char>(key.unicode()));
        return c ? QChar(c) : QChar();
    };
    callbacks.Accept = [this](const QModelIndex& index, const QString& text) {
        return AcceptValue(index.row(), text);
    };
    // Tab in an editor ends the edit and goes one row down, as outside the editor.
    callbacks.Tab = [this] { TabDown(); };
    // The delegate serves only column 1, so the title column keeps the grid's default handling.
    delegate_ = new TPropertyCellDelegate(std::move(callbacks), this);
    grid_->setItemDelegateForColumn(1, delegate_);
    // Tab presses reach the grid's event filter below, which moves one editable row down instead
    // of using the view's own cell navigation.
    grid_->installEventFilter(this);
    grid_->setTabKeyNavigation(false);
    // Starts with the empty one-row sheet. This call must come after delegate_ is set, because
    // ShowSymbol asks the delegate about an open editor.
    ShowSymbol(nullptr);
}

TPropertySheet::~TPropertySheet() {
    // An editor still open when the sheet goes commits nothing into a half-destroyed sheet.
    delegate_->blockSignals(true);
}

// Gives null for -1 (no current row) and for any row beyond rows_, so callers need not check the
// bounds themselves.
const TPropertyRow* TPropertySheet::RowAt(int gridRow) const {
    if (gridRow < 0 || gridRow >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[gridRow];
}

int TPropertySheet::RowOf(const QString& title) const {
    for (size_t r = 0; r < rows_.size(); ++r)
        if (QString::fromStdString(rows_[r].Title) == title) return static_cast<int>(r);
    return -1;
}

void TPropertySheet::ShowSymbol(TSymbol* symbol) {
    // An open editor is closed before symbol_ and rows_ change, so it is no longer tied to the
    // rows of the previous symbol.
    if (delegate_->OpenEditor()) grid_->closePersistentEditor(grid_->currentItem());
    symbol_ = symbol;
    if (symbol) {
        rows_ = BuildPropertyRows(scheme_, *symbol);
        typeLine_->setText(" " + QString::fromStdString(symbol->SymbolType));
    } else {
        // The placeholder row is blank, refuses minus and is read-only, so nothing can be typed
        // when no symbol is shown.
        rows_ = {TPropertyRow{"Symbol Name", "", false, false}};
        typeLine_->setText(" ");
    }
    ShowRows();
}

void TPropertySheet::ShowRows() {
    // Signals are blocked while the grid is refilled, so creating items reaches no change
    // handlers.
    QSignalBlocker block(grid_);
    grid_->clearContents();
    grid_->setRowCount(static_cast<int>(rows_.size()));
    // With many parameters the columns get narrower so that both stay in view.
    grid_->horizontalHeader()->setDefaultSectionSize(rows_.size() > 10 ? 81 : 90);
    for (int r = 0; r < grid_->rowCount(); ++r) {
        const TPropertyRow& row = rows_[r];
        grid_->setItem(r, 0, MakeTitleItem(QString::fromStdString(row.Title)));
        grid_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(row.Value)));
        SetRowEditable(r, row.Editable);
        grid_->setRowHidden(r, row.Hidden);
        if (row.Editor == TPropertyEditor::SignalGenerator) {
            auto* open = new QPushButton("Open...", grid_);
            open->setObjectName("OpenSignalGenerator");
            // The button is enabled when its row is editable or when a symbol is shown.
            open->setEnabled(row.Editable || symbol_);
            // The button takes the first click and makes its row the current one.
            connect(open, &QPushButton::clicked, this, [this, r] {
                grid_->setCurrentCell(r, 1);
                // Only a symbol of the reactant family opens the generator; this family check is
                // what makes the static_cast valid.
                if (symbol_ && symbol_->family() == SymbolFamily::Reactant)
                    emit OpenSignalGenerator(static_cast<TReactant*>(symbol_));
            });
            grid_->setCellWidget(r, 1, open);
        }
    }
    // The titles are read in full; the value column takes the rest.
    grid_->resizeColumnToContents(0);
    // Example: titles that need 100 px give a column 0 width of 108 px. Titles that need 50 px
    // would give 58 px, so the default of 81 or 90 px is used instead.
    grid_->setColumnWidth(
        0, std::max(grid_->columnWidth(0) + 8, grid_->horizontalHeader()->defaultSectionSize()));
    // No cell starts current, so no row is highlighted or ready to edit right after a rebuild.
    grid_->setCurrentItem(nullptr);
}

void TPropertySheet::SetRowEditable(int gridRow, bool editable) {
    QTableWidgetItem* item = grid_->item(gridRow, 1);
    if (!item) return;
    const TPropertyRow* row = RowAt(gridRow);
    // A signal generator row is styled without an editor even when it is editable, because its
    // button fills the value cell.
    bool hasEditor = editable && row && row->Editor != TPropertyEditor::SignalGenerator;
    StyleValueItem(*item, editable, hasEditor);
}

bool TPropertySheet::AcceptValue(int gridRow, const QString& text) {
    const TPropertyRow* row = RowAt(gridRow);
    // With no row or no symbol, the text is accepted as it is (true), so the editor can close
    // without touching anything.
    if (!row || !symbol_) return true;
    const std::string initial = row->Value;
    std::string value = text.toStdString();
    try {
        // The name check runs only on the real name row. An unchanged or empty name skips
        // IsNameFree, and an empty name is then judged by CheckPropertyValue.
        if (row->Title == "Symbol Name" && row->Parameter < 0) {
            if (value != initial && !value.empty() && !scheme_.IsNameFree(value))
                throw Error("\r\nThe symbol name [" + value + "] has already used." + "\t");
        }
        // CheckPropertyValue may rewrite the text; its result, not the typed text, is what is
        // compared, stored and shown.
        value = CheckPropertyValue(row->Title, value, row->AllowMinus);
    } catch (const Error& e) {
        ui_.error(e.what());
        EditAgain(gridRow, QString::fromStdString(initial));
        return false;
    }
    // The unsaved-edit flag is set once the checked text differs from the row's value, before
    // ApplyPropertyRow runs.
    if (value != initial) modified_ = true;
    bool changed = false;
    try {
        changed = ApplyPropertyRow(scheme_, *symbol_, *row, value);
    } catch (const Error& e) {
        ui_.error(e.what());
        EditAgain(gridRow, QString::fromStdString(initial));
        return false;
    }
    // The row's value is updated only after the symbol took the text, so a later refusal puts back
    // this newly accepted value.
    rows_[gridRow].Value = value;
    if (QTableWidgetItem* item = grid_->item(gridRow, 1)) {
        // Writing the accepted text back into the cell must not fire the grid's item signals.
        QSignalBlocker block(grid_);
        item->setText(QString::fromStdString(value));
    }
    if (changed) {
        // Shortcuts are resolved again because a rename or a changed value can affect what they
        // show.
        scheme_.ResolveAllShortcuts(false);
        emit SchemeChanged();
    }
    return true;
}

// The old text goes into the cell first, then the delegate reopens an editor on the same cell with
// that text.
void TPropertySheet::EditAgain(int gridRow, const QString& text) {
    if (QTableWidgetItem* item = grid_->item(gridRow, 1)) {
        QSignalBlocker block(grid_);
        item->setText(text);
    }
    delegate_->EditAgain(grid_, gridRow, 1, text);
}

void TPropertySheet::TabDown() {
    const int from = grid_->currentRow();
    // When the commit is refused, the early return keeps the cursor on the row that still has the
    // open editor.
    if (!delegate_->CommitOpenEditor()) return; // refused: the editor stays on the row
    // Moves to the next row down that is visible and editable. If there is none, the current cell
    // stays where it is.
    for (int r = from + 1; r < grid_->rowCount(); ++r) {
        const TPropertyRow* row = RowAt(r);
        if (grid_->isRowHidden(r) || !row || !row->Editable) continue;
        grid_->setCurrentCell(r, 1);
        break;
    }
    // Focus returns to the grid, so the next keys pass this sheet's event filter again.
    grid_->setFocus();
}

bool TPropertySheet::CommitPendingEdit() {
    return delegate_->CommitOpenEditor();
}

bool TPropertySheet::eventFilter(QObject* object, QEvent* event) {
    // Tab on the grid is always taken over here. Tab inside an open editor reaches TabDown through
    // the delegate's Tab callback instead.
    if (object == grid_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        TabDown();
        return true;
    }
    // The remaining key handling applies only while no editor is open; an editor's own keys are
    // left to the delegate.
    if (object == grid_ && event->type() == QEvent::KeyPress && !delegate_->OpenEditor()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const TPropertyRow* row = RowAt(grid_->currentRow());
        // Delete clears only a text row's value cell, and only when that row is editable.
        if (key->key() == Qt::Key_Delete && row && row->Editable &&
            row->Editor == TPropertyEditor::Text && grid_->currentColumn() == 1) {
            // The cleared cell is edited at once, so that the empty text is checked.
            modified_ = true;
            QTableWidgetItem* item = grid_->currentItem();
            grid_->editItem(item);
            if (QWidget* editor = delegate_->OpenEditor())
                TPropertyCellDelegate::SetEditorText(editor, "");
            return true;
        }
        // On a read-only row, or with no current row, every key except navigation is swallowed, so
        // typing cannot start an editor there.
        if (!row || !row->Editable) {
            bool navigation = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                              key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown ||
                              key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (!navigation) return true;
        }
    }
    return QWidget::eventFilter(object, event);
}

} // namespace kr
