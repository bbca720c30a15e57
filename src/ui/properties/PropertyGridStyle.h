#pragma once

#include <QString>

class QLabel;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace kr {

// The look shared by the property sheet and the global kinetic parameter panel.

// The bold title band above a grid (" Properties", " Global Kinetic Parameters").
QLabel* MakeGridTitle(const QString& title, QWidget* parent);
// Two columns "Name" and "Value", single-cell selection, no row numbers, editing by
// double click, F2 or typing.
void SetUpPropertyGrid(QTableWidget& grid);
// A row title: shaded, never selected or edited.
QTableWidgetItem* MakeTitleItem(const QString& title);
// A value cell: editable rows in black, read-only ones in the disabled-text colour and
// not selectable.
void StyleValueItem(QTableWidgetItem& item, bool editable, bool hasEditor);

} // namespace kr
