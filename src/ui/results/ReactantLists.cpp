/*
 * A pair of sorted, multi-select name lists with buttons that move the selected names from one
 * side to the other. SetItems loads both sides, and LeftItems and RightItems read the names back
 * in displayed order. Each move refills both lists in sorted order and then emits Moved.
 */
#include "ui/results/ReactantLists.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kr {

namespace {

std::vector<std::string> Items(const QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->item(i)->text().toStdString());
    return items;
}

// Takes the items by value so it can sort a copy. Clearing first makes the list hold exactly the
// given names, in case-sensitive std::string order.
void Fill(QListWidget* list, std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    list->clear();
    for (const std::string& item : items)
        list->addItem(QString::fromStdString(item));
}

} // namespace

TReactantLists::TReactantLists(const QString& leftTitle, const QString& rightTitle, QWidget* parent)
    : QWidget(parent) {
    left_ = new QListWidget;
    right_ = new QListWidget;
    for (QListWidget* list : {left_, right_}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setMinimumSize(150, 180);
    }
    toRight_ = new QPushButton(">>");
    toLeft_ = new QPushButton("<<");
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(toRight_);
    buttons->addWidget(toLeft_);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(leftTitle), 0, 0);
    grid->addWidget(new QLabel(rightTitle), 0, 2);
    grid->addWidget(left_, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(right_, 1, 2);
    connect(toRight_, &QPushButton::clicked, this, [this] { Move(left_, right_); });
    connect(toLeft_, &QPushButton::clicked, this, [this] { Move(right_, left_); });
}

void TReactantLists::SetItems(const std::vector<std::string>& left,
                              const std::vector<std::string>& right) {
    Fill(left_, left);
    Fill(right_, right);
}

std::vector<std::string> TReactantLists::LeftItems() const {
    return Items(left_);
}
std::vector<std::string> TReactantLists::RightItems() const {
    return Items(right_);
}

void TReactantLists::SelectNames(QListWidget* list, const std::vector<std::string>& names) {
    for (int i = 0; i < list->count(); ++i) {
        std::string text = list->item(i)->text().toStdString();
        // Each row is selected or cleared, so names that are not in the list are ignored and every
        // copy of a duplicate row matches.
        list->item(i)->setSelected(std::find(names.begin(), names.end(), text) != names.end());
    }
}

void TReactantLists::Move(QListWidget* from, QListWidget* to) {
    // Selected items are appended to the target's names and the rest stay behind. Refilling both
    // sides re-sorts them and leaves nothing selected. Moved is emitted even when nothing was
    // selected.
    std::vector<std::string> stay = Items(to), keep;
    for (int i = 0; i < from->count(); ++i) {
        QListWidgetItem* item = from->item(i);
        (item->isSelected() ? stay : keep).push_back(item->text().toStdString());
    }
    Fill(from, keep);
    Fill(to, stay);
    emit Moved();
}

} // namespace kr
