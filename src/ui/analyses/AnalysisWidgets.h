#pragma once

#include <QDialog>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kr {

class Interaction;

// The texts of the conditions windows go to the interaction as they stand; the Qt
// interaction trims the leading line break and the tabs.
QString FromStd(const std::string& text);
std::string ToStd(const QString& text);

// Cell editor of the number grids: only digits, "+", "-", ".", "E" (a typed "e" becomes
// "E") and backspace; `extra` adds characters (the perturbation grid's expression marks).
class TNumberCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TNumberCellDelegate(QObject* parent, QString extra = {});
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QString extra_;
};

// A number grid as the experiment sheets and the unknowns of the conditions windows edit
// it: the header row and the row-number column are not editable; a printable key clears the
// cell and starts editing; Enter ends editing and moves down; Ctrl+C, Ctrl+X and Ctrl+V copy
// and paste blocks through a buffer of the grid (not the system clipboard); Delete empties
// the selected cells. Dragging an edge of the selection outwards enlarges it and fills the
// added cells with the values of the row or column that formed that edge. Signals Edited()
// after a change made by the user.
class TNumberGrid : public QTableWidget {
    Q_OBJECT
public:
    TNumberGrid(int rows, int columns, QWidget* parent = nullptr);
    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);
    // Columns below this one are read-only (names).
    void SetFirstEditableColumn(int column) { firstEditable_ = column; }

signals:
    void Edited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A drag of one edge of the selection: the selection as it was and the edge.
    struct TFillDrag {
        QTableWidgetSelectionRange Original;
        Qt::Edge Edge;
        QTableWidgetSelectionRange Current;
    };
    void CopySelection(bool cut);
    void Paste();
    // The edge of the selection under a viewport point, if any.
    std::optional<Qt::Edge> SelectionEdgeAt(const QPoint& at) const;
    void FollowFillDrag(const QPoint& at);
    void Fill(const QTableWidgetSelectionRange& original, const QTableWidgetSelectionRange& grown);
    std::optional<TFillDrag> fill_;
    std::vector<std::vector<QString>> buffer_;
    int firstEditable_ = 0;
};

// The progress window of scans and the modified Powell method: an optional upper bar
// ("Scanning progress:", "Search progress:") over the "Calculation progress:" bar and
// "Abort". It reads the percentages the calculation thread writes; "Abort" raises the flag.
class TCalcProgressForm : public QDialog {
    Q_OBJECT
public:
    TCalcProgressForm(const QString& caption, const QString& upperLabel, QWidget* parent);
    std::atomic<int> Upper{0}, Calculation{0};
    std::atomic<bool> AbortFlag{false};
    QPushButton* AbortButton() const { return abort_; }

protected:
    void reject() override; // Esc and the close box mean "Abort"
    void Refresh();

private:
    QProgressBar *upper_ = nullptr, *calculation_;
    QPushButton* abort_;
    QTimer* timer_;
};

// Commits a cell being edited in `view` (before its values are read).
void CommitGridEdit(QAbstractItemView* view);

// Runs `work` on a calculation thread while `progress` is shown modally, keeping the
// window responsive; returns when the work has ended and raises what it raised.
void RunWithProgress(QDialog& progress, const std::function<void()>& work);

// The results message window of time courses and scans: the outcome text, "Calculation
// time:", the seconds with 3 decimals and "sec", and "Ok".
class TCalcResultsForm : public QDialog {
    Q_OBJECT
public:
    TCalcResultsForm(const QString& caption, const QString& outcome, std::uint32_t milliseconds,
                     QWidget* parent);
    QString OutcomeText() const;

private:
    QLabel* outcome_;
};

// Seconds of a calculation time as the results windows show them: "1.234 ".
QString SecondsText(std::uint32_t milliseconds);

// F5/F6 recall of a conditions history: entries are kept by the caller; the window asks
// for the next older (F5) or newer (F6) one.
class THistoryKeys : public QObject {
    Q_OBJECT
public:
    THistoryKeys(QWidget* window, std::function<void(int step)> recall);
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    std::function<void(int)> recall_;
};

} // namespace kr
