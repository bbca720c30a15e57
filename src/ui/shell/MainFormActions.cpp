// The menu bar, the toolbar and the context menus, with the enabling rule of every command.
#include "ui/shell/MainForm.h"

#include "document/UndoBuffer.h"
#include "engine/ConfigurationDataset.h"

#include <QAction>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QWindow>

#include <filesystem>

namespace kr {

namespace {

// The three libraries in menu order.
constexpr EquationKind LibraryKinds[] = {EquationKind::ReactionStep,
                                         EquationKind::AlgebraicEquation, EquationKind::Event};

// Returns true as soon as any layer holds at least one reactant, and false for a scheme with no
// layers or with layers that hold only reactions. UpdateActions uses it to enable SBML export and,
// together with HasReactionFamily, MATLAB export and the simulation commands.
bool HasReactantFamily(const TReactionScheme& scheme) {
    for (const auto& layer : scheme.Layers)
        if (!layer->Reactants.empty()) return true;
    return false;
}

// Returns true as soon as any layer holds at least one reaction. The MATLAB export and every
// Simulation command need both this and HasReactantFamily, so a scheme of reactants alone leaves
// them disabled.
bool HasReactionFamily(const TReactionScheme& scheme) {
    for (const auto& layer : scheme.Layers)
        if (!layer->Reactions.empty()) return true;
    return false;
}

// Two overlapping sheets: "Copy".
QIcon CopyIcon() {
    // The pixmap is 20 by 20, the same as the icon size BuildActions gives the toolbar. The
    // transparent fill lets only the drawn sheets show on the button.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x33, 0x44, 0x66), 1.2));
    painter.setBrush(QColor(0xF4, 0xF6, 0xFA));
    painter.drawRect(QRectF(2.5, 2.5, 10, 12));
    painter.setBrush(Qt::white);
    // The front sheet lies 5 right and 3 down from the back one. It is drawn second with a white
    // brush, so it covers the overlap and the back sheet shows only at its top and left.
    painter.drawRect(QRectF(7.5, 5.5, 10, 12));
    // The three text lines at y 9, 12 and 15 fall inside the front sheet, which spans y 5.5 to
    // 17.5.
    for (int y : {9, 12, 15})
        painter.drawLine(QPointF(9.5, y), QPointF(15.5, y));
    return QIcon(pixmap);
}

// Scissors: "Cut".
QIcon CutIcon() {
    // Two blades cross from the top corners toward the bottom, and two rings of radius 3 centred
    // at y 15.5 form the handles. The pen is wider than the copy icon's, at 1.6 against 1.2.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x33, 0x44, 0x66), 1.6));
    painter.drawLine(QPointF(5, 2), QPointF(13.5, 13));
    painter.drawLine(QPointF(15, 2), QPointF(6.5, 13));
    // With no brush the rings stay outlines, so the blade ends show through them.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(5.5, 15.5), 3, 3);
    painter.drawEllipse(QPointF(14.5, 15.5), 3, 3);
    return QIcon(pixmap);
}

} // namespace

// Creates a command that the form owns and files it under its object name so Action() can find it.
// It is added to the window itself, so its shortcut works even when it sits on no visible menu. An
// empty key leaves the action with no shortcut. A null slot connects nothing, and the caller
// connects its own handler. Reusing a name overwrites the map entry, and the earlier action then
// cannot be reached through Action().
QAction* TKINORAXMainForm::MakeAction(const QString& name, const QString& caption,
                                      const QKeySequence& key, void (TKINORAXMainForm::*slot)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    if (slot) connect(action, &QAction::triggered, this, slot);
    actions_[name] = action;
    addAction(action);
    return action;
}

// Returns nullptr for a name that MakeAction never registered. Every caller in this file
// dereferences the result directly, so each action must be made before it is looked up.
QAction* TKINORAXMainForm::Action(const QString& objectName) const {
    auto it = actions_.find(objectName);
    return it == actions_.end() ? nullptr : it->second;
}

// Builds the five menus, the layer-tab and edit-area context menus and the toolbar, all from
// actions made through MakeAction. It must run before UpdateActions, which looks up and
// dereferences actions made here by name.
void TKINORAXMainForm::BuildActions() {
    using F = TKINORAXMainForm;
    QMenu* file = menuBar()->addMenu(" File ");
    file->addAction(MakeAction("NewAction", "&New", QKeySequence("Ctrl+N"), &F::NewDocument));
    file->addAction(MakeAction("OpenAction", "&Open...", QKeySequence("Ctrl+O"), &F::OpenDocument));
    file->addAction(MakeAction("MergeAction", "&Merge...", {}, &F::MergeDocument));
    file->addAction(
        MakeAction("ImportAction", "&Import", QKeySequence("Ctrl+F1"), &F::ImportVersion1));
    file->addSeparator();
    file->addAction(MakeAction("SaveAction", "&Save", QKeySequence("Ctrl+S"), nullptr));
    // SaveAction was made with a null slot, so this lambda is its only handler. SaveAs is wired
    // the same way two lines below.
    connect(Action("SaveAction"), &QAction::triggered, this, [this] { Save(); });
    file->addAction(MakeAction("SaveAsAction", "Save &As...", {}, nullptr));
    connect(Action("SaveAsAction"), &QAction::triggered, this, [this] { SaveAs(); });
    file->addSeparator();
    file->addAction(MakeAction("ImportSBMLAction", "Import SBML...", {}, &F::ImportSBML));
    file->addAction(
        MakeAction("OpenPetabProblemAction", "Open PEtab Problem...", {}, &F::OpenPetabProblem));
    file->addAction(MakeAction("ExportSBMLAction", "Export SBML...", {}, &F::ExportSBML));
    file->addAction(
        MakeAction("ExportMATLABAction", "Export MATLAB/&GNU Octave...", {}, &F::ExportOctave));
    file->addSeparator();
    file->addAction(MakeAction("ExitAction", "E&xit", {}, &F::ExitCommand));

    QMenu* edit = menuBar()->addMenu(" Edit ");
    edit->addAction(MakeAction("UndoAction", "&Undo", QKeySequence("Ctrl+Z"), &F::Undo));
    edit->addAction(MakeAction("RedoAction", "Red&o", QKeySequence("Ctrl+Y"), &F::Redo));
    edit->addSeparator();
    edit->addAction(MakeAction("CutAction", "Cu&t", QKeySequence("Ctrl+X"), &F::EditCut));
    edit->addAction(MakeAction("CopyAction", "&Copy", QKeySequence("Ctrl+C"), &F::EditCopy));
    edit->addAction(MakeAction("PasteAction", "&Paste", QKeySequence("Ctrl+V"), &F::EditPaste));
    edit->addAction(
        MakeAction("DeleteAction", "&Delete", QKeySequence("Ctrl+Del"), &F::EditDelete));
    edit->addAction(
        MakeAction("SelectAllAction", "&Select All", QKeySequence("Ctrl+A"), &F::EditSelectAll));
    Action("CutAction")->setStatusTip("Cut the selection and put it on the buffer");
    Action("CopyAction")->setStatusTip("Copy the selection and put it on the buffer");
    Action("PasteAction")->setStatusTip("Insert the buffer contents");
    Action("DeleteAction")->setStatusTip("Delete the selection");
    edit->addSeparator();
    // The order must match LibraryKinds, because the same index picks both the caption and the
    // kind. For example, i = 1 gives the Algebraic Equation manager and
    // EquationKind::AlgebraicEquation.
    const std::pair<const char*, const char*> managers[] = {
        {"ReactionStepLibraryManagerAction", "&Reaction Step Library Manager..."},
        {"AlgebraicEquationLibraryManagerAction", "&Algebraic Equation Library Manager..."},
        {"EventLibraryManagerAction", "&Event Library Manager..."}};
    // The bound 3 is the length of both managers and LibraryKinds.
    for (int i = 0; i < 3; ++i) {
        QAction* action = MakeAction(managers[i].first, managers[i].second, {}, nullptr);
        connect(action, &QAction::triggered, this,
                [this, i] { ShowLibraryManager(LibraryKinds[i]); });
        edit->addAction(action);
    }
    edit->addSeparator();
    edit->addAction(MakeAction("OptionsAction", "&Options...", {}, &F::ShowOptions));

    QMenu* view = menuBar()->addMenu(" View ");
    view->addAction(
        MakeAction("SymbolListAction", "Symbol &List", QKeySequence("Ctrl+L"), &F::ShowSymbolList));
    view->addAction(MakeAction("SymbolHintAction", "Symbol &Hint", QKeySequence("Ctrl+H"),
                               &F::ToggleSymbolHint));
    view->addAction(MakeAction("GlobalKineticParametersAction", "&Global Kinetic Parameters", {},
                               &F::ToggleGlobalParameters));
    view->addAction(MakeAction("CommentsAction", "&Comments", {}, &F::ToggleComments));
    // These three toggles become checkable. ToggleGlobalParameters and ToggleComments read the
    // check state Qt has already flipped. ToggleSymbolHint keeps its own flag, which UpdateActions
    // writes back to the check mark.
    for (const char* name : {"SymbolHintAction", "GlobalKineticParametersAction", "CommentsAction"})
        Action(name)->setCheckable(true);
    view->addSeparator();
    // The order must match ShowResult's switch: 0 mass balance, 1 numerical data, 2 graph of all
    // (ShowGraph(true)), 3 graph of a selection, and anything else the phase plane. The array has
    // five entries, so ResultCommandCount may not exceed five.
    const std::pair<const char*, const char*> results[] = {
        {"MassBalanceEquationsAction", "&Mass Balance Equations"},
        {"NumericalTimeCourseDataAction", "&Numerical Time Course Data"},
        {"TimeCourseGraphAllAction", "Time Course Graph (&All)"},
        {"TimeCourseGraphSelectAction", "Time Course Graph (&Select)"},
        {"PhasePlaneDiagramAction", "&Phase Plane Diagram"}};
    for (int i = 0; i < ResultCommandCount; ++i) {
        QAction* action = MakeAction(results[i].first, results[i].second, {}, nullptr);
        connect(action, &QAction::triggered, this, [this, i] { ShowResult(i); });
        view->addAction(action);
    }
    // These actions were made with an empty key, so MakeAction set no context for them. Their
    // shortcuts keep the window context that QAction uses by default.
    Action("MassBalanceEquationsAction")->setShortcut(QKeySequence("Ctrl+M"));
    Action("TimeCourseGraphAllAction")->setShortcut(QKeySequence("Ctrl+T"));
    Action("PhasePlaneDiagramAction")->setShortcut(QKeySequence("Ctrl+P"));
    // Ctrl+N is "&New"'s: the data table does not show a key that would replace the scheme.
    Action("NumericalTimeCourseDataAction")->setShortcutContext(Qt::WidgetShortcut);

    QMenu* simulation = menuBar()->addMenu(" Simulation");
    // This connection is made before the UpdateActions hook added for every menu below. Qt calls
    // slots in connection order, so modes are left, the shortcut highlight ends and the hint hides
    // before the enabling is recomputed.
    connect(simulation, &QMenu::aboutToShow, this, [this] { LeaveModes(); });
    simulation->addAction(MakeAction("TimeCourseCalculationAction", "&Time Course Calculation",
                                     QKeySequence("F9"), &F::RunTimeCourse));
    simulation->addAction(
        MakeAction("ParameterScanningAction", "Parameter &Scanning", {}, &F::RunScan));
    simulation->addAction(
        MakeAction("ParameterEstimationAction", "Parameter &Estimation", {}, &F::RunEstimation));
    simulation->addAction(
        MakeAction("VirtualLabAction", "&Virtual Lab...", {}, &F::OpenVirtualLab));

    QMenu* help = menuBar()->addMenu(" Help ");
    help->addAction(MakeAction("DocumentationAction", "Documentation", QKeySequence("F1"),
                               &F::ShowDocumentation));
    help->addAction(MakeAction("AboutAction", "&About WinKINO-RAX...", {}, &F::ShowAbout));
    // This action is put on no menu. MakeAction already added it to the window, so Ctrl+F2 is the
    // only way to trigger it.
    MakeAction("LegacyNamesImportAction", "Legacy Names Import", QKeySequence("Ctrl+F2"),
               &F::ImportLegacyNames);

    // Each menu recomputes its enabled states as it opens, so what it offers matches the scheme,
    // selection and focus at that moment.
    for (QMenu* menu : {file, edit, view, simulation, help})
        connect(menu, &QMenu::aboutToShow, this, &TKINORAXMainForm::UpdateActions);

    // Context menus of the layer tabs and of the edit area.
    tabMenu_->addAction(
        MakeAction("CreateNewLayerAction", "Create New Layer", {}, &F::CreateNewLayer));
    // Rename and delete act on whatever tab is current when the action fires, as read by the
    // lambdas below.
    tabMenu_->addAction(MakeAction("RenameLayerAction", "Rename Layer", {}, nullptr));
    connect(Action("RenameLayerAction"), &QAction::triggered, this,
            [this] { RenameLayer(tabs_->currentIndex()); });
    tabMenu_->addAction(MakeAction("DeleteLayerAction", "Delete Layer", {}, nullptr));
    connect(Action("DeleteLayerAction"), &QAction::triggered, this,
            [this] { DeleteLayer(tabs_->currentIndex()); });

    // The edit-area menu is a child of the form, and ShowContextMenu pops it up after calling
    // UpdateActions.
    editAreaMenu_ = new QMenu(this);
    // Keys go to the layer again once the menu is gone: the window is asked to be the
    // focus window anew, since not every platform hands the focus back from a closed menu
    // (Qt's offscreen platform keeps it on the menu, and Ctrl+X after it went nowhere).
    connect(editAreaMenu_, &QMenu::aboutToHide, this, [this] {
        if (TEditAreaFrame* area = CurrentEditArea()) area->setFocus(Qt::PopupFocusReason);
        if (QWindow* window = windowHandle()) window->requestActivate();
    });
    // Helper for the layout commands. Each command runs only when an edit area exists and
    // CommandGuard agrees, and it refreshes the enabling afterwards whether or not it ran. The
    // std::function is copied into the lambda, so the temporary lambdas passed below stay valid.
    auto areaAction = [this](const QString& name, const QString& caption,
                             std::function<void(TEditAreaFrame&)> run) {
        QAction* action = MakeAction(name, caption, {}, nullptr);
        connect(action, &QAction::triggered, this, [this, run] {
            if (TEditAreaFrame* area = CurrentEditArea(); area && CommandGuard()) run(*area);
            UpdateActions();
        });
        editAreaMenu_->addAction(action);
        return action;
    };
    // The context menu reuses the Edit menu's own actions, so both share one shortcut and one
    // enabled state.
    editAreaMenu_->addAction(Action("CutAction"));
    editAreaMenu_->addAction(Action("CopyAction"));
    editAreaMenu_->addAction(Action("PasteAction"));
    editAreaMenu_->addAction(Action("DeleteAction"));
    editAreaMenu_->addSeparator();
    areaAction("AlignToGridAction", "Align to Grid", [](TEditAreaFrame& a) { a.AlignToGrid(); });
    areaAction("AlignHorizontalSidesAction", "Align Horizontal Sides",
               [](TEditAreaFrame& a) { a.AlignSides(true); });
    areaAction("AlignVerticalSidesAction", "Align Vertical Sides",
               [](TEditAreaFrame& a) { a.AlignSides(false); });
    areaAction("HorizontalSpaceEquallyAction", "Horizontal Space Equally",
               [](TEditAreaFrame& a) { a.SpaceEqually(true); });
    areaAction("VerticalSpaceEquallyAction", "Vertical Space Equally",
               [](TEditAreaFrame& a) { a.SpaceEqually(false); });
    editAreaMenu_->addSeparator();
    editAreaMenu_->addAction(
        MakeAction("CreateShortcutAction", "Create Shortcut", {}, &F::CreateShortcutOfSelection));
    editAreaMenu_->addAction(
        MakeAction("FindTargetReactantAction", "Find Target Reactant", {}, &F::FindTargetReactant));
    editAreaMenu_->addAction(
        MakeAction("FindShortcutAction", "Find Shortcut", {}, &F::FindShortcut));
    editAreaMenu_->addSeparator();
    // All three information actions call the same slot. The equation kinds tested in UpdateActions
    // do not overlap, so at most one of them is enabled for a given selection.
    editAreaMenu_->addAction(MakeAction("ReactionStepInformationAction",
                                        "Reaction Step Information", {},
                                        &F::ShowEquationInformation));
    editAreaMenu_->addAction(MakeAction("AlgebraicRuleInformationAction",
                                        "Algebraic Equation Information", {},
                                        &F::ShowEquationInformation));
    editAreaMenu_->addAction(
        MakeAction("EventInformationAction", "Event Information", {}, &F::ShowEquationInformation));
    // The order must match LibraryKinds, as for the managers: index 2 adds the selection to the
    // Event library.
    const std::pair<const char*, const char*> additions[] = {
        {"AddReactionStepLibraryAction", "Add Reaction Step Library"},
        {"AddAlgebraicEquationLibraryAction", "Add Algebraic Equation Library"},
        {"AddEventLibraryAction", "Add Event Library"}};
    for (int i = 0; i < 3; ++i) {
        QAction* action = MakeAction(additions[i].first, additions[i].second, {}, nullptr);
        connect(action, &QAction::triggered, this,
                [this, i] { AddSelectionToLibrary(LibraryKinds[i]); });
        editAreaMenu_->addAction(action);
    }

    // The toolbar shows icons only, at the 20-pixel size the drawn icons use. Its buttons follow
    // the tools array order, which puts Redo last.
    QToolBar* bar = addToolBar("Tools");
    bar->setObjectName("ToolBar");
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(20, 20));
    const std::pair<const char*, QStyle::StandardPixmap> tools[] = {
        {"NewAction", QStyle::SP_FileIcon},
        {"OpenAction", QStyle::SP_DialogOpenButton},
        {"SaveAction", QStyle::SP_DialogSaveButton},
        {"UndoAction", QStyle::SP_ArrowBack},
        {"CopyAction", QStyle::SP_CustomBase},
        {"CutAction", QStyle::SP_CustomBase},
        {"PasteAction", QStyle::SP_FileDialogContentsView},
        {"DeleteAction", QStyle::SP_TrashIcon},
        {"SymbolListAction", QStyle::SP_FileDialogListView},
        {"MassBalanceEquationsAction", QStyle::SP_FileDialogInfoView},
        {"NumericalTimeCourseDataAction", QStyle::SP_FileDialogDetailedView},
        {"TimeCourseGraphAllAction", QStyle::SP_ComputerIcon},
        {"PhasePlaneDiagramAction", QStyle::SP_DesktopIcon},
        {"TimeCourseCalculationAction", QStyle::SP_MediaPlay},
        {"RedoAction", QStyle::SP_ArrowForward}};
    // The style has no pictures of copying and cutting; drawn ones say what they do.
    Action("CopyAction")->setIcon(CopyIcon());
    Action("CutAction")->setIcon(CutIcon());
    // An action that already has an icon keeps it, so the drawn copy and cut pictures set just
    // above win over the SP_CustomBase entries. Every other action gets the style's standard icon.
    // All fifteen names are made earlier in this method, so Action() never returns null here.
    for (const auto& [name, icon] : tools) {
        QAction* action = Action(name);
        if (action->icon().isNull()) action->setIcon(style()->standardIcon(icon));
        bar->addAction(action);
    }
}

