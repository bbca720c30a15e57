// What the randomized user does: each action as a user does it with pointer and keys,
// its choices taken from the step's own generator among what the window shows.
#include "WindowFuzzSession.h"

#include "PropertiesTestSupport.h"

#include "document/Document.h"
#include "platform/FileIO.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/analyses/ScanConditionsForm.h"
#include "ui/analyses/VirtualLabForm.h"
#include "ui/dialogs/NumberEdit.h"
#include "ui/properties/GlobalParameterPanel.h"
#include "ui/properties/PropertySheet.h"
#include "ui/properties/SymbolListDialog.h"
#include "ui/results/CalculationDataForm.h"
#include "ui/results/MassBalanceForm.h"
#include "ui/results/PhasePlaneDiagramForm.h"
#include "ui/results/ReactantLists.h"
#include "ui/results/ResultWindows.h"
#include "ui/results/SelectReactantsDialog.h"
#include "ui/results/TimeCourseGraphForm.h"
#include "ui/run/ProgressForm.h"
#include "ui/run/ResultsMessageForm.h"
#include "ui/run/TimeCourseConditionsForm.h"
#include "ui/shell/SymbolExplorer.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace kr::testing_support {
namespace {

using test::DoubleClickCell;
using test::OpenLineEditor;
using test::TypeAndEnter;

// Values typed into cells: good ones, bad ones, names and equations.
const char* const CellValues[] = {
    "2.5",  "0",     "1E-3",          "10",    "-1",   "1E",  "",     "unknown",  "X1", "GA",
    "k*SA", "SA*SB", "a b",           "1e400", "NaN",  "On",  "Pool", "Variable", "X'", "2*GA",
    "-0.5", "1E+2",  "k1*SA/(Km+SA)", "Off",   "True", "0.0",
};

// Names offered to the rename dialog, among them an empty name, one with a space, a
// forty-character one, and names a layer may already carry, such as "Layer 1".
const char* const LayerNames[] = {
    "", "Layer 1", "Layer 2", "Main", "Side", "A B", "0123456789012345678901234567890123456789"};

// Equations that replace the generated one in a library definition 15% of the time; several are
// incomplete or use slots the definition may not declare.
const char* const Equations[] = {"k*SA", "SA*k", "k*", "GA", "SA*SB*k", "1", "k*MA", "(k"};

// Looks for a push button by object name anywhere under the window; the result is null when there
// is none, and Click accepts that.
QPushButton* Named(QWidget& window, const char* name) {
    return window.findChild<QPushButton*>(name);
}

// Clicks only a button that exists and is enabled, so a script can name a button that a dialog
// lacks or has greyed out, and the step still goes on.
void Click(QPushButton* button) {
    if (button && button->isEnabled()) QTest::mouseClick(button, Qt::LeftButton);
}

// The first visible button whose caption equals the text exactly, or null; it is used where a
// button is known only by its caption.
QPushButton* Captioned(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

} // namespace

// Each action is played on the window: plain commands go through Trigger by their action's object
// name, and the others are the methods below, which draw every choice from random_, so the same
// generator state gives the same clicks. A case does nothing when what it needs is absent, such as
// a symbol, a selection, a layer or an enabled command.
void TFuzzSession::Act(TFuzzAction action) {
    switch (action) {
    case TFuzzAction::Place:
        return Place();
    case TFuzzAction::Connect:
        return Connect();
    case TFuzzAction::Move:
        return Move();
    case TFuzzAction::KeyMove:
        return KeyMove();
    case TFuzzAction::Select:
        return Select();
    case TFuzzAction::SelectAll:
        Trigger("SelectAllAction");
        return;
    case TFuzzAction::Align:
        return Align();
    case TFuzzAction::Delete:
        Trigger("DeleteAction");
        return;
    case TFuzzAction::Cut:
        Trigger("CutAction");
        return;
    case TFuzzAction::Copy:
        Trigger("CopyAction");
        return;
    case TFuzzAction::Paste:
        return Paste();
    case TFuzzAction::Undo:
        Trigger("UndoAction");
        return;
    case TFuzzAction::Redo:
        Trigger("RedoAction");
        return;
    case TFuzzAction::UndoRedoAll:
        return UndoRedoAll();
    case TFuzzAction::CreateShortcut:
        return CreateShortcut();
    case TFuzzAction::ChooseInExplorer: {
        // A click on a name in the symbol explorer shows that symbol, on its layer.
        QTreeWidget* explorer = form_->Explorer();
        // Only second-level items are candidates, the children of each top-level item; the
        // top-level items themselves are never clicked.
        std::vector<QTreeWidgetItem*> names;
        for (int i = 0; i < explorer->topLevelItemCount(); ++i)
            for (int j = 0; j < explorer->topLevelItem(i)->childCount(); ++j)
                names.push_back(explorer->topLevelItem(i)->child(j));
        // With nothing to choose, returning here keeps the index below from addressing an empty
        // vector.
        if (names.empty()) return;
        QTreeWidgetItem* item =
            names[static_cast<size_t>(random_.Below(static_cast<int>(names.size())))];
        // The signal is emitted as the tree would emit it for a mouse click on column 0.
        emit explorer->itemClicked(item, 0);
        return;
    }
    case TFuzzAction::NewLayer:
        Trigger("CreateNewLayerAction");
        return;
    case TFuzzAction::RenameLayer:
        return RenameLayer();
    case TFuzzAction::DeleteLayer:
        return DeleteLayer();
    case TFuzzAction::SwitchLayer:
        // Below gives an index in [0, LayerCount()); with two layers, Below(2) yields 0 or 1.
        form_->Tabs()->setCurrentIndex(random_.Below(form_->LayerCount()));
        return;
    case TFuzzAction::ShowResults: {
        const char* commands[] = {"MassBalanceEquationsAction", "NumericalTimeCourseDataAction",
                                  "TimeCourseGraphAllAction", "TimeCourseGraphSelectAction",
                                  "PhasePlaneDiagramAction"};
        // One of the five result commands, uniformly; it is counted only when Trigger reports that
        // the command ran.
        if (Trigger(commands[random_.Below(5)])) ++counts_["result windows"];
        return;
    }
    case TFuzzAction::MoveLayer: // a tab dragged to another place
        // Both indices are drawn independently and may be equal, in which case the tab order stays
        // as it was.
        form_->Tabs()->tabBar()->moveTab(random_.Below(form_->LayerCount()),
                                         random_.Below(form_->LayerCount()));
        return;
    case TFuzzAction::PropertyEdit:
        return PropertyEdit();
    case TFuzzAction::GlobalParameterEdit:
        return GlobalParameterEdit();
    case TFuzzAction::SymbolListEdit:
        return SymbolListEdit();
    case TFuzzAction::LibraryDefinition:
        return LibraryDefinition();
    case TFuzzAction::Save:
        return Save();
    case TFuzzAction::CloseAndReopen:
        return CloseAndReopen();
    case TFuzzAction::TimeCourse:
        return Run("TimeCourseCalculationAction");
    case TFuzzAction::Scan:
        return Run("ParameterScanningAction");
    case TFuzzAction::VirtualLab:
        return Run("VirtualLabAction");
    case TFuzzAction::NewScheme:
        // The queued No answers any question asked before the current scheme is dropped; the flag
        // is raised whether or not the command runs.
        ui_.answers = {Interaction::Answer::No};
        documentReplaced_ = true;
        Trigger("NewAction");
        return;
    case TFuzzAction::OpenExample:
        return OpenExample("OpenAction");
    case TFuzzAction::MergeExample:
        return OpenExample("MergeAction");
    }
}

// Queues one of three example files under the source tree's examples folder as the next open-file
// answer, after a No for any question. Only OpenAction raises documentReplaced_. A merge leaves
// the flag as it was, and the || never clears it.
void TFuzzSession::OpenExample(const char* command) {
    const char* examples[] = {"EnzymeReaction.krm", "AlgebraicEvent.krm",
                              "TwoLayerCompartment.krm"};
    const std::filesystem::path file =
        std::filesystem::path(KR_SOURCE_DIR) / "examples" / examples[random_.Below(3)];
    ui_.answers = {Interaction::Answer::No};
    dialogs_.openFiles = {QString::fromStdString(file.string())};
    documentReplaced_ = documentReplaced_ || std::string(command) == "OpenAction";
    Trigger(command);
}

void TFuzzSession::Run(const char* command) {
    // Random drawings seldom make a model: now and then the user opens one that does.
    if (random_.Chance(40)) OpenExample("OpenAction");
    Trigger(command);
}

// The area is inset by 30 pixels on every side. With an 800×600 view, r starts at (30,30) and is
// 740×540, so x falls in 30..769 and y in 30..569. A view narrower than 60 gives a width of 0 or
// less; Below then returns 0 and the point is the inset corner.
QPoint TFuzzSession::RandomViewPoint() {
    const QRect r = View()->rect().adjusted(30, 30, -30, -30);
    return {r.left() + random_.Below(r.width()), r.top() + random_.Below(r.height())};
}

// The aim is the symbol's horizontal centre, 14 layer units below its top, mapped to view
// coordinates. The result is empty when that point lies outside the view, for example when the
// symbol is scrolled away.
std::optional<QPoint> TFuzzSession::FaceOnView(const TSymbol& s) {
    const QPoint at = Area().ToView(QPoint(s.Left + s.SymbolSize / 2, s.Top + 14));
    if (!View()->rect().contains(at)) return std::nullopt;
    return at;
}

// Collects the current layer's reactants, then its reactions, keeping only those whose face is on
// the view when visibleOnly is set, and picks one uniformly. The fixed order keeps a seed's
// choices repeatable. The result is null when nothing qualifies.
TSymbol* TFuzzSession::RandomSymbol(bool visibleOnly) {
    std::vector<TSymbol*> symbols;
    for (const auto& r : Layer().Reactants)
        if (!visibleOnly || FaceOnView(*r)) symbols.push_back(r.get());
    for (const auto& r : Layer().Reactions)
        if (!visibleOnly || FaceOnView(*r)) symbols.push_back(r.get());
    if (symbols.empty()) return nullptr;
    return symbols[static_cast<size_t>(random_.Below(static_cast<int>(symbols.size())))];
}

std::string TFuzzSession::RandomValue() {
    // Now and then the name of a symbol that exists.
    if (random_.Chance(15))
        if (TSymbol* s = RandomSymbol(false)) return s->SymbolName;
    return CellValues[random_.Below(std::size(CellValues))];
}

void TFuzzSession::Place() {
    // Palettes 0 to 3 are kept in order when they have entries, so front() is the lowest-numbered
    // palette that is not empty.
    std::vector<TPalette*> palettes;
    for (int i = 0; i < 4; ++i)
        if (form_->Palette(i)->EntryCount() > 0) palettes.push_back(form_->Palette(i));
    // Standard symbols mostly: that is where reactants and steps are.
    TPalette* palette =
        random_.Chance(75)
            ? palettes.front()
            : palettes[static_cast<size_t>(random_.Below(static_cast<int>(palettes.size())))];
    form_->PlacePaletteEntry(palette->Entry(random_.Below(palette->EntryCount())));
    // The click is made only if picking the entry put the area into placement.
    if (!Area().InPlacement()) return;
    const QPoint at = RandomViewPoint();
    QTest::mouseMove(View(), at);
    // 8% of the time placement is cancelled with Escape after the pointer has moved, and nothing
    // is placed.
    if (random_.Chance(8)) {
        QTest::keyClick(&Area(), Qt::Key_Escape);
        return;
    }
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // 5% of the time a Shift click asks for several symbols. dialogs_.symbolCount answers the
    // count prompt with 2 or 3 (2 + Below(2)), and multipleCreated_ records that this happened.
    if (random_.Chance(5)) {
        dialogs_.symbolCount = 2 + random_.Below(2);
        modifiers = Qt::ShiftModifier;
        multipleCreated_ = true;
    }
    QTest::mouseClick(View(), Qt::LeftButton, modifiers, at);
}

void TFuzzSession::Connect() {
    // Two button clicks, as the connection protocol wants them (in either order).
    for (int click = 0; click < 2; ++click) {
        // Before the second click, Escape is pressed 8% of the time, which leaves the connection
        // begun and then cancelled.
        if (click == 1 && random_.Chance(8)) {
            QTest::keyClick(&Area(), Qt::Key_Escape);
            return;
        }
        TSymbol* s = RandomSymbol();
        if (!s) return;
        const std::vector<TSymbolButton> buttons = SymbolButtons(*s);
        if (buttons.empty()) return;
        const TSymbolButton& b =
            buttons[static_cast<size_t>(random_.Below(static_cast<int>(buttons.size())))];
        // The button's rectangle is relative to the symbol's top-left corner in layer units; its
        // centre is mapped to the view, and the step stops if that point lies off the view.
        const QPoint at = Area().ToView(QPoint(s->Left, s->Top) + b.Rect.center());
        if (!View()->rect().contains(at)) return;
        QTest::mouseClick(View(), Qt::LeftButton, {}, at);
    }
}

// A drag from the symbol's face by an offset in [-120, 120] on each axis, made as press, move
// halfway, move to the end, release. With Below results of 200 and 40, the offset is (80, -80) and
// the halfway point is from + (40, -40). Shift is held 10% of the time.
void TFuzzSession::Move() {
    TSymbol* s = RandomSymbol();
    if (!s) return;
    const QPoint from = *FaceOnView(*s);
    const QPoint by(random_.Below(241) - 120, random_.Below(241) - 120);
    const Qt::KeyboardModifiers modifiers = random_.Chance(10) ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::mousePress(View(), Qt::LeftButton, modifiers, from);
    QTest::mouseMove(View(), from + by / 2);
    QTest::mouseMove(View(), from + by);
    QTest::mouseRelease(View(), Qt::LeftButton, modifiers, from + by);
}

void TFuzzSession::KeyMove() {
    if (!Area().HasSelection()) return;
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    const Qt::Key key = keys[random_.Below(4)];
    const int presses = 1 + random_.Below(3);
    // One to three press events stand for a held, repeating key; a single release ends the
    // sequence.
    for (int i = 0; i < presses; ++i)
        QTest::sendKeyEvent(QTest::KeyAction::Press, &Area(), key, QString(), {});
    QTest::sendKeyEvent(QTest::KeyAction::Release, &Area(), key, QString(), {});
}

void TFuzzSession::Select() {
    // The value of how splits the step: 0–59 clicks a symbol (with Shift 35% of the time to add to
    // the selection), 60–84 drags a rubber band, and 85–99 clicks the background.
    const int how = random_.Below(100);
    if (how < 60) {
        TSymbol* s = RandomSymbol();
        if (!s) return;
        const Qt::KeyboardModifiers modifiers =
            random_.Chance(35) ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::mouseClick(View(), Qt::LeftButton, modifiers, *FaceOnView(*s));
        return;
    }
    const QPoint from = RandomViewPoint();
    // The band and the background click must start on empty background; when a symbol lies under
    // from, the step does nothing.
    if (Area().SymbolAt(Area().ToLayer(from))) return;
    if (how < 85) { // a rubber band
        const QPoint to = RandomViewPoint();
        QTest::mousePress(View(), Qt::LeftButton, {}, from);
        QTest::mouseMove(View(), (from + to) / 2);
        QTest::mouseMove(View(), to);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, to);
        return;
    }
    QTest::mouseClick(View(), Qt::LeftButton, {}, from); // the background clears it
}

