#pragma once

#include "settings/NumericalSettings.h"

#include <QDialog>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace kr {

class Interaction;
class TNumberEdit;
class TOptions;

// The "Options" dialog: library documents, compiler and numerical engine, edit area and
// SBML import. "Ok" checks the chosen compiler, tells that new library paths take effect
// after a restart, and stores and writes every section; "Cancel" changes nothing.
class TOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // `numerical` holds the values in force (the open document's); "Ok" stores the
    // dialog's values there and in the settings.
    TOptionsDialog(TOptions& options, TNumericalSettings& numerical, Interaction& ui,
                   QWidget* parent = nullptr);

    // What the last "Ok" changed; the main window applies grid and tab width, restarts the
    // autosave timer when its period changed, and marks a document that has a file path
    // modified when a numerical value changed.
    bool NumericalChanged() const { return numericalChanged_; }
    bool AutoSaveChanged() const { return autoSaveChanged_; }

    // Chooses a file for a "Browse..." button: (caption, filter, current path) -> path, or
    // empty when nothing was chosen. A file chooser by default; tests replace it.
    std::function<QString(const QString&, const QString&, const QString&)> ChooseFile;

    void accept() override;

signals:
    void OptionsApplied(bool numericalChanged);

private:
    QWidget* MakeLibraryPage();
    QWidget* MakeNumericalPage();
    QWidget* MakeEditAreaPage();
    void ShowValues();
    void UpdateEnabling();
    void Apply();
    TNumericalSettings ChosenNumerical() const;

    TOptions& options_;
    TNumericalSettings& numerical_;
    Interaction& ui_;
    bool numericalChanged_ = false;
    bool autoSaveChanged_ = false;

    std::array<QLineEdit*, 3> libraryPaths_{};
    QCheckBox* useCompiler_ = nullptr;
    QWidget* compilerGroup_ = nullptr;
    QLineEdit* compilerPath_ = nullptr;
    QLabel* downloadNote_ = nullptr;
    QRadioButton* gear_ = nullptr;
    QRadioButton* rungeKutta_ = nullptr;
    QRadioButton* euler_ = nullptr;
    QLabel* stepLabel_ = nullptr;
    TNumberEdit* maxStepSize_ = nullptr;
    TNumberEdit* convergence_ = nullptr;
    QCheckBox* useRandSeed_ = nullptr;
    QSpinBox* randSeed_ = nullptr;
    QCheckBox* visibleGrid_ = nullptr;
    QCheckBox* snapToGrid_ = nullptr;
    QSpinBox* gridSpacing_ = nullptr;
    QSpinBox* tabWidth_ = nullptr;
    QSpinBox* autoSave_ = nullptr;
    std::array<QRadioButton*, 3> sbmlModes_{};
};

} // namespace kr
