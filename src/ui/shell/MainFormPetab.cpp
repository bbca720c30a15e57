// "Open PEtab Problem...": an estimation problem written in PEtab becomes a new document
// (its SBML model) and fills the estimation windows as far as they can hold it.
#include "ui/shell/MainForm.h"

#include "engine/ConfigurationDataset.h"
#include "exchange/petab/PetabModel.h"
#include "exchange/petab/PetabWindows.h"
#include "settings/Options.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/analyses/AnalysisWindows.h"
#include "ui/analyses/EstimationProgressForm.h"
#include "ui/analyses/EstimationResultsForm.h"
#include "ui/analyses/VirtualLabForm.h"
#include "ui/shell/ShellDialogs.h"

#include <QApplication>

namespace kr {

namespace {

// The filter of the problem dialog; it offers both YAML extensions.
constexpr const char* PetabFilter = "PEtab Problems (*.yaml *.yml)";

} // namespace

// The save-changes question comes before the dialog, because the problem replaces the open
// document.
void TKINORAXMainForm::OpenPetabProblem() {
    if (!BeginCommand() || !AskSaveChanges()) return;
    const QString path = dialogs_.ChooseOpenFile(this, PetabFilter);
    if (path.isEmpty()) return;
    OpenPetabProblemFile(path);
}

// Reads and checks the problem, imports its SBML model, fills the estimation windows and starts
// the estimation. Returns false on any failure, and true even when the estimation windows stay
// closed.
bool TKINORAXMainForm::OpenPetabProblemFile(const QString& path) {
    LeaveModes();
    const std::string yamlName = std::filesystem::path(path.toStdString()).filename().string();
    petab::TProblem problem;
    petab::TWindowsProblem windows;
    // There is no scope guard here, so the cursor is restored by hand on each path, before any
    // message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        problem = petab::ReadProblem(path.toStdString());
        // Bound to its model aside, so that every fault of the files is found (with its
        // file, row and column) before anything is opened.
        RecordingInteraction quiet;
        // A throw-away dataset with a recording interaction, so binding the model shows nothing
        // and leaves the open document untouched.
        TConfigurationDataset aside(quiet);
        petab::TPetabModel bound(problem, aside);
        windows = petab::PrepareWindowsProblem(problem);
    } catch (const Error& e) {
        QApplication::restoreOverrideCursor();
        ui_.error(std::string("\r\n") + e.what() + "\t");
        return false;
    }
    const SBMLParameterMode mode =
        SBMLParameterModeFromText(options_.SBMLParameters).value_or(SBMLParameterMode::Incorporate);
    // The model is imported from the SBML text prepared in memory, under the SBML file name of the
    // problem.
    const bool imported = document_.ImportSBMLText(windows.SBMLText, windows.SBMLFileName, mode,
                                                   sbmlInformation_, random_);
    std::string failure;
    if (imported) {
        try {
            // A failure here keeps the imported document; only the estimation is skipped.
            petab::FillWindowsProblem(problem, windows, dataset_, mode);
        } catch (const Error& e) {
            failure = std::string("\r\n") + e.what() + "\t";
        }
        // The estimated parameters now read "unknown" in the new scheme.
        SyncFromDocument();
    }
    QApplication::restoreOverrideCursor();
    // An import failure is reported as in ImportSBMLFile: the information window first, then the
    // message.
    if (!imported) {
        ShowSBMLInformation();
        ui_.error(document_.ImportFailure());
        UpdateActions();
        return false;
    }
    if (!failure.empty()) {
        ui_.error(failure);
        return false;
    }

    // Each estimated parameter becomes an unknown, with its nominal value as the start and its
    // lower and upper bounds as the range.
    std::vector<TUnknownKineticVariable> unknowns;
    for (const petab::TWindowsUnknown& u : windows.Unknowns) {
        TUnknownKineticVariable v;
        v.Name = u.Name;
        v.Value = u.Nominal;
        v.Minimum = u.Lower;
        v.Maximum = u.Upper;
        unknowns.push_back(v);
    }
    // Both estimated kinetic parameters and experiment sheets are needed to open the windows.
    const bool opens = !unknowns.empty() && !windows.Sheets.empty();
    std::string message = petab::LeftOutMessage(windows, yamlName);
    // A blank line separates this text from any earlier message about what was left out.
    if (!opens)
        message += std::string(message.empty() ? "\r\n" : "\r\n\t\r\n") +
                   "The estimation windows are not opened: " +
                   (unknowns.empty() ? "no estimated parameter is a kinetic parameter of one "
                                       "reaction step."
                                     : "no measurement fits the experiment sheets.") +
                   "\t";
    if (!message.empty()) ui_.inform(message);
    if (!opens) return true;
    analyses_->PresetEstimation(windows.Sheets, unknowns);
    // The windows are preset first, so the estimation starts with the problem's sheets and
    // unknowns.
    RunEstimation();
    return true;
}

} // namespace kr