void TFuzzSession::Align() {
    if (!Area().HasSelection()) return;
    // One of five arrangements, uniformly; each applies to the current selection only.
    switch (random_.Below(5)) {
    case 0:
        return Area().AlignToGrid();
    case 1:
        return Area().AlignSides(true);
    case 2:
        return Area().AlignSides(false);
    case 3:
        return Area().SpaceEqually(true);
    default:
        return Area().SpaceEqually(false);
    }
}

void TFuzzSession::Paste() {
    // The paste is finished like a placement: Escape 10% of the time, otherwise a move to a random
    // point and a click there.
    if (!Trigger("PasteAction")) return;
    if (random_.Chance(10)) {
        QTest::keyClick(&Area(), Qt::Key_Escape);
        return;
    }
    const QPoint at = RandomViewPoint();
    QTest::mouseMove(View(), at);
    QTest::mouseClick(View(), Qt::LeftButton, {}, at);
}

void TFuzzSession::CreateShortcut() {
    TSymbol* s = RandomSymbol();
    // Only reactants are given shortcuts. The click selects the reactant so the command applies to
    // it, and the shortcut is then placed like any new symbol.
    if (!s || s->family() != SymbolFamily::Reactant) return;
    QTest::mouseClick(View(), Qt::LeftButton, {}, *FaceOnView(*s));
    if (!Trigger("CreateShortcutAction") || !Area().InPlacement()) return;
    const QPoint at = RandomViewPoint();
    QTest::mouseMove(View(), at);
    QTest::mouseClick(View(), Qt::LeftButton, {}, at);
}

