#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace kr {

// Beside the charts of a time-course graph: every variable under its name as written, with
// the colour of its line, the axis it is drawn on and a check box that shows or hides it.
// The list scrolls, so it serves as the legend at any number of variables; a filter finds
// names in long lists.
class TVariableListPanel : public QWidget {
    Q_OBJECT
public:
    struct TEntry {
        QString Name;
        QColor Colour;
        bool Shown = false;
        bool RightAxis = false;
    };

    explicit TVariableListPanel(QWidget* parent = nullptr);

    void SetEntries(const std::vector<TEntry>& entries);
    QListWidget* List() const { return list_; }
    QLineEdit* Filter() const { return filter_; }
    QLabel* CountLine() const { return count_; }
    // Ticks or clears every entry the filter lets through, as "All" and "None" do.
    void SetAllShown(bool shown);

signals:
    // The user showed or hid variables; `indexes` are entry positions.
    void ShownChanged(const std::vector<int>& indexes, bool shown);

private:
    void ApplyFilter();
    void UpdateCount();
    void ItemChanged(QListWidgetItem* item);

    QLineEdit* filter_;
    QListWidget* list_;
    QLabel* count_;
    bool filling_ = false;
};

} // namespace kr