// Recomputes the enabled state of every command from the scheme, the document, the current edit
// area's selection and the focus. It runs when any menu opens, before the context menu appears,
// and after most commands.
void TKINORAXMainForm::UpdateActions() {
    NoteUnsavedEdits();
    const TReactionScheme& scheme = dataset_.Scheme;
    // Any symbol at all is enough for Save As and the symbol list.
    const bool any = scheme.SymbolCount() > 0;
    const bool reactants = HasReactantFamily(scheme), reactions = HasReactionFamily(scheme);
    // The unknown-value count splits the calculations. At zero, time course, scanning and the
    // Virtual Lab are enabled. At one or more, only estimation is enabled. For example, a scheme
    // with reactants, reactions and 2 unknown values enables estimation alone, so the two groups
    // are never enabled together.
    const int unknowns = CountUnknownValues(scheme);
    TEditAreaFrame* area = CurrentEditArea();
    TSymbol* selected = area ? area->SelectedSymbol() : nullptr;
    // multi is true for any non-empty multiple selection, which is all the two align-sides
    // commands need. Spacing equally needs at least three selected symbols.
    const bool multi = area && !area->MultipleSelection().empty();
    const bool selection = area && area->HasSelection();
    // Focus in the comments box enables cut, copy and paste even with nothing selected, matching
    // EditCut, EditCopy and EditPaste, which serve the comments first. Delete ignores this focus,
    // as EditDelete does.
    const bool commentFocus = comments_->hasFocus();
    auto set = [this](const char* name, bool on) { Action(name)->setEnabled(on); };

    set("SaveAction", document_.HasUnsavedChanges() || PanelEditOpen());
    set("SaveAsAction", any);
    set("ExportSBMLAction", reactants);
    set("ExportMATLABAction", reactants && reactions);
    set("UndoAction", document_.CanUndo());
    set("RedoAction", document_.CanRedo());
    set("CutAction", commentFocus || selection);
    set("CopyAction", commentFocus || selection);
    set("DeleteAction", selection);
    set("PasteAction", commentFocus || document_.ClipboardAvailable());
    set("SymbolListAction", any);
    set("TimeCourseCalculationAction", reactants && reactions && unknowns == 0);
    set("ParameterScanningAction", reactants && reactions && unknowns == 0);
    set("VirtualLabAction", reactants && reactions && unknowns == 0);
    set("ParameterEstimationAction", reactants && reactions && unknowns > 0);
    // CheckResultsValid may discard results, close their windows and clear resultsShown_. It must
    // therefore run before the five result commands below read that flag.
    CheckResultsValid();
    for (const char* name :
         {"MassBalanceEquationsAction", "NumericalTimeCourseDataAction", "TimeCourseGraphAllAction",
          "TimeCourseGraphSelectAction", "PhasePlaneDiagramAction"})
        set(name, resultsShown_);
    set("AlignToGridAction", selection && (GridOptions().Visible || GridOptions().Snap));
    set("AlignHorizontalSidesAction", multi);
    set("AlignVerticalSidesAction", multi);
    set("HorizontalSpaceEquallyAction", area && area->MultipleSelection().size() >= 3);
    set("VerticalSpaceEquallyAction", area && area->MultipleSelection().size() >= 3);
    // A plain reactant means a single selected symbol of class Reactant. Creating and finding
    // shortcuts need it, while finding the target reactant needs a single selected Shortcut
    // instead.
    const bool plainReactant =
        !multi && selected && selected->symbolClass() == SymbolClass::Reactant;
    set("CreateShortcutAction", plainReactant);
    set("FindShortcutAction", plainReactant);
    set("FindTargetReactantAction",
        !multi && selected && selected->symbolClass() == SymbolClass::Shortcut);
    // The cast happens only when the symbol's class is MathematicalEquation. Otherwise equation is
    // null and every information and add-to-library command is disabled.
    const auto* equation = selected && selected->symbolClass() == SymbolClass::MathematicalEquation
                               ? static_cast<const TMathematicalEquation*>(selected)
                               : nullptr;
    set("ReactionStepInformationAction",
        equation && ((equation->Kind == EquationKind::StandardReactionStep &&
                      equation->SymbolType != "Signal Connector") ||
                     equation->Kind == EquationKind::ReactionStep));
    set("AlgebraicRuleInformationAction",
        equation && equation->Kind == EquationKind::AlgebraicEquation);
    set("EventInformationAction", equation && equation->Kind == EquationKind::Event);
    set("AddReactionStepLibraryAction", equation && equation->Kind == EquationKind::ReactionStep);
    set("AddAlgebraicEquationLibraryAction",
        equation && equation->Kind == EquationKind::AlgebraicEquation);
    set("AddEventLibraryAction", equation && equation->Kind == EquationKind::Event);
    // The check mark is written back from symbolHint_, keeping it in step with the flag
    // ToggleSymbolHint flips.
    Action("SymbolHintAction")->setChecked(symbolHint_);
}

} // namespace kr
