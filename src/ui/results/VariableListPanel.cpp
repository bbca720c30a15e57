/*
 * Builds and keeps the checkable list of variables. SetEntries fills or refreshes the rows from
 * TEntry values, ApplyFilter hides rows whose name lacks the filter text, and UpdateCount recounts
 * the ticks. A check box the user toggles reaches ItemChanged and leaves as ShownChanged with its
 * row position. SetAllShown does the same for every visible row in one signal. The filling_ flag,
 * shared by these methods, keeps check changes made by the code from being reported as the user's,
 * and rows follow entry order, so a row is an entry position.
 */
#include "ui/results/VariableListPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kr {

namespace {

// A line in the colour of the series, as the legend draws it.
QIcon Swatch(const QColor& colour) {
    // 24 by 12 pixels, the same as the list's icon size set in the constructor, with a 3-pixel
    // line across the middle.
    QPixmap pixmap(24, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(colour, 3));
    painter.drawLine(1, 6, 23, 6);
    return QIcon(pixmap);
}

} // namespace

TVariableListPanel::TVariableListPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("VariableList");
    filter_ = new QLineEdit;
    filter_->setObjectName("VariableFilter");
    filter_->setPlaceholderText("Find variable");
    filter_->setClearButtonEnabled(true);
    list_ = new QListWidget;
    list_->setUniformItemSizes(true);
    list_->setIconSize(QSize(24, 12));
    count_ = new QLabel;
    auto* all = new QPushButton("All");
    all->setObjectName("ShowAllVariables");
    auto* none = new QPushButton("None");
    none->setObjectName("HideAllVariables");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(filter_);
    layout->addWidget(list_, 1);
    layout->addWidget(count_);
    layout->addLayout(buttons);
    setMinimumWidth(150);
    connect(filter_, &QLineEdit::textChanged, this, &TVariableListPanel::ApplyFilter);
    // itemChanged also fires when SetEntries sets text, icons or check states; filling_ makes
    // ItemChanged ignore those.
    connect(list_, &QListWidget::itemChanged, this, &TVariableListPanel::ItemChanged);
    connect(all, &QPushButton::clicked, this, [this] { SetAllShown(true); });
    connect(none, &QPushButton::clicked, this, [this] { SetAllShown(false); });
}

void TVariableListPanel::SetEntries(const std::vector<TEntry>& entries) {
    filling_ = true;
    // The same variables keep their items, so that the list stays where it was scrolled
    // (and an item whose check box is being handled stays alive).
    bool same = list_->count() == static_cast<int>(entries.size());
    for (int i = 0; same && i < list_->count(); ++i)
        same = list_->item(i)->data(Qt::UserRole).toString() == entries[i].Name;
    // Any difference in count or names rebuilds the whole list; e.g. 5 rows against 6 entries
    // clears it and adds 6 new items.
    if (!same) list_->clear();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const TEntry& entry = entries[i];
        QListWidgetItem* item = same ? list_->item(i) : new QListWidgetItem;
        item->setIcon(Swatch(entry.Colour));
        // A mark after the name tells the lines of the right axis.
        item->setText(entry.RightAxis ? entry.Name + QString::fromUtf8("  \u25B8") : entry.Name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.Shown ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(entry.Name + (entry.RightAxis ? " (right axis)" : ""));
        // The bare name, without the axis mark, is what the comparison above and the filter match
        // against.
        item->setData(Qt::UserRole, entry.Name);
        if (!same) list_->addItem(item);
    }
    filling_ = false;
    // New items start visible, so the filter is applied again after a rebuild.
    ApplyFilter();
}

void TVariableListPanel::SetAllShown(bool shown) {
    std::vector<int> changed;
    filling_ = true;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        // Rows hidden by the filter and rows already in the wanted state are skipped, so `changed`
        // holds only real changes; e.g. with the filter "ca", None clears only the ticked rows
        // whose names contain "ca".
        if (item->isHidden() || (item->checkState() == Qt::Checked) == shown) continue;
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        changed.push_back(i);
    }
    filling_ = false;
    UpdateCount();
    // One signal for all the rows, and none when nothing changed.
    if (!changed.empty()) emit ShownChanged(changed, shown);
}

void TVariableListPanel::ApplyFilter() {
    const QString wanted = filter_->text().trimmed();
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        // An empty or blank filter shows every row; otherwise the match is a case-insensitive
        // substring of the name.
        item->setHidden(!wanted.isEmpty() &&
                        !item->data(Qt::UserRole).toString().contains(wanted, Qt::CaseInsensitive));
    }
    UpdateCount();
}

void TVariableListPanel::UpdateCount() {
    int shown = 0;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked) ++shown;
    count_->setText(QString("%1 of %2 shown").arg(shown).arg(list_->count()));
}

void TVariableListPanel::ItemChanged(QListWidgetItem* item) {
    // Changes made by SetEntries or SetAllShown arrive here too and are dropped; SetAllShown
    // reports its own.
    if (filling_) return;
    UpdateCount();
    // The item's row is its entry position, as ShownChanged expects.
    emit ShownChanged({list_->row(item)}, item->checkState() == Qt::Checked);
}

} // namespace kr
