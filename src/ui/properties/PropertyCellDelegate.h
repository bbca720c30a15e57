#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QKeyEvent;
class QTableWidget;

#include <functional>

namespace kr {

// The cell editors of the property grids: a drop-down list for the rows (or columns) that
// offer choices, a text editor with the key filter of its title for all others. The owner
// answers through callbacks which choices a cell offers, how a key is filtered and whether
// a finished text is accepted.
class TPropertyCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Callbacks {
        // The entries of a drop-down list, or empty for a text editor.
        std::function<QStringList(const QModelIndex&)> Choices;
        // The character to insert for a typed key, or QChar() to discard it.
        std::function<QChar(const QModelIndex&, QChar)> FilterKey;
        // Called with the finished text; returns whether the cell takes it.
        std::function<bool(const QModelIndex&, const QString&)> Accept;
        // Tab in an open editor; unset: the item view's own handling.
        std::function<void()> Tab;
        // Any other key in an open editor, before the editor and the item view see it;
        // returns whether it took the key.
        std::function<bool(const QKeyEvent&)> Key;
    };

    TPropertyCellDelegate(Callbacks callbacks, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The open editor and its cell; null when no cell is being edited.
    QWidget* OpenEditor() const { return editor_; }
    QModelIndex EditedIndex() const { return index_; }
    // Validates the open editor's text; false when it was refused (the editor stays open
    // with the previous text selected). True when no editor is open.
    bool CommitOpenEditor();
    // The text of an editor (line edit or list).
    static QString EditorText(const QWidget* editor);
    static void SetEditorText(QWidget* editor, const QString& text);
    // After a refused value: the cell's editor shows `text` selected again. An editor that
    // stays open takes it at once; one that closes is reopened once the grid has closed it.
    void EditAgain(QTableWidget* grid, int row, int column, const QString& text);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    Callbacks callbacks_;
    mutable QPointer<QWidget> editor_;
    mutable QPersistentModelIndex index_;
    mutable bool lastAccepted_ = true;
    mutable bool checking_ = false;
};

} // namespace kr
