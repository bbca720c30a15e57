/*
 * Shared Qt widgets: a table that accepts only number characters and handles copy, cut, paste and
 * delete on whole selections itself; a progress dialog whose bars are polled from atomic values; a
 * helper that runs work on a thread while that dialog stays responsive; a results dialog; and an
 * F5/F6 key filter that calls a recall function. The grid and its cell delegate apply the same
 * character rule, the grid before an editor opens and the delegate inside it.
 */
#include "ui/analyses/AnalysisWidgets.h"

#include "platform/NumberFormat.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <thread>

namespace kr {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

std::string ToStd(const QString& text) {
    return text.toStdString();
}

TNumberCellDelegate::TNumberCellDelegate(QObject* parent, QString extra)
    : QStyledItemDelegate(parent), extra_(std::move(extra)) {}

// Each editor the base delegate creates gets this delegate as its event filter; const_cast is
// needed because createEditor is const, while installEventFilter takes a non-const object.
QWidget* TNumberCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    editor->installEventFilter(const_cast<TNumberCellDelegate*>(this));
    return editor;
}

// Inside an open editor, a single printable character typed without Ctrl passes only if it is a
// digit, one of + - . E, or in extra_. Returning true swallows the key so the editor never sees
// it.
bool TNumberCellDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.size() == 1 && text[0].isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
            QChar c = text[0];
            if (c == 'e') c = 'E';
            const bool allowed = c.isDigit() || QString("+-.E").contains(c) || extra_.contains(c);
            if (!allowed) return true;
            // The key event still carries 'e', so the 'E' is inserted by hand and the original is
            // dropped.
            if (c != text[0]) {
                if (auto* edit = qobject_cast<QLineEdit*>(object)) edit->insert(QString(c));
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

TNumberGrid::TNumberGrid(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent) {
    // AnyKeyPressed lets a typed digit open an editor, but only after keyPressEvent has filtered
    // the key.
    setItemDelegate(new TNumberCellDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(20);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) {
        if (signalsBlocked()) return;
        emit Edited();
    });
}

QString TNumberGrid::Text(int row, int column) const {
    QTableWidgetItem* cell = item(row, column);
    // A missing item reads as empty text, and surrounding spaces are dropped.
    return cell ? cell->text().trimmed() : QString();
}

void TNumberGrid::SetText(int row, int column, const QString& text) {
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    // Cells left of firstEditable_ are made read-only whenever their text is set, including cells
    // that already existed.
    if (column < firstEditable_) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    cell->setText(text);
}

void TNumberGrid::keyPressEvent(QKeyEvent* event) {
    // Outside editing, the grid handles clipboard keys and Delete with its own buffer; while an
    // editor is open, every key goes to the base class.
    if (state() != QAbstractItemView::EditingState) {
        if (event->matches(QKeySequence::Copy)) return CopySelection(false);
        if (event->matches(QKeySequence::Cut)) return CopySelection(true);
        if (event->matches(QKeySequence::Paste)) return Paste();
        if (event->key() == Qt::Key_Delete) {
            for (QTableWidgetItem* cell : selectedItems())
                if (cell->column() >= firstEditable_) cell->setText("");
            return;
        }
        // Enter moves one row down; on the last row it falls through to the base class.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            currentRow() + 1 < rowCount()) {
            setCurrentCell(currentRow() + 1, currentColumn());
            return;
        }
        // A printable key that is not part of a number is not typed into the grid.
        const QString text = event->text();
        if (text.size() == 1 && text[0].isPrint()) {
            QChar c = text[0] == 'e' ? QChar('E') : text[0];
            if (!(c.isDigit() || QString("+-.E").contains(c))) return;
            if (currentColumn() < firstEditable_) return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

// Only the first selected range is copied into buffer_ as rows of cell text; a cut clears only
// editable cells, so read-only columns are copied but stay as they are.
void TNumberGrid::CopySelection(bool cut) {
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty()) return;
    const QTableWidgetSelectionRange r = ranges.front();
    buffer_.assign(r.rowCount(), std::vector<QString>(r.columnCount()));
    for (int i = 0; i < r.rowCount(); ++i)
        for (int j = 0; j < r.columnCount(); ++j) {
            buffer_[i][j] = Text(r.topRow() + i, r.leftColumn() + j);
            if (cut && r.leftColumn() + j >= firstEditable_)
                SetText(r.topRow() + i, r.leftColumn() + j, "");
        }
}

void TNumberGrid::Paste() {
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (buffer_.empty() || ranges.isEmpty()) return;
    const QTableWidgetSelectionRange r = ranges.front();
    // One copied cell fills every editable cell of the selection: over rows 2..4 and columns 0..3
    // with firstEditable_ 1, it fills 9 cells.
    if (buffer_.size() == 1 && buffer_[0].size() == 1) {
        // One cell fills the whole selection.
        for (int i = r.topRow(); i <= r.bottomRow(); ++i)
            for (int j = std::max(r.leftColumn(), firstEditable_); j <= r.rightColumn(); ++j)
                SetText(i, j, buffer_[0][0]);
        return;
    }
    // Otherwise the block is laid down from the top-left of the first selection, whatever that
    // selection's size, and clipped: a 3-row block pasted at row 9 of a 10-row grid fills only row
    // 9.
    for (size_t i = 0; i < buffer_.size(); ++i)
        for (size_t j = 0; j < buffer_[i].size(); ++j) {
            const int row = r.topRow() + static_cast<int>(i);
            const int column = r.leftColumn() + static_cast<int>(j);
            if (row < rowCount() && column < columnCount() && column >= firstEditable_)
                SetText(row, column, buffer_[i][j]);
        }
}

// The upper bar exists only with a non-empty upperLabel, which is why Refresh checks upper_ for
// null; a 50 ms timer is the only reader of the shared values.
TCalcProgressForm::TCalcProgressForm(const QString& caption, const QString& upperLabel,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    if (!upperLabel.isEmpty()) {
        layout->addWidget(new QLabel(upperLabel));
        upper_ = new QProgressBar;
        layout->addWidget(upper_);
    }
    layout->addWidget(new QLabel(tr("Calculation progress:")));
    calculation_ = new QProgressBar;
    layout->addWidget(calculation_);
    abort_ = new QPushButton(tr("Abort"));
    layout->addWidget(abort_, 0, Qt::AlignHCenter);
    // Abort only raises AbortFlag; the running work has to check it and stop.
    connect(abort_, &QPushButton::clicked, this, [this] { AbortFlag = true; });
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &TCalcProgressForm::Refresh);
    timer_->start(50);
    resize(360, sizeHint().height());
}

