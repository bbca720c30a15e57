// Imports and exports of the main window (version-1 documents, legacy names, SBML,
// MATLAB/GNU Octave), the information windows of equation symbols and the Help menu.
#include "ui/shell/MainForm.h"

#include "engine/ConfigurationDataset.h"
#include "exchange/OctaveExport.h"
#include "exchange/SBMLExport.h"
#include "exchange/SBMLImport.h"
#include "platform/Folders.h"
#include "settings/Options.h"
#include "ui/shell/AboutBox.h"
#include "ui/shell/EquationInformation.h"
#include "ui/shell/SBMLInformationForm.h"
#include "ui/shell/ShellDialogs.h"

#include <QApplication>
#include <QUrl>

#include <filesystem>

#ifndef KR_DOCUMENTATION_URL
#define KR_DOCUMENTATION_URL ""
#endif

namespace kr {

namespace {

constexpr const char* Version1Filter = "WinKINO-RAX Ver.1 Documents (*.krw)";
constexpr const char* DocumentFilter = "WinKINO-RAX Documents (*.krm)";
constexpr const char* SBMLFilter = "SBML 2.4 Documents (*.xml)";
constexpr const char* MATLABFilter = "MATLAB Documents (*.m)";

// The busy cursor for the length of a scope.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

void TKINORAXMainForm::ImportVersion1() {
    if (!BeginCommand() || !AskSaveChanges()) return;
    const QString path = dialogs_.ChooseOpenFile(this, Version1Filter);
    if (path.isEmpty()) return;
    DropTabs();
    document_.ImportVersion1(path.toStdString());
    SyncFromDocument();
}

void TKINORAXMainForm::ImportLegacyNames() {
    if (!BeginCommand() || !AskSaveChanges()) return;
    const QString path = dialogs_.ChooseOpenFile(this, DocumentFilter);
    if (path.isEmpty()) return;
    DropTabs();
    document_.ImportLegacyNames(path.toStdString());
    SyncFromDocument();
}

void TKINORAXMainForm::ImportSBML() {
    if (!BeginCommand() || !AskSaveChanges()) return;
    const QString path = dialogs_.ChooseOpenFile(this, SBMLFilter);
    if (path.isEmpty()) return;
    ImportSBMLFile(path);
}

bool TKINORAXMainForm::ImportSBMLFile(const QString& path) {
    LeaveModes();
    bool ok = false;
    {
        TBusyCursor busy;
        ok = document_.ImportSBML(path.toStdString(),
                                  SBMLParameterModeFromText(options_.SBMLParameters)
                                      .value_or(SBMLParameterMode::Incorporate),
                                  sbmlInformation_, random_);
    }
    // The window tells what the import decided, whether it succeeded or not; a failure
    // leaves the open scheme and says why in a message box as well.
    if (ok) SyncFromDocument();
    ShowSBMLInformation();
    if (!ok) ui_.error(document_.ImportFailure());
    UpdateActions();
    return ok;
}

void TKINORAXMainForm::ShowSBMLInformation() {
    TSBMLInformationForm form(sbmlInformation_, this);
    dialogs_.RunDialog(form);
}

void TKINORAXMainForm::ExportSBML() {
    if (!BeginCommand()) return;
    // What SBML cannot hold is refused before a file is chosen.
    if (const std::string refusal = SBMLExportRefusal(dataset_.Scheme); !refusal.empty()) {
        ui_.error(refusal);
        return;
    }
    dataset_.NormalizeCompartments();
    if (!dataset_.DeriveModel()) return;
    const QString path = dialogs_.ChooseSaveFile(this, SBMLFilter, "xml");
    if (path.isEmpty()) return;
    {
        TBusyCursor busy;
        kr::ExportSBML(dataset_, path.toStdString(), sbmlInformation_);
    }
    if (!sbmlInformation_.Lines().empty()) ShowSBMLInformation();
    UpdateActions();
}

void TKINORAXMainForm::ExportOctave() {
    if (!BeginCommand()) return;
    if (const std::string refusal = OctaveExportRefusal(dataset_.Scheme); !refusal.empty()) {
        ui_.error(refusal);
        return;
    }
    dataset_.NormalizeCompartments();
    if (!dataset_.DeriveModel()) return;
    const QString path = dialogs_.ChooseSaveFile(this, MATLABFilter, "m");
    if (path.isEmpty()) return;
    TOctaveExportResult result;
    {
        TBusyCursor busy;
        result = kr::ExportOctave(dataset_, path.toStdString(), dataset_.CalcData.EndTime,
                                  dataset_.CalcData.PlotPoints);
    }
    if (result.Status == OctaveExportStatus::Failed ||
        result.Status == OctaveExportStatus::NotWritten)
        ui_.error("\r\n" + (result.Error.empty() ? std::string("File I/O error.") : result.Error) +
                  "\t");
    UpdateActions();
}

void TKINORAXMainForm::ShowEquationInformation() {
    TEditAreaFrame* area = CurrentEditArea();
    TSymbol* selected = area ? area->SelectedSymbol() : nullptr;
    if (!selected || selected->symbolClass() != SymbolClass::MathematicalEquation ||
        !CommandGuard())
        return;
    const auto& equation = static_cast<const TMathematicalEquation&>(*selected);
    if (equation.Kind == EquationKind::StandardReactionStep) {
        // A standard rate law is described in the documentation.
        dialogs_.OpenUrl(DocumentationUrl());
        return;
    }
    TEquationInformationDialog dialog(equation, this);
    dialogs_.RunDialog(dialog);
    area->setFocus();
}

// An installed program reads the README installed beside its shared files; a program run from
// the build tree reads the address the build gave it.
QUrl TKINORAXMainForm::DocumentationUrl() const {
    std::error_code ec;
    const std::filesystem::path installed =
        folders_.program.parent_path() / "doc" / "kinorax" / "README.md";
    if (std::filesystem::is_regular_file(installed, ec))
        return QUrl::fromLocalFile(QString::fromStdString(installed.string()));
    return QUrl(QString::fromUtf8(KR_DOCUMENTATION_URL));
}

void TKINORAXMainForm::ShowDocumentation() {
    if (!CommandGuard()) return;
    dialogs_.OpenUrl(DocumentationUrl());
}

void TKINORAXMainForm::ShowAbout() {
    if (!BeginCommand()) return;
    TAboutBox about(this);
    dialogs_.RunDialog(about);
}

} // namespace kr