void TFuzzSession::RenameLayer() {
    std::string name = LayerNames[random_.Below(std::size(LayerNames))];
    dialogs_.layerNames = {QString::fromStdString(name)};
    // Half the time a second answer is queued for a further name prompt. It is numbered from
    // fileCount_, which Save also increases, so no two such names or file numbers repeat within a
    // session.
    if (random_.Chance(50)) dialogs_.layerNames.push_back("Layer " + QString::number(fileCount_++));
    form_->RenameLayer(random_.Below(form_->LayerCount()));
}

void TFuzzSession::DeleteLayer() {
    // The deletion is confirmed 80% of the time and declined otherwise.
    ui_.answers = {random_.Chance(80) ? Interaction::Answer::Yes : Interaction::Answer::No};
    form_->DeleteLayer(random_.Below(form_->LayerCount()));
}

void TFuzzSession::PropertyEdit() {
    TSymbol* s = RandomSymbol();
    if (!s) return;
    // Clicking the symbol makes the sheet show its properties; only column 1 of a random row is
    // edited, and only if that cell is editable.
    QTest::mouseClick(View(), Qt::LeftButton, {}, *FaceOnView(*s));
    QTableWidget* grid = form_->PropertySheet()->Grid();
    if (!grid->isVisible() || grid->rowCount() == 0) return;
    const int row = random_.Below(grid->rowCount());
    QTableWidgetItem* item = grid->item(row, 1);
    if (!item || !(item->flags() & Qt::ItemIsEditable)) return;
    grid->scrollToItem(item);
    QLineEdit* editor = DoubleClickCell(*grid, row, 1);
    if (!editor) return;
    TypeAndEnter(*editor, QString::fromStdString(RandomValue()));
    QCoreApplication::processEvents();
    // A refused value is edited again: give up as a user would, with Escape.
    if (QLineEdit* again = OpenLineEditor(*grid)) QTest::keyClick(again, Qt::Key_Escape);
}

