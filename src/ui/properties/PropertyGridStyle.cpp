/*
 * Helpers that give the property grids their shared look and editing behaviour; each sets up only
 * the widget or item it is handed and keeps no state.
 */
#include "ui/properties/PropertyGridStyle.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTableWidget>

namespace kr {

QLabel* MakeGridTitle(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAutoFillBackground(true);
    // The band is filled with the palette's button colour, so it follows the current style.
    label->setBackgroundRole(QPalette::Button);
    label->setContentsMargins(2, 3, 2, 3);
    return label;
}

void SetUpPropertyGrid(QTableWidget& grid) {
    grid.setHorizontalHeaderLabels({"Name", "Value"});
    grid.verticalHeader()->hide();
    grid.verticalHeader()->setDefaultSectionSize(20);
    grid.horizontalHeader()->setStretchLastSection(true);
    grid.horizontalHeader()->setDefaultSectionSize(90);
    grid.horizontalHeader()->setSectionsClickable(false);
    grid.horizontalHeader()->setHighlightSections(false);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed makes typing into a selected cell open its editor, which then receives the
    // key.
    grid.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
    // Tab moves the focus out of the grid instead of between cells.
    grid.setTabKeyNavigation(false);
    grid.setWordWrap(false);
}

QTableWidgetItem* MakeTitleItem(const QString& title) {
    auto* item = new QTableWidgetItem(title);
    // Only ItemIsEnabled is set, so the title can be neither selected nor edited.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QColor(0xF5, 0xF5, 0xF5));
    item->setForeground(Qt::black);
    return item;
}

void StyleValueItem(QTableWidgetItem& item, bool editable, bool hasEditor) {
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    // Selecting and editing are separate: a row can be selectable without an editor.
    if (editable) flags |= Qt::ItemIsSelectable;
    if (hasEditor) flags |= Qt::ItemIsEditable;
    item.setFlags(flags);
    item.setForeground(editable
                           ? QBrush(Qt::black)
                           : QApplication::palette().brush(QPalette::Disabled, QPalette::Text));
}

} // namespace kr
