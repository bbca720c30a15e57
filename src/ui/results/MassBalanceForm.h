#pragma once

#include "ui/results/FileChoosers.h"

#include <QMainWindow>

class QPlainTextEdit;

namespace kr {

class Interaction;
class TConfigurationDataset;

// The "Mass Balance Equations" window: the derived differential equations with each rate
// written as its step's name (or expanded, after the exchange command), followed by the
// algebraic equations and events.
class TMassBalanceForm : public QMainWindow {
    Q_OBJECT
public:
    TMassBalanceForm(const TConfigurationDataset& dataset, bool& byStep, Interaction& ui,
                     QWidget* parent = nullptr);

    // Shows the texts of the last derivation.
    void Refresh();
    bool SaveAs(const QString& path);
    QString Text() const;

    QAction* SaveAction = nullptr;
    QAction* ExitAction = nullptr;
    QAction* CopyAction = nullptr;
    QAction* SelectAllAction = nullptr;
    QAction* ExchangeAction = nullptr;
    TSaveFileChooser ChooseFile = ChooseSaveFile;

private:
    const TConfigurationDataset& dataset_;
    bool& byStep_;
    Interaction& ui_;
    QPlainTextEdit* text_;
};

} // namespace kr
