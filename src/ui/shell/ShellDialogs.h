#pragma once

#include "platform/Interaction.h"

#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

namespace kr {

// The modal choosers and small input dialogs of the main window. The program shows Qt
// dialogs; tests answer with scripted values.
class TShellDialogs {
public:
    virtual ~TShellDialogs() = default;
    // An existing file to open; empty on Cancel. `filter` is a Qt filter text.
    virtual QString ChooseOpenFile(QWidget* parent, const QString& filter) = 0;
    // A file to write (the chooser asks before overwriting); empty on Cancel.
    virtual QString ChooseSaveFile(QWidget* parent, const QString& filter,
                                   const QString& defaultSuffix) = 0;
    // "Input Layer Name"; none on Cancel.
    virtual std::optional<QString> AskLayerName(QWidget* parent, const QString& current) = 0;
    // "Input Number of Symbols" (1 to 100); none on Cancel.
    virtual std::optional<int> AskNumberOfSymbols(QWidget* parent, QPoint globalPosition) = 0;
};

class TQtShellDialogs : public TShellDialogs {
public:
    QString ChooseOpenFile(QWidget* parent, const QString& filter) override;
    QString ChooseSaveFile(QWidget* parent, const QString& filter,
                           const QString& defaultSuffix) override;
    std::optional<QString> AskLayerName(QWidget* parent, const QString& current) override;
    std::optional<int> AskNumberOfSymbols(QWidget* parent, QPoint globalPosition) override;
};

} // namespace kr