void TFuzzSession::GlobalParameterEdit() {
    TGlobalParameterPanel* panel = form_->GlobalParameters();
    // The panel is opened first if it is hidden; a command that fails to show it leaves the grid
    // hidden, and the step ends.
    if (!panel->isVisible()) Trigger("GlobalKineticParametersAction");
    QTableWidget* grid = panel->Grid();
    if (!grid->isVisible() || grid->rowCount() == 0 || grid->columnCount() < 2) return;
    const int row = random_.Below(grid->rowCount());
    // Column 0 is never edited: with four columns, 1 + Below(3) gives 1, 2 or 3.
    const int column = 1 + random_.Below(grid->columnCount() - 1);
    QTableWidgetItem* item = grid->item(row, column);
    if (!item || !(item->flags() & Qt::ItemIsEditable)) return;
    grid->scrollToItem(item);
    QLineEdit* editor = DoubleClickCell(*grid, row, column);
    if (!editor) return;
    TypeAndEnter(*editor, QString::fromStdString(RandomValue()));
    QCoreApplication::processEvents();
    if (QLineEdit* again = OpenLineEditor(*grid)) QTest::keyClick(again, Qt::Key_Escape);
}

void TFuzzSession::SymbolListEdit() {
    if (!Enabled("SymbolListAction")) return;
    // The script is queued before the command and runs once the dialog shows, which is the only
    // way to act inside a modal dialog from here.
    dialogs_.dialogScript.push_back([this](QDialog& dialog) {
        auto& list = static_cast<TSymbolListDialog&>(dialog);
        const int tabs = list.Tabs()->count();
        // Cells are edited as a user does: a double click, the new text, Enter.
        for (int edit = random_.Below(3); edit >= 0 && tabs > 0; --edit) {
            const int tab = random_.Below(tabs);
            list.Tabs()->setCurrentIndex(tab);
            QTableWidget* grid = list.Grid(tab);
            if (!grid || grid->rowCount() == 0 || grid->columnCount() < 2) continue;
            const int row = random_.Below(grid->rowCount());
            const int column = 1 + random_.Below(grid->columnCount() - 1);
            QTableWidgetItem* item = grid->item(row, column);
            if (!item || !(item->flags() & Qt::ItemIsEditable)) continue;
            grid->scrollToItem(item);
            if (QLineEdit* editor = DoubleClickCell(*grid, row, column))
                TypeAndEnter(*editor, QString::fromStdString(RandomValue()));
            if (QLineEdit* again = OpenLineEditor(*grid)) QTest::keyClick(again, Qt::Key_Escape);
        }
        // 20% of the time the dialog is cancelled; otherwise Ok is tried.
        if (random_.Chance(20))
            list.reject();
        else
            list.accept();
        // "Ok" refused a value: the user gives up.
        if (list.isVisible()) list.reject();
        // The dialog's result is what the script hands back to whoever shows the dialog.
        return list.result();
    });
    Trigger("SymbolListAction");
}

