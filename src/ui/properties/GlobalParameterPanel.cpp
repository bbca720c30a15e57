/*
 * Shows the scheme's 26 global parameters in a two-column grid and writes edited values back into
 * the scheme. Edits pass through a TPropertyCellDelegate: its key filter limits typed characters,
 * and its Accept callback runs AcceptValue, which checks the text, puts the checked value into the
 * cell and marks the panel pending. Values reach the scheme only in StoreValues, which runs when
 * the focus leaves the panel with no editor open, or through CommitPendingEdit. Refresh refills
 * the cells and the shown_ snapshot from the scheme and clears the pending mark, so a later store
 * compares against what was last shown.
 */
#include "ui/properties/GlobalParameterPanel.h"

#include "platform/Errors.h"
#include "platform/Interaction.h"
#include "ui/properties/PropertyCellDelegate.h"
#include "ui/properties/PropertyGridStyle.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kr {

namespace {
// Refresh, StoreValues and AcceptValue index GlobalParameters, GlobalUsed and shown_ with every
// row below this count.
constexpr int kRows = 26;
constexpr const char* kUnusedValue = "1.0";
} // namespace

TGlobalParameterPanel::TGlobalParameterPanel(TReactionScheme& scheme, Interaction& ui,
                                             QWidget* parent)
    : QWidget(parent), scheme_(scheme), ui_(ui) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MakeGridTitle(" Global Kinetic Parameters", this));
    grid_ = new QTableWidget(kRows, 2, this);
    grid_->setObjectName("GlobalParameterGrid");
    SetUpPropertyGrid(*grid_);
    grid_->horizontalHeader()->setDefaultSectionSize(81);
    layout->addWidget(grid_);

    TPropertyCellDelegate::Callbacks callbacks;
    // Keys beyond ASCII are dropped; the others go through FilterValueKey under the "Value" title,
    // and a zero result discards the key.
    callbacks.FilterKey = [](const QModelIndex&, QChar key) -> QChar {
        if (key.unicode() > 127) return {};
        char c = FilterValueKey("Value", static_cast<char>(key.unicode()));
        return c ? QChar(c) : QChar();
    };
    // While the panel is being destroyed, every commit is taken unchecked, so nothing is reported
    // or stored from a dying panel.
    callbacks.Accept = [this](const QModelIndex& index, const QString& text) {
        return closing_ || AcceptValue(index.row(), text);
    };
    delegate_ = new TPropertyCellDelegate(std::move(callbacks), this);
    grid_->setItemDelegateForColumn(1, delegate_);
    grid_->installEventFilter(this);
    // The connection is kept so that the destructor can cut it before the widgets go.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { FocusMoved(now); });
    Refresh();
}

TGlobalParameterPanel::~TGlobalParameterPanel() {
    // The focus leaves the grid and an open editor commits while the widgets go; the
    // panel stores nothing any more, and the grid goes while the panel is still whole.
    disconnect(focusWatch_);
    closing_ = true;
    delete grid_;
    grid_ = nullptr;
}

void TGlobalParameterPanel::Refresh() {
    // Blocking keeps setItem from emitting item signals while the whole grid is rebuilt.
    QSignalBlocker block(grid_);
    pending_ = false;
    for (int r = 0; r < kRows; ++r) {
        const TKineticVariable& p = scheme_.GlobalParameters[r];
        bool used = scheme_.GlobalUsed[r];
        // Unused rows show kUnusedValue whatever the scheme holds; shown_ records it so that
        // StoreValues can skip rows left as they were.
        shown_[r] = used ? p.Value : kUnusedValue;
        grid_->setItem(r, 0, MakeTitleItem(QString::fromStdString(p.Name)));
        auto* value = new QTableWidgetItem(QString::fromStdString(shown_[r]));
        StyleValueItem(*value, used, used);
        grid_->setItem(r, 1, value);
    }
}

bool TGlobalParameterPanel::AcceptValue(int row, const QString& text) {
    // Rows that are out of range or unused are taken as they are, without any check.
    if (row < 0 || row >= kRows || !scheme_.GlobalUsed[row]) return true;
    const TKineticVariable& p = scheme_.GlobalParameters[row];
    std::string value;
    try {
        value = CheckPropertyValue(p.Name, text.toStdString(), p.AllowMinusQuantity);
    } catch (const Error& e) {
        ui_.error(e.what());
        // The editor reopens showing the row's last shown value, not the refused text.
        EditAgain(row, QString::fromStdString(shown_[row]));
        return false;
    }
    QTableWidgetItem* item = grid_->item(row, 1);
    // The cell shows the value CheckPropertyValue returned, which can differ from the typed text;
    // only a change from the cell's text marks the panel modified and pending.
    if (item && item->text().toStdString() != value) {
        QSignalBlocker block(grid_);
        item->setText(QString::fromStdString(value));
        modified_ = true;
        pending_ = true;
    }
    return true;
}

void TGlobalParameterPanel::EditAgain(int row, const QString& text) {
    delegate_->EditAgain(grid_, row, 1, text);
}

void TGlobalParameterPanel::StoreValues() {
    // Only rows edited since the panel was filled are stored, so that a panel not yet
    // refreshed after loading another scheme never writes its old values into it.
    if (!pending_) return;
    pending_ = false;
    bool changed = false;
    for (int r = 0; r < kRows; ++r) {
        // Each row is compared with shown_, not with the scheme, so a row still showing its filled
        // value is skipped even when the scheme holds something else.
        std::string value = grid_->item(r, 1)->text().toStdString();
        if (!scheme_.GlobalUsed[r] || value == shown_[r]) continue;
        shown_[r] = value;
        // shown_ follows the cell even when the scheme already holds that value, but SchemeChanged
        // is emitted only on a real change.
        if (value != scheme_.GlobalParameters[r].Value) {
            scheme_.GlobalParameters[r].Value = value;
            changed = true;
        }
    }
    if (changed) emit SchemeChanged();
}

bool TGlobalParameterPanel::CommitPendingEdit() {
    // A refused value leaves its editor open and stores nothing.
    if (!delegate_->CommitOpenEditor()) return false;
    StoreValues();
    return true;
}

void TGlobalParameterPanel::FocusMoved(QWidget* now) {
    // Leaving the panel stores its values; a refused value keeps the focus in the panel.
    if (now && isAncestorOf(now)) return;
    // With an editor still open nothing is stored yet; the editor's own commit runs AcceptValue
    // first.
    if (!delegate_->OpenEditor()) StoreValues();
}

bool TGlobalParameterPanel::eventFilter(QObject* object, QEvent* event) {
    // Only key presses that arrive while no cell editor is open are handled here.
    if (object == grid_ && event->type() == QEvent::KeyPress && !delegate_->OpenEditor()) {
        auto* key = static_cast<QKeyEvent*>(event);
        int row = grid_->currentRow();
        // Delete on an editable value cell opens its editor emptied instead of clearing the cell,
        // so the empty text is checked only when the editor ends.
        bool editable = row >= 0 && scheme_.GlobalUsed[row] && grid_->currentColumn() == 1;
        if (key->key() == Qt::Key_Delete && editable) {
            modified_ = true;
            grid_->editItem(grid_->currentItem());
            if (QWidget* editor = delegate_->OpenEditor())
                TPropertyCellDelegate::SetEditorText(editor, "");
            return true;
        }
    }
    return QWidget::eventFilter(object, event);
}

} // namespace kr
