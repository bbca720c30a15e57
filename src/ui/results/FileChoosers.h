#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

namespace kr {

// Asks for the name of a file to write (filter in Qt's form, "Text (*.txt)"); an empty
// text when the user cancelled. Windows hold one of these so that tests can answer.
using TSaveFileChooser =
    std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>;
// Asks for a colour; an invalid colour when the user cancelled.
using TColourChooser = std::function<QColor(QWidget* parent, const QColor& initial)>;

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& filter);
QColor ChooseColour(QWidget* parent, const QColor& initial);

} // namespace kr