void TFuzzSession::LibraryDefinition() {
    const EquationKind kinds[] = {EquationKind::ReactionStep, EquationKind::AlgebraicEquation,
                                  EquationKind::Event};
    const EquationKind kind = kinds[random_.Below(3)];
    // Two scripts are queued in order: the first answers the library manager, and the second
    // answers the definition dialog that the manager then shows. The manager chooses New 60% of
    // the time, or always when the list is empty or missing; otherwise a random entry gets Modify
    // (20%) or Delete (20%).
    dialogs_.dialogScript.push_back([this](QDialog& manager) {
        auto* list = manager.findChild<QListWidget*>("DefinitionList");
        const int how = random_.Below(100);
        if (how < 60 || !list || list->count() == 0) {
            Click(Named(manager, "NewButton"));
        } else {
            list->setCurrentRow(random_.Below(list->count()));
            Click(Named(manager, how < 80 ? "ModifyButton" : "DeleteButton"));
        }
        Click(Named(manager, "OkButton"));
        if (manager.isVisible()) manager.reject();
        return manager.result();
    });
    dialogs_.dialogScript.push_back([this](QDialog& definition) {
        auto line = [&](const char* name, const QString& text) {
            if (auto* edit = definition.findChild<QLineEdit*>(name)) edit->setText(text);
        };
        auto spin = [&](const char* name, int value) {
            if (auto* box = definition.findChild<QSpinBox*>(name)) box->setValue(value);
        };
        // 70% of the time a name is set: Def0..Def5, or empty 10% of that time; the default symbol
        // name D0..D5 goes with it.
        if (random_.Chance(70)) {
            const int n = random_.Below(6);
            line("Name", random_.Chance(10) ? QString() : "Def" + QString::number(n));
            line("DefaultSymbolName", "D" + QString::number(n));
        }
        // Mostly an equation that uses exactly the slots asked for, now and then a wrong one.
        const int substrates = random_.Below(3), modifiers = random_.Below(2);
        QString equation = "k";
        for (int i = 0; i < substrates; ++i)
            equation += QString("*S") + QChar('A' + i);
        for (int i = 0; i < modifiers; ++i)
            equation += QString("*M") + QChar('A' + i);
        if (random_.Chance(15)) equation = Equations[random_.Below(std::size(Equations))];
        spin("NumberOfSubstrates", substrates);
        spin("NumberOfModifiers", modifiers);
        spin("NumberOfKineticParameters", 1);
        line("MathematicalEquation", equation);
        // The trigger is "k>1" 80% of the time and empty otherwise.
        line("TriggerEquation", random_.Chance(80) ? "k>1" : "");
        Click(Named(definition, "OkButton"));
        // A dialog still open after Ok means the definition was refused; a definition is counted
        // only when the dialog closed.
        if (definition.isVisible())
            definition.reject();
        else
            ++counts_["library definitions"];
        return definition.result();
    });
    form_->ShowLibraryManager(kind);
}

