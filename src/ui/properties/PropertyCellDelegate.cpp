/*
 * Creates the cell editors of the property grids and routes their results through the owner's
 * callbacks. createEditor picks a drop-down list when Choices returns entries and otherwise a
 * frameless line edit whose keys pass through eventFilter; it remembers that editor and its cell
 * until destroyEditor. setModelData writes nothing to the model: it asks Accept and keeps the
 * answer in lastAccepted_, which CommitOpenEditor and the list's activation use to decide whether
 * the editor may close. EditAgain reopens a refused cell showing a given text.
 */
#include "ui/properties/PropertyCellDelegate.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

namespace kr {

TPropertyCellDelegate::TPropertyCellDelegate(Callbacks callbacks, QObject* parent)
    : QStyledItemDelegate(parent), callbacks_(std::move(callbacks)) {}

QWidget* TPropertyCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const {
    QWidget* editor = nullptr;
    QStringList choices = callbacks_.Choices ? callbacks_.Choices(index) : QStringList();
    if (!choices.isEmpty()) {
        auto* list = new QComboBox(parent);
        list->addItems(choices);
        // Choosing an entry ends the edit at once.
        connect(list, &QComboBox::activated, this, [this, list](int) {
            // createEditor is const while the signals are not, hence the cast.
            auto* self = const_cast<TPropertyCellDelegate*>(this);
            emit self->commitData(list);
            if (lastAccepted_) emit self->closeEditor(list);
        });
        editor = list;
    } else {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        // Only line edits get the delegate's key filter; a list handles its own keys.
        line->installEventFilter(const_cast<TPropertyCellDelegate*>(this));
        editor = line;
    }
    // One editor is remembered at a time; opening another replaces it for OpenEditor,
    // CommitOpenEditor and the key filter.
    editor_ = editor;
    index_ = index;
    return editor;
}

void TPropertyCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    SetEditorText(editor, index.data(Qt::EditRole).toString());
    // With the whole text selected, the first typed key replaces the old value.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
}

void TPropertyCellDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                         const QModelIndex& index) const {
    // A message box shown while checking may move the focus and commit once more.
    if (checking_) return;
    checking_ = true;
    // Without an Accept callback every text is taken.
    lastAccepted_ = !callbacks_.Accept || callbacks_.Accept(index, EditorText(editor));
    checking_ = false;
}

void TPropertyCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Only the remembered editor clears the state, so an older editor destroyed after a newer one
    // opened leaves the newer one in place.
    if (editor == editor_) {
        editor_ = nullptr;
        index_ = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool TPropertyCellDelegate::CommitOpenEditor() {
    // editor_ is a QPointer, so an editor already deleted also counts as none open.
    if (!editor_) return true;
    // Kept in a local because closing the editor runs destroyEditor, which clears editor_.
    QWidget* editor = editor_;
    emit commitData(editor);
    if (lastAccepted_) emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return lastAccepted_;
}

QString TPropertyCellDelegate::EditorText(const QWidget* editor) {
    if (auto* line = qobject_cast<const QLineEdit*>(editor)) return line->text();
    if (auto* list = qobject_cast<const QComboBox*>(editor)) return list->currentText();
    return {};
}

void TPropertyCellDelegate::SetEditorText(QWidget* editor, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
    } else if (auto* list = qobject_cast<QComboBox*>(editor)) {
        int at = list->findText(text);
        // A text that matches no entry is added as a new entry; an empty unmatched text sets index
        // -1, leaving nothing chosen.
        if (at < 0 && !text.isEmpty()) {
            list->addItem(text);
            at = list->count() - 1;
        }
        list->setCurrentIndex(at);
    }
}

bool TPropertyCellDelegate::eventFilter(QObject* object, QEvent* event) {
    // Tab goes to the Tab callback first, then any key to Key, then printable characters to
    // FilterKey; whichever takes the key ends its handling.
    if (event->type() == QEvent::KeyPress && object == editor_ && callbacks_.Tab &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        callbacks_.Tab();
        return true;
    }
    if (event->type() == QEvent::KeyPress && object == editor_ && callbacks_.Key &&
        callbacks_.Key(*static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::KeyPress && object == editor_ && callbacks_.FilterKey) {
        auto* key = static_cast<QKeyEvent*>(event);
        QString text = key->text();
        // Only a single printable character typed without Control or Alt is filtered; editing keys
        // and shortcuts pass on unchanged.
        bool printable = text.size() == 1 && text[0].isPrint() &&
                         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (printable) {
            QChar accepted = callbacks_.FilterKey(index_, text[0]);
            if (accepted.isNull()) return true;
            // A different character from the filter is inserted in place of the typed one, and the
            // original key is swallowed.
            if (accepted != text[0]) {
                if (auto* line = qobject_cast<QLineEdit*>(object)) line->insert(QString(accepted));
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void TPropertyCellDelegate::EditAgain(QTableWidget* grid, int row, int column,
                                      const QString& text) {
    auto showText = [](QWidget* editor, const QString& shown) {
        SetEditorText(editor, shown);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
    };
    // An editor that stayed open shows the text at once.
    if (QWidget* editor = OpenEditor()) showText(editor, text);
    // Deferred to a later pass of the event loop, after the grid has closed an editor that the
    // refusal ended, so the reopened editor is not closed with it.
    QTimer::singleShot(0, grid, [this, grid, row, column, text, showText] {
        QTableWidgetItem* item = grid->item(row, column);
        if (!item) return;
        grid->setCurrentItem(item);
        // An editor is opened only when none is, so one that stayed open is reused.
        if (!OpenEditor()) grid->editItem(item);
        if (QWidget* editor = OpenEditor()) {
            showText(editor, text);
            editor->setFocus();
        }
    });
}

} // namespace kr
