// The main window with its property sheet, global parameter panel, symbol list, library
// manager, options, imports and exports, driven as a user would.
#include "PropertiesTestSupport.h"
#include "ShellTestSupport.h"

#include "exchange/SBMLExport.h"
#include "platform/FileIO.h"
#include "ui/dialogs/DefinitionDialog.h"
#include "ui/dialogs/NumberEdit.h"
#include "ui/properties/GlobalParameterPanel.h"
#include "ui/properties/PropertySheet.h"
#include "ui/properties/SymbolListDialog.h"
#include "ui/results/CalculationDataForm.h"
#include "ui/results/MassBalanceForm.h"
#include "ui/results/PhasePlaneDiagramForm.h"
#include "ui/results/ResultWindows.h"
#include "ui/results/SelectReactantsDialog.h"
#include "ui/results/TimeCourseGraphForm.h"
#include "ui/run/ProgressForm.h"
#include "ui/run/ResultsMessageForm.h"
#include "ui/run/TimeCourseConditionsForm.h"
#include "ui/shell/SBMLInformationForm.h"
#include "ui/shell/SymbolExplorer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>

namespace kr {
namespace {

using testing_support::ShellFixture;

// Each test calls Start first, since every helper here reaches the window through form, which is
// empty until then.
class ShellWiringTest : public ShellFixture {
protected:
    // Paths point into the fixture's private folder. They come back as QString because the
    // scripted dialog queues hold QStrings.
    QString TempFile(const std::string& name) {
        return QString::fromStdString((temp.path() / name).string());
    }
    // Saves the open document under a name, so that it is unmodified and has a path.
    void SaveAs(const std::string& name) {
        // This name becomes the only queued answer, and the next save-file chooser takes it. If
        // the queue were empty, the chooser would get an empty string.
        dialogs.saveFiles = {TempFile(name)};
        form->SaveAs();
        // A failed assertion here returns only from this helper, so the calling test runs on
        // without a saved document.
        ASSERT_FALSE(form->Modified());
    }
    void ClickOk(QDialog& dialog) {
        // Clicking the dialog's own Ok button runs its normal accept path, so dialog.result()
        // afterwards reports what the button did. If the button is missing, the failure names the
        // dialog by its title.
        auto* ok = dialog.findChild<QPushButton*>("OkButton");
        ASSERT_NE(ok, nullptr) << dialog.windowTitle().toStdString();
        QTest::mouseClick(ok, Qt::LeftButton);
    }
    // A reactant X1 placed and selected by a click on its face.
    TReactant& PlaceAndSelectReactant() {
        // The first reactant on a fresh layer is named X1, which later tests rely on. The click
        // goes to FaceOf, the name label 14 pixels below the top and centred, so it selects the
        // symbol rather than pressing one of its buttons.
        Place(0, "Reactant", {100, 100});
        // back() is taken as the symbol just placed. The returned reference points into the
        // layer's list.
        TReactant& x = *Layer().Reactants.back();
        QTest::mouseClick(View(), Qt::LeftButton, {}, FaceOf(x));
        return x;
    }
    bool ExplorerLists(const QString& name) {
        // MatchRecursive searches every level of the tree. MatchExactly needs the whole text to
        // match, so "X1" does not match "X10".
        return !form->Explorer()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
    }
    std::string ValueOf(const TSymbol& symbol, const std::string& name) {
        // This is a linear scan that returns the first local parameter with that name.
        for (const TKineticVariable& p : symbol.LocalParameters)
            if (p.Name == name) return p.Value;
        // "(none)" is returned for a missing parameter, so a failed comparison prints a readable
        // value instead of throwing.
        return "(none)";
    }
};

// The sheet follows the selection through a click, an empty click, New, the explorer and Undo.
TEST_F(ShellWiringTest, TheSelectedSymbolsSheetIsShownAndEmptiedWithTheSelection) {
    Start();
    TPropertySheet& sheet = *form->PropertySheet();
    EXPECT_TRUE(form->PropertySheetContainer()->isAncestorOf(&sheet));
    EXPECT_TRUE(form->GlobalParameterContainer()->isAncestorOf(form->GlobalParameters()));
    EXPECT_EQ(sheet.Symbol(), nullptr);

    TReactant& x = PlaceAndSelectReactant();
    ASSERT_EQ(sheet.Symbol(), &x);
    EXPECT_EQ(sheet.Grid()->item(sheet.RowOf("Symbol Name"), 1)->text(), "X1");
    EXPECT_GE(sheet.RowOf("Concentration"), 0);

    // A click on empty ground, and a new document, leave the empty sheet.
    QTest::mouseClick(View(), Qt::LeftButton, {}, {600, 500});
    EXPECT_EQ(sheet.Symbol(), nullptr);
    TReactant& again = PlaceAndSelectReactant();
    ASSERT_EQ(sheet.Symbol(), &again);
    // New asks whether to save the modified document. Answering No discards it without a file
    // chooser.
    ui.answers = {Interaction::Answer::No};
    Trigger("NewAction");
    EXPECT_EQ(sheet.Symbol(), nullptr);

    // The explorer selects too.
    Place(0, "Reactant", {100, 100});
    // Selecting by name in the explorer fills the sheet just as a click on the symbol does.
    form->SelectInExplorer("X1");
    ASSERT_NE(sheet.Symbol(), nullptr);
    EXPECT_EQ(sheet.Symbol()->SymbolName, "X1");
    // Undo takes the symbol away; the sheet lets go of it.
    Trigger("UndoAction");
    EXPECT_EQ(Layer().Reactants.size(), 0u);
    EXPECT_EQ(sheet.Symbol(), nullptr);
}

TEST_F(ShellWiringTest, SheetEditsModifyTheDocumentAndARefusedValueStopsTheNextCommand) {
    Start();
    Place(0, "Reactant", {300, 300});
    // Saving after the first placement gives the document a path, so the later Save needs no
    // chooser.
    SaveAs("edited.krm");
    TReactant& x = PlaceAndSelectReactant();
    ASSERT_EQ(form->PropertySheet()->Symbol(), &x);
    ASSERT_TRUE(Enabled("UndoAction"));

    TPropertySheet& sheet = *form->PropertySheet();
    // Column 1 is the value column of the row titled "Concentration". A null result means no
    // editor opened.
    QLineEdit* editor = test::DoubleClickCell(*sheet.Grid(), sheet.RowOf("Concentration"), 1);
    ASSERT_NE(editor, nullptr);
    // TypeAndEnter ends the edit with Enter, which commits the text and stores it as the string
    // "2.5".
    test::TypeAndEnter(*editor, "2.5");
    EXPECT_EQ(ValueOf(x, "Concentration"), "2.5");
    EXPECT_TRUE(form->Modified());
    EXPECT_TRUE(Enabled("SaveAction"));
    EXPECT_FALSE(Enabled("UndoAction")); // property values are not undoable

    // A renamed symbol shows its new name in the explorer.
    editor = test::DoubleClickCell(*sheet.Grid(), sheet.RowOf("Symbol Name"), 1);
    ASSERT_NE(editor, nullptr);
    test::TypeAndEnter(*editor, "Glucose");
    EXPECT_EQ(x.SymbolName, "Glucose");
    EXPECT_TRUE(ExplorerLists("Glucose"));

    // A value being edited that cannot be accepted stops a command.
    editor = test::DoubleClickCell(*sheet.Grid(), sheet.RowOf("Coefficient"), 1);
    ASSERT_NE(editor, nullptr);
    // The old text is selected and deleted, and "0" is typed without Enter, so the edit stays
    // pending in the open editor.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, "0");
    // Taking counts before the command lets the checks compare growth, not absolute sizes, which
    // earlier messages would disturb.
    const size_t errors = ui.errors.size();
    const size_t questions = ui.questions.size();
    // The action is triggered directly, without the helper's UpdateActions call and enabled check.
    form->Action("NewAction")->trigger();
    ASSERT_GT(ui.errors.size(), errors);
    // The expected text is matched exactly, including the leading CR LF and the trailing tab.
    EXPECT_EQ(ui.errors.back(), "\r\nCoefficient is an incorrect value.\t");
    EXPECT_EQ(ui.questions.size(), questions); // the save question never came
    // Two reactants remain and the coefficient keeps "1", so neither New nor the refused "0" took
    // effect.
    EXPECT_EQ(Layer().Reactants.size(), 2u);
    EXPECT_EQ(ValueOf(x, "Coefficient"), "1");

    // Saving clears the sheet's unsaved edits along with the modified flag.
    Trigger("SaveAction");
    // With the edits saved, nothing is pending, and Save is disabled until the next change.
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(Enabled("SaveAction"));
}

TEST_F(ShellWiringTest, GlobalParameterValuesAreCommittedByTheCommandGuard) {
    Start();
    // A global parameter counts as used once an equation names it.
    Place(0, "Reactant", {100, 100});
    // Marking the first global parameter as used and then calling SymbolsChanged refreshes the
    // panel, so row 0 shows that parameter.
    dataset->Scheme.GlobalUsed[0] = true;
    form->SymbolsChanged();
    SaveAs("globals.krm");
    TGlobalParameterPanel& panel = *form->GlobalParameters();
    QLineEdit* editor = test::DoubleClickCell(*panel.Grid(), 0, 1);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    // The value is left pending without Enter. Only the command guard can commit it.
    QTest::keyClicks(editor, "3.5");
    // The next command commits the value first.
    Trigger("SymbolListAction");
    EXPECT_EQ(dataset->Scheme.GlobalParameters[0].Value, "3.5");
    EXPECT_TRUE(form->Modified());
}

TEST_F(ShellWiringTest, SymbolListRenamesRefreshTheExplorerAndClearTheHistory) {
    Start();
    Place(0, "Reactant", {100, 100});
    ASSERT_TRUE(Enabled("UndoAction"));
    dialogs.dialogScript.push_back([](QDialog& dialog) {
        // The cast holds because this action's dialog is a TSymbolListDialog. TabOf gives a
        // negative index when no such tab exists.
        auto& list = static_cast<TSymbolListDialog&>(dialog);
        const int tab = list.TabOf("Reactant");
        EXPECT_GE(tab, 0);
        // Cell (0, 1) is the name of the first reactant. Accepting makes result() return Accepted
        // to RunDialog.
        list.Grid(tab)->item(0, 1)->setText("Pyruvate");
        list.accept();
        return list.result();
    });
    Trigger("SymbolListAction");
    ASSERT_EQ(dialogs.shownDialogs.back(), "Symbol List");
    EXPECT_EQ(Layer().Reactants[0]->SymbolName, "Pyruvate");
    EXPECT_TRUE(ExplorerLists("Pyruvate"));
    EXPECT_FALSE(ExplorerLists("X1"));
    // Renames made through the list clear the undo history.
    EXPECT_FALSE(Enabled("UndoAction"));

    // Cancel changes nothing.
    dialogs.dialogScript.push_back([](QDialog& dialog) {
        auto& list = static_cast<TSymbolListDialog&>(dialog);
        // The text changes in the grid, but reject() means it is never applied.
        list.Grid(list.TabOf("Reactant"))->item(0, 1)->setText("Lactate");
        list.reject();
        return list.result();
    });
    Trigger("SymbolListAction");
    EXPECT_EQ(Layer().Reactants[0]->SymbolName, "Pyruvate");
}

TEST_F(ShellWiringTest, ANewLibraryDefinitionAppearsInItsPalette) {
    Start();
    // IndexOf is negative while the palette lacks the entry.
    ASSERT_LT(form->Palette(1)->IndexOf("Uptake"), 0);
    // The manager: "New" runs the definition dialog (next step), then "Ok".
    dialogs.dialogScript.push_back([this](QDialog& manager) {
        QTest::mouseClick(manager.findChild<QPushButton*>("NewButton"), Qt::LeftButton);
        ClickOk(manager);
        return manager.result();
    });
    dialogs.dialogScript.push_back([this](QDialog& definition) {
        definition.findChild<QLineEdit*>("Name")->setText("Uptake");
        definition.findChild<QLineEdit*>("DefaultSymbolName")->setText("Up");
        definition.findChild<QSpinBox*>("NumberOfSubstrates")->setValue(1);
        definition.findChild<QSpinBox*>("NumberOfKineticParameters")->setValue(1);
        definition.findChild<QLineEdit*>("MathematicalEquation")->setText("k*SA");
        ClickOk(definition);
        return definition.result();
    });
    Trigger("ReactionStepLibraryManagerAction");
    EXPECT_EQ(dialogs.shownDialogs,
              QStringList({"Reaction Step Library Manager", "Define Reaction Step"}));
    // front() is only streamed when the expectation fails, that is, when errors is not empty.
    EXPECT_TRUE(ui.errors.empty()) << ui.errors.front();
    EXPECT_GE(form->Palette(1)->IndexOf("Uptake"), 0);

    // The placed symbol's own definition goes back to the library as another entry.
    Place(1, "Uptake", {300, 200});
    ASSERT_EQ(Layer().Reactions.size(), 1u);
    TSymbol& uptake = *Layer().Reactions[0];
    QTest::mouseClick(View(), Qt::LeftButton, {}, FaceOf(uptake));
    ASSERT_TRUE(Enabled("AddReactionStepLibraryAction"));
    dialogs.shownDialogs.clear();
    // Only one step is queued. The definition dialog takes it, and the manager that follows finds
    // none, so RunDialog closes it as Rejected. Its title is still recorded in shownDialogs.
    dialogs.dialogScript.push_back([](QDialog& definition) {
        EXPECT_EQ(definition.findChild<QLineEdit*>("Name")->text(), "Uptake");
        // The prefilled name "Uptake" is changed to "Uptake2" so the library gains a second entry
        // instead of one with the same name.
        definition.findChild<QLineEdit*>("Name")->setText("Uptake2");
        QTest::mouseClick(definition.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        return definition.result();
    });
    Trigger("AddReactionStepLibraryAction");
    // After the definition, the manager of that library is shown.
    EXPECT_EQ(dialogs.shownDialogs,
              QStringList({"Define Reaction Step", "Reaction Step Library Manager"}));
    EXPECT_GE(form->Palette(1)->IndexOf("Uptake2"), 0);
}

TEST_F(ShellWiringTest, ChangedNumericalOptionsModifyADocumentOnDisk) {
    Start();
    Place(0, "Reactant", {100, 100});
    SaveAs("options.krm");
    // Ok without a change leaves the document as it is.
    dialogs.dialogScript.push_back([this](QDialog& dialog) {
        ClickOk(dialog);
        return dialog.result();
    });
    Trigger("OptionsAction");
    EXPECT_EQ(dialogs.shownDialogs.back(), "Options");
    EXPECT_FALSE(form->Modified());

    dialogs.dialogScript.push_back([this](QDialog& dialog) {
        dialog.findChild<QRadioButton*>("MethodRungeKutta")->setChecked(true);
        // The fixture set the interval to 60. The value 7 shows that the change reached both the
        // options and the settings file.
        dialog.findChild<QSpinBox*>("AutoSaveInterval")->setValue(7);
        ClickOk(dialog);
        return dialog.result();
    });
    Trigger("OptionsAction");
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(dataset->Numerical.Method, "Runge-Kutta");
    EXPECT_EQ(options->AutoSaveInterval, 7);
    // The settings file has them at once, not only at a clean exit.
    const std::string settings = ReadWholeFile(folders.configuration / TOptions::FileName);
    // The exact section text, including newlines, is matched. The whole file is printed on
    // failure.
    EXPECT_NE(settings.find("[AutoSave]\nInterval=7\n"), std::string::npos) << settings;

    // A new scheme starts from the default numerical values, in the settings as well.
    ui.answers = {Interaction::Answer::No};
    Trigger("NewAction");
    // After New with No, both the scheme and the options return to the "Gear" method.
    EXPECT_EQ(dataset->Numerical.Method, "Gear");
    EXPECT_EQ(options->Numerical.Method, "Gear");
}

TEST_F(ShellWiringTest, SBMLImportShowsItsInformationAndExportWritesTheModel) {
    Start();
    const QString model = QString(KR_SOURCE_DIR) + "/tests/data/sbml/Decay.xml";
    // The open-file chooser takes this queued path on import.
    dialogs.openFiles = {model};
    QStringList lines;
    // lines is captured by reference. The lambda runs inside Trigger, while lines is still alive.
    dialogs.dialogScript.push_back([&lines](QDialog& dialog) {
        lines = static_cast<TSBMLInformationForm&>(dialog).Text()->toPlainText().split('\n');
        dialog.accept();
        return dialog.result();
    });
    Trigger("ImportSBMLAction");
    EXPECT_EQ(dialogs.shownDialogs.back(), "SBML Information");
    EXPECT_FALSE(lines.isEmpty());
    // The title shows the file name and, in parentheses, the model's name.
    EXPECT_EQ(form->windowTitle(), "WinKINO-RAX - Decay.xml (First-order decay)");
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(Layer().Reactants.empty(), false);
    EXPECT_EQ(Layer().Reactions.size(), 1u);
    EXPECT_TRUE(ExplorerLists("S"));

    const QString out = TempFile("exported.xml");
    dialogs.saveFiles = {out};
    Trigger("ExportSBMLAction");
    const std::string written = ReadWholeFile(out.toStdString());
    EXPECT_NE(written.find("<sbml"), std::string::npos);
    // The exported file must contain the root element and the level 2 version 4 namespace.
    EXPECT_NE(written.find(SBMLLevel2Version4NamespaceURI), std::string::npos);

    // A level-1 document is refused; the window and a message box tell why, and the open
    // scheme stays as it was.
    // The drawing and its values (the panel flags are the window's).
    auto drawing = [this] {
        // The text is cut at the first "<SymbolHint". If none exists, find returns npos and substr
        // keeps the whole text.
        const std::string text = FormatDocument(dataset->Scheme, dataset->Numerical, ui);
        return text.substr(0, text.find("<SymbolHint"));
    };
    const std::string before = drawing();
    dialogs.openFiles = {QString(KR_SOURCE_DIR) + "/tests/data/sbml/LevelOne.xml"};
    // Without this entry, any question the import asks would get the fallback Yes.
    ui.answers = {Interaction::Answer::No};
    dialogs.dialogScript.push_back([&lines](QDialog& dialog) {
        lines = static_cast<TSBMLInformationForm&>(dialog).Text()->toPlainText().split('\n');
        dialog.accept();
        return dialog.result();
    });
    Trigger("ImportSBMLAction");
    EXPECT_TRUE(lines.contains("Error: WinKINO-RAX supports SBML level 2 or higher."));
    ASSERT_FALSE(ui.errors.empty());
    // The error joins three parts, each framed by CR LF and a tab: the refusal, the reason, and
    // the note that the scheme is kept.
    EXPECT_EQ(ui.errors.back(), "\r\nThe SBML document cannot be imported: Unsupported "
                                "Version.\t\r\nError: WinKINO-RAX supports SBML level 2 or "
                                "higher.\t\r\nThe open reaction scheme is kept.\t");
    EXPECT_EQ(form->windowTitle(), "WinKINO-RAX - Decay.xml (First-order decay)");
    EXPECT_TRUE(form->Modified());
    // The title, the modified flag and the drawing before "<SymbolHint" are unchanged, so the
    // refused import left the scheme alone.
    EXPECT_EQ(drawing(), before);
    EXPECT_EQ(Layer().Reactions.size(), 1u);
}

TEST_F(ShellWiringTest, OctaveExportWritesTheScriptAndItsFunction) {
    Start(QString(KR_SOURCE_DIR) + "/examples/EnzymeReaction.krm");
    // The name has a space, yet the files read below are "enzymemodel.m" and "enzymemodel_ODE.m".
    // The export writes them without it, and the function file takes the "_ODE" suffix.
    dialogs.saveFiles = {TempFile("enzyme model.m")};
    Trigger("ExportMATLABAction");
    EXPECT_TRUE(ui.errors.empty()) << ui.errors.front();
    const std::string main = ReadWholeFile(temp.path() / "enzymemodel.m");
    // The main script passes a handle to that function to ode23s.
    EXPECT_NE(main.find("ode23s(@enzymemodel_ODE"), std::string::npos);
    EXPECT_NE(ReadWholeFile(temp.path() / "enzymemodel_ODE.m").find("function f = enzymemodel_ODE"),
              std::string::npos);
    EXPECT_FALSE(form->Modified()); // an export leaves the document as it is
}

TEST_F(ShellWiringTest, ExportsRefuseSignalsBeforeAskingForAFile) {
    Start();
    Place(0, "Sine Wave", {100, 100});
    Place(0, "Mass Action", {300, 100});
    // Each case pairs an export action with the exact refusal it must give when signal symbols are
    // present.
    const struct {
        const char* action;
        const char* message;
    } cases[] = {{"ExportSBMLAction", "\r\nThe signal symbols cannot use in SBML.\t"},
                 {"ExportMATLABAction", "\r\nThe signal symbols cannot use in MATLAB/Octave.\t"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // A name is queued so that a chooser, if shown, would have an answer. saveChooserShown
        // counts across both cases, so 0 means neither export asked for a file.
        dialogs.saveFiles = {TempFile("never.out")};
        Trigger(c.action);
        ASSERT_FALSE(ui.errors.empty());
        EXPECT_EQ(ui.errors.back(), c.message);
        EXPECT_EQ(dialogs.saveChooserShown, 0);
        // Clearing the queue keeps a leftover name from reaching the next case.
        dialogs.saveFiles.clear();
    }
}

TEST_F(ShellWiringTest, HelpShowsTheAboutBoxAndOpensTheDocumentation) {
    Start();
    QString version;
    dialogs.dialogScript.push_back([&version](QDialog& dialog) {
        version = dialog.findChild<QLabel*>("AboutVersion")->text();
        dialog.accept();
        return dialog.result();
    });
    Trigger("AboutAction");
    EXPECT_EQ(dialogs.shownDialogs.back(), "About WinKINO-RAX");
    EXPECT_TRUE(version.startsWith("Version ")) << version.toStdString();
    // A label longer than "Version " means a version text follows the prefix.
    EXPECT_GT(version.size(), QString("Version ").size());

    // ScriptedDialogs records the URL instead of opening it.
    Trigger("DocumentationAction");
    ASSERT_EQ(dialogs.openedUrls.size(), 1u);
    EXPECT_TRUE(dialogs.openedUrls.front().isValid());
    EXPECT_FALSE(dialogs.openedUrls.front().isEmpty());
}

TEST_F(ShellWiringTest, VersionOneAndLegacyNameImportsGiveModifiedUnnamedDocuments) {
    Start();
    // A legacy-names document keeps its path, converted and modified.
    const QString legacy = QString(KR_SOURCE_DIR) + "/tests/data/documents/LegacyNames.krm";
    dialogs.openFiles = {legacy};
    Trigger("LegacyNamesImportAction");
    EXPECT_TRUE(form->Modified());
    EXPECT_GT(dataset->Scheme.SymbolCount(), 0u);

    // A file that is no version-1 document gives the message and an empty scheme.
    dialogs.openFiles = {TempFile("missing.krw")};
    // The scripted No answers the question the import asks for the modified legacy document.
    ui.answers = {Interaction::Answer::No};
    const size_t errors = ui.errors.size();
    Trigger("ImportAction");
    EXPECT_GT(ui.errors.size(), errors);
    // Even after the failed import, one layer remains, and it is empty.
    ASSERT_GE(form->LayerCount(), 1);
    EXPECT_EQ(Layer().symbolCount(), 0u);
}

TEST_F(ShellWiringTest, TimeCourseResultsAreShownUntilTheUnknownCountChanges) {
    Start(QString(KR_SOURCE_DIR) + "/examples/EnzymeReaction.krm");
    const char* resultCommands[] = {"MassBalanceEquationsAction", "NumericalTimeCourseDataAction",
                                    "TimeCourseGraphAllAction", "TimeCourseGraphSelectAction",
                                    "PhasePlaneDiagramAction"};
    // Before any calculation, none of the result commands is enabled.
    for (const char* command : resultCommands)
        EXPECT_FALSE(Enabled(command)) << command;

    // F9: the conditions window, "Calculate", the results text.
    Trigger("TimeCourseCalculationAction");
    TResultWindows& results = form->Results();
    ASSERT_NE(results.ConditionsForm(), nullptr);
    // End time 10 and 50 plot points give the 51-row table checked below, one row more than the
    // point count.
    results.ConditionsForm()->EndTime->setText("10");
    results.ConditionsForm()->PlotPoints->setValue(50);
    QTest::mouseClick(results.ConditionsForm()->CalculateButton, Qt::LeftButton);
    // qWaitFor keeps processing events for up to 60 seconds until the results message appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.ResultsMessage() != nullptr; }, 60000));
    QTest::mouseClick(results.ResultsMessage()->OkButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.ResultsMessage() == nullptr; }, 5000));
    EXPECT_TRUE(ui.errors.empty()) << ui.errors.front();
    for (const char* command : resultCommands)
        EXPECT_TRUE(Enabled(command)) << command;
    Trigger("NumericalTimeCourseDataAction");
    ASSERT_NE(results.DataForm(), nullptr);
    EXPECT_EQ(results.DataForm()->Table(0)->model()->rowCount(), 51);
    EXPECT_FALSE(form->Modified()); // a calculation changes nothing in the document

    // A rate constant set to "unknown": the results describe another model.
    form->SelectInExplorer("Binding");
    TPropertySheet& sheet = *form->PropertySheet();
    ASSERT_NE(sheet.Symbol(), nullptr);
    // Row 1 holds the first local parameter of "Binding", as the check of LocalParameters[0]
    // confirms.
    QLineEdit* editor = test::DoubleClickCell(*sheet.Grid(), 1, 1);
    ASSERT_NE(editor, nullptr);
    test::TypeAndEnter(*editor, "unknown");
    ASSERT_EQ(sheet.Symbol()->LocalParameters[0].Value, "unknown");
    // Setting a parameter to "unknown" closes the data window and disables the time-course
    // commands, while parameter estimation stays enabled.
    EXPECT_EQ(results.DataForm(), nullptr);
    for (const char* command : resultCommands)
        EXPECT_FALSE(Enabled(command)) << command;
    EXPECT_FALSE(Enabled("TimeCourseCalculationAction"));
    EXPECT_TRUE(Enabled("ParameterEstimationAction"));

    // Back to a number: a calculation is needed before results show again.
    editor = test::DoubleClickCell(*sheet.Grid(), 1, 1);
    ASSERT_NE(editor, nullptr);
    // Restoring a number enables the calculation again, but results stay hidden until it runs.
    test::TypeAndEnter(*editor, "1");
    EXPECT_TRUE(Enabled("TimeCourseCalculationAction"));
    EXPECT_FALSE(Enabled("NumericalTimeCourseDataAction"));
}

TEST_F(ShellWiringTest, TheWindowGoesWhileValuesAreBeingEdited) {
    // The program ends (or a test drops the window) with an editor open in either panel;
    // nothing may reach the half-destroyed window.
    Start();
    PlaceAndSelectReactant();
    TPropertySheet& sheet = *form->PropertySheet();
    QLineEdit* editor = test::DoubleClickCell(*sheet.Grid(), sheet.RowOf("Concentration"), 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "7");
    // The window is destroyed while the editor still holds an uncommitted "7".
    form.reset();

    Start();
    Place(0, "Reactant", {100, 100});
    // The same marking as in the global-parameter test puts a used parameter in row 0 of the
    // panel.
    dataset->Scheme.GlobalUsed[0] = true;
    form->SymbolsChanged();
    editor = test::DoubleClickCell(*form->GlobalParameters()->Grid(), 0, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "3.5");
    // The window is destroyed again, this time with the global panel's editor open.
    form.reset();
}

} // namespace
} // namespace kr