void TFuzzSession::Save() {
    const QString path = QString::fromStdString(
        (temp_.path() / ("save" + std::to_string(fileCount_++) + ".krm")).string());
    dialogs_.saveFiles = {path};
    documentReplaced_ = true; // the title names the file, and a lone "Layer 1" takes its name
    if (!Trigger("SaveAsAction")) return;
    if (!std::filesystem::exists(path.toStdString())) {
        faults_.push_back("Save As wrote no file");
        return;
    }
    // The written document reads back into the same document.
    const std::string written = ReadWholeFile(path.toStdString());
    RecordingInteraction quiet;
    TReactionScheme copy;
    TDocumentContext context{quiet, &libraries_};
    TDocumentReadResult read = ReadDocumentText(copy, written, context);
    if (!read.Ok) {
        faults_.push_back("the saved document does not read: " + read.Cause);
        return;
    }
    if (FormatDocument(copy, read.Numerical, quiet) != written)
        faults_.push_back("the saved document reads back as another one");
    // savedPath_ changes only after every check has passed, so a reopen always uses the last save
    // that passed them.
    savedPath_ = path;
}

void TFuzzSession::CloseAndReopen() {
    // No answers a question about unsaved changes; a window still visible after close() means it
    // refused to close.
    ui_.answers = {Interaction::Answer::No};
    documentReplaced_ = true;
    form_->close();
    if (form_->isVisible()) return; // closing was refused
    // With no save yet, or 20% of the time, a fresh window starts. Otherwise the last saved file
    // is reopened, and its reformatted document must equal the saved text, adjusted below for the
    // layer rename.
    if (savedPath_.isEmpty() || random_.Chance(20)) {
        Start(std::nullopt);
        return;
    }
    std::string written = ReadWholeFile(savedPath_.toStdString());
    // A document whose only layer is "Layer 1" names that layer after its file when opened.
    const std::string sole = R"(<ListOfLayers NumberOfLayers="1">)";
    const std::string layer1 = R"(LayerName="Layer 1")";
    if (written.find(sole) != std::string::npos && written.find(layer1) != std::string::npos) {
        const std::string stem = std::filesystem::path(savedPath_.toStdString()).stem().string();
        // Only the first LayerName="Layer 1" is replaced with the file's stem; for save3.krm it
        // becomes LayerName="save3".
        written.replace(written.find(layer1), layer1.size(), "LayerName=\"" + stem + "\"");
    }
    Start(savedPath_);
    RecordingInteraction quiet;
    if (FormatDocument(dataset_->Scheme, dataset_->Numerical, quiet) != written)
        faults_.push_back("the reopened document differs from the saved one");
}