// Escape and the close button also only set AbortFlag, so the dialog stays open until the caller
// hides it.
void TCalcProgressForm::reject() {
    AbortFlag = true;
}

void TCalcProgressForm::Refresh() {
    if (upper_) upper_->setValue(std::clamp(Upper.load(), 0, 100));
    calculation_->setValue(std::clamp(Calculation.load(), 0, 100));
}

// Commits and closes an open cell editor. Only the focused widget whose parent is the view's
// viewport counts. commitData and closeEditor are protected, so they are called by name through
// the meta-object system.
void CommitGridEdit(QAbstractItemView* view) {
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor->parentWidget() != view->viewport()) return;
    QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(
        view, "closeEditor", Q_ARG(QWidget*, editor),
        Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

// Runs work on a new thread while a local event loop keeps the dialog painting and its timer
// firing; ApplicationModal blocks other input meanwhile. The thread asks the loop to quit through
// a queued call, which runs on the loop's own thread. An exception from work is stored and
// rethrown here, on the caller's thread, after join and hide.
void RunWithProgress(QDialog& progress, const std::function<void()>& work) {
    std::exception_ptr error;
    QEventLoop loop;
    std::thread thread([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    progress.setWindowModality(Qt::ApplicationModal);
    progress.show();
    loop.exec();
    thread.join();
    progress.hide();
    if (error) std::rethrow_exception(error);
}

QString SecondsText(std::uint32_t milliseconds) {
    // 1234 ms gives 1.234 to three decimals; the trailing space separates it from the unit the
    // caller appends.
    return FromStd(FormatFixed(milliseconds / 1000.0, 3)) + " ";
}

TCalcResultsForm::TCalcResultsForm(const QString& caption, const QString& outcome,
                                   std::uint32_t milliseconds, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    outcome_ = new QLabel(outcome);
    outcome_->setAlignment(Qt::AlignCenter);
    outcome_->setObjectName("outcome");
    layout->addWidget(outcome_);
    auto* time = new QLabel(tr("Calculation time:") + "  " + SecondsText(milliseconds) + "sec");
    time->setAlignment(Qt::AlignCenter);
    layout->addWidget(time);
    auto* ok = new QPushButton(tr("Ok"));
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(320);
}

QString TCalcResultsForm::OutcomeText() const {
    return outcome_->text();
}

// Parented to the window, so it is deleted with it; the filter covers the window and each child
// that exists now, not widgets added later.
THistoryKeys::THistoryKeys(QWidget* window, std::function<void(int)> recall)
    : QObject(window), recall_(std::move(recall)) {
    window->installEventFilter(this);
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool THistoryKeys::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // F5 recalls with -1 and F6 with +1; both keys are consumed, so no child receives them.
        if (key->key() == Qt::Key_F5 || key->key() == Qt::Key_F6) {
            recall_(key->key() == Qt::Key_F5 ? -1 : 1);
            return true;
        }
    }
    return QObject::eventFilter(object, event);
}

} // namespace kr