// Answers whichever modal widget is active. inModal_ keeps a nested call from acting while this
// one is still clicking inside a dialog, and a missing form_ means there is no window to act on.
void TFuzzSession::HandleModal() {
    QWidget* w = QApplication::activeModalWidget();
    if (inModal_ || !w || !form_) return;
    inModal_ = true;
    if (auto* conditions = dynamic_cast<TTimeCourseConditionsForm*>(w)) {
        // Time course conditions are cancelled 10% of the time. Otherwise the end time is 1, 5 or
        // 20 and plot points are 10..49; if the form stays open after Calculate, it is rejected,
        // and a time course is counted only when it closed.
        if (random_.Chance(10)) {
            conditions->reject();
        } else {
            const char* ends[] = {"1", "5", "20"};
            conditions->EndTime->setText(ends[random_.Below(3)]);
            conditions->PlotPoints->setValue(10 + random_.Below(40));
            QTest::mouseClick(conditions->CalculateButton, Qt::LeftButton);
            if (conditions->isVisible())
                conditions->reject();
            else
                ++counts_["time courses"];
        }
    } else if (auto* select = dynamic_cast<TSelectReactantsDialog*>(w)) {
        QListWidget* left = select->Lists()->Left();
        // One to three picks that may repeat an item, from the left list; they are then moved
        // right and confirmed, with a rejection if the dialog stays open.
        for (int i = random_.Below(3); i >= 0 && left->count() > 0; --i)
            left->item(random_.Below(left->count()))->setSelected(true);
        Click(select->Lists()->MoveRightButton());
        Click(select->OkButton());
        if (select->isVisible()) select->reject();
    } else if (auto* message = dynamic_cast<TResultsMessageForm*>(w)) {
        QTest::mouseClick(message->OkButton, Qt::LeftButton);
    } else if (auto* scan = dynamic_cast<TScanConditionsForm*>(w)) {
        // With targets, the scan runs 90% of the time with fixed small settings, and it is counted
        // only when the form closed; a form still open is rejected.
        if (scan->Targets()->count() > 0 && random_.Chance(90)) {
            scan->Targets()->setCurrentRow(random_.Below(scan->Targets()->count()));
            scan->MinimumEdit()->setText("-10");
            scan->PointsBox()->setValue(2);
            scan->EndTimeBox()->setValue(2);
            scan->PlotPointsBox()->setValue(10);
            Click(Captioned(scan, "Scan"));
            if (!scan->isVisible()) ++counts_["scans"];
        }
        if (scan->isVisible()) scan->reject();
    } else if (auto* lab = dynamic_cast<TVirtualLabForm*>(w)) {
        if (lab->StartButton()->isEnabled() && random_.Chance(90)) {
            // Lets a run go for 50–349 ms and then aborts it if it has not ended; waiting up to 20
            // s more for the end, a lab that never ends is recorded as a fault before Ok.
            const int runMs = 50 + random_.Below(300);
            Click(lab->StartButton());
            ++counts_["Virtual Lab runs"];
            (void)QTest::qWaitFor([&] { return lab->Ended(); }, runMs);
            if (!lab->Ended()) Click(lab->AbortButton());
            if (!QTest::qWaitFor([&] { return lab->Ended(); }, 20000))
                faults_.push_back("the Virtual Lab does not end");
            Click(lab->OkButton());
        }
        if (lab->isVisible()) static_cast<QDialog*>(lab)->reject();
    } else if (!dynamic_cast<TProgressForm*>(w) && !dynamic_cast<TCalcProgressForm*>(w) &&
               !dynamic_cast<TSymbolListDialog*>(w) && w->isVisible()) {
        // Anything else is closed once it has stayed a while (scripted dialogs are answered
        // while they show).
        if (lingering_ != w) {
            // A lingering window must be seen again on a later call more than 3000 ms after it was
            // first seen; it is then recorded as a fault, closed, and forgotten, so a new window
            // starts a new wait.
            lingering_ = w;
            lingeringSince_.start();
        } else if (lingeringSince_.elapsed() > 3000) {
            faults_.push_back("an unexpected window: " + w->windowTitle().toStdString() + " (" +
                              w->metaObject()->className() + ")");
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
            lingering_ = nullptr;
        }
    }
    inModal_ = false;
}

} // namespace kr::testing_support
