// The menu bar, the toolbar and the context menus, with the enabling rule of every command.
#include "ui/shell/MainForm.h"

#include "document/UndoBuffer.h"
#include "engine/ConfigurationDataset.h"

#include <QAction>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>

#include <filesystem>

namespace kr {

namespace {

bool HasReactantFamily(const TReactionScheme& scheme) {
    for (const auto& layer : scheme.Layers)
        if (!layer->Reactants.empty()) return true;
    return false;
}

bool HasReactionFamily(const TReactionScheme& scheme) {
    for (const auto& layer : scheme.Layers)
        if (!layer->Reactions.empty()) return true;
    return false;
}

} // namespace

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

QAction* TKINORAXMainForm::Action(const QString& objectName) const {
    auto it = actions_.find(objectName);
    return it == actions_.end() ? nullptr : it->second;
}

void TKINORAXMainForm::BuildActions() {
    using F = TKINORAXMainForm;
    QMenu* file = menuBar()->addMenu(" File ");
    file->addAction(MakeAction("NewAction", "&New", QKeySequence("Ctrl+N"), &F::NewDocument));
    file->addAction(MakeAction("OpenAction", "&Open...", QKeySequence("Ctrl+O"), &F::OpenDocument));
    file->addAction(MakeAction("MergeAction", "&Merge...", {}, &F::MergeDocument));
    file->addAction(
        MakeAction("ImportAction", "&Import", QKeySequence("Ctrl+F1"), &F::NotYetConnected));
    file->addSeparator();
    file->addAction(MakeAction("SaveAction", "&Save", QKeySequence("Ctrl+S"), nullptr));
    connect(Action("SaveAction"), &QAction::triggered, this, [this] { Save(); });
    file->addAction(MakeAction("SaveAsAction", "Save &As...", {}, nullptr));
    connect(Action("SaveAsAction"), &QAction::triggered, this, [this] { SaveAs(); });
    file->addSeparator();
    file->addAction(MakeAction("ImportSBMLAction", "Import SBML...", {}, &F::NotYetConnected));
    file->addAction(MakeAction("ExportSBMLAction", "Export SBML...", {}, &F::NotYetConnected));
    file->addAction(
        MakeAction("ExportMATLABAction", "Export MATLAB/&GNU Octave...", {}, &F::NotYetConnected));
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
    edit->addAction(MakeAction("ReactionStepLibraryManagerAction",
                               "&Reaction Step Library Manager...", {}, &F::NotYetConnected));
    edit->addAction(MakeAction("AlgebraicEquationLibraryManagerAction",
                               "&Algebraic Equation Library Manager...", {}, &F::NotYetConnected));
    edit->addAction(MakeAction("EventLibraryManagerAction", "&Event Library Manager...", {},
                               &F::NotYetConnected));
    edit->addSeparator();
    edit->addAction(MakeAction("OptionsAction", "&Options...", {}, &F::NotYetConnected));

    QMenu* view = menuBar()->addMenu(" View ");
    view->addAction(MakeAction("SymbolListAction", "Symbol &List", QKeySequence("Ctrl+L"),
                               &F::NotYetConnected));
    view->addAction(MakeAction("SymbolHintAction", "Symbol &Hint", QKeySequence("Ctrl+H"),
                               &F::ToggleSymbolHint));
    view->addAction(MakeAction("GlobalKineticParametersAction", "&Global Kinetic Parameters", {},
                               &F::ToggleGlobalParameters));
    view->addAction(MakeAction("CommentsAction", "&Comments", {}, &F::ToggleComments));
    for (const char* name : {"SymbolHintAction", "GlobalKineticParametersAction", "CommentsAction"})
        Action(name)->setCheckable(true);
    view->addSeparator();
    view->addAction(MakeAction("MassBalanceEquationsAction", "&Mass Balance Equations",
                               QKeySequence("Ctrl+M"), &F::NotYetConnected));
    // Ctrl+N belongs to "&New" as well; the window shortcut goes to New.
    view->addAction(MakeAction("NumericalTimeCourseDataAction", "&Numerical Time Course Data", {},
                               &F::NotYetConnected));
    Action("NumericalTimeCourseDataAction")->setShortcut(QKeySequence("Ctrl+N"));
    Action("NumericalTimeCourseDataAction")->setShortcutContext(Qt::WidgetShortcut);
    view->addAction(MakeAction("TimeCourseGraphAllAction", "Time Course Graph (&All)",
                               QKeySequence("Ctrl+T"), &F::NotYetConnected));
    view->addAction(MakeAction("TimeCourseGraphSelectAction", "Time Course Graph (&Select)", {},
                               &F::NotYetConnected));
    view->addAction(MakeAction("PhasePlaneDiagramAction", "&Phase Plane Diagram",
                               QKeySequence("Ctrl+P"), &F::NotYetConnected));

    QMenu* simulation = menuBar()->addMenu(" Simulation");
    connect(simulation, &QMenu::aboutToShow, this, [this] { LeaveModes(); });
    simulation->addAction(MakeAction("TimeCourseCalculationAction", "&Time Course Calculation",
                                     QKeySequence("F9"), &F::NotYetConnected));
    simulation->addAction(
        MakeAction("ParameterScanningAction", "Parameter &Scanning", {}, &F::NotYetConnected));
    simulation->addAction(
        MakeAction("ParameterEstimationAction", "Parameter &Estimation", {}, &F::NotYetConnected));
    simulation->addAction(
        MakeAction("VirtualLabAction", "&Virtual Lab...", {}, &F::NotYetConnected));

    QMenu* help = menuBar()->addMenu(" Help ");
    help->addAction(MakeAction("DocumentationAction", "Documentation", QKeySequence("F1"),
                               &F::NotYetConnected));
    help->addAction(MakeAction("AboutAction", "&About WinKINO-RAX...", {}, &F::NotYetConnected));
    MakeAction("LegacyNamesImportAction", "Legacy Names Import", QKeySequence("Ctrl+F2"),
               &F::NotYetConnected);

    for (QMenu* menu : {file, edit, view, simulation, help})
        connect(menu, &QMenu::aboutToShow, this, &TKINORAXMainForm::UpdateActions);

    // Context menus of the layer tabs and of the edit area.
    tabMenu_->addAction(
        MakeAction("CreateNewLayerAction", "Create New Layer", {}, &F::CreateNewLayer));
    tabMenu_->addAction(MakeAction("RenameLayerAction", "Rename Layer", {}, nullptr));
    connect(Action("RenameLayerAction"), &QAction::triggered, this,
            [this] { RenameLayer(tabs_->currentIndex()); });
    tabMenu_->addAction(MakeAction("DeleteLayerAction", "Delete Layer", {}, nullptr));
    connect(Action("DeleteLayerAction"), &QAction::triggered, this,
            [this] { DeleteLayer(tabs_->currentIndex()); });

    editAreaMenu_ = new QMenu(this);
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
    editAreaMenu_->addAction(MakeAction("ReactionStepInformationAction",
                                        "Reaction Step Information", {}, &F::NotYetConnected));
    editAreaMenu_->addAction(MakeAction("AlgebraicRuleInformationAction",
                                        "Algebraic Equation Information", {}, &F::NotYetConnected));
    editAreaMenu_->addAction(
        MakeAction("EventInformationAction", "Event Information", {}, &F::NotYetConnected));
    editAreaMenu_->addAction(MakeAction("AddReactionStepLibraryAction", "Add Reaction Step Library",
                                        {}, &F::NotYetConnected));
    editAreaMenu_->addAction(MakeAction("AddAlgebraicEquationLibraryAction",
                                        "Add Algebraic Equation Library", {}, &F::NotYetConnected));
    editAreaMenu_->addAction(
        MakeAction("AddEventLibraryAction", "Add Event Library", {}, &F::NotYetConnected));

    QToolBar* bar = addToolBar("Tools");
    bar->setObjectName("ToolBar");
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(20, 20));
    const std::pair<const char*, QStyle::StandardPixmap> tools[] = {
        {"NewAction", QStyle::SP_FileIcon},
        {"OpenAction", QStyle::SP_DialogOpenButton},
        {"SaveAction", QStyle::SP_DialogSaveButton},
        {"UndoAction", QStyle::SP_ArrowBack},
        {"CopyAction", QStyle::SP_FileDialogDetailedView},
        {"CutAction", QStyle::SP_DialogDiscardButton},
        {"PasteAction", QStyle::SP_FileDialogContentsView},
        {"DeleteAction", QStyle::SP_TrashIcon},
        {"SymbolListAction", QStyle::SP_FileDialogListView},
        {"MassBalanceEquationsAction", QStyle::SP_FileDialogInfoView},
        {"NumericalTimeCourseDataAction", QStyle::SP_FileDialogDetailedView},
        {"TimeCourseGraphAllAction", QStyle::SP_ComputerIcon},
        {"PhasePlaneDiagramAction", QStyle::SP_DesktopIcon},
        {"TimeCourseCalculationAction", QStyle::SP_MediaPlay},
        {"RedoAction", QStyle::SP_ArrowForward}};
    for (const auto& [name, icon] : tools) {
        QAction* action = Action(name);
        if (action->icon().isNull()) action->setIcon(style()->standardIcon(icon));
        bar->addAction(action);
    }
}

void TKINORAXMainForm::UpdateActions() {
    const TReactionScheme& scheme = dataset_.Scheme;
    const bool any = scheme.SymbolCount() > 0;
    const bool reactants = HasReactantFamily(scheme), reactions = HasReactionFamily(scheme);
    const int unknowns = CountUnknownValues(scheme);
    TEditAreaFrame* area = CurrentEditArea();
    TSymbol* selected = area ? area->SelectedSymbol() : nullptr;
    const bool multi = area && !area->MultipleSelection().empty();
    const bool selection = area && area->HasSelection();
    const bool commentFocus = comments_->hasFocus();
    auto set = [this](const char* name, bool on) { Action(name)->setEnabled(on); };

    set("SaveAction", document_.HasUnsavedChanges());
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
    for (const char* name :
         {"MassBalanceEquationsAction", "NumericalTimeCourseDataAction", "TimeCourseGraphAllAction",
          "TimeCourseGraphSelectAction", "PhasePlaneDiagramAction"})
        set(name, false); // the result windows enable these once results exist
    set("AlignToGridAction", selection && (GridOptions().Visible || GridOptions().Snap));
    set("AlignHorizontalSidesAction", multi);
    set("AlignVerticalSidesAction", multi);
    set("HorizontalSpaceEquallyAction", area && area->MultipleSelection().size() >= 3);
    set("VerticalSpaceEquallyAction", area && area->MultipleSelection().size() >= 3);
    const bool plainReactant =
        !multi && selected && selected->symbolClass() == SymbolClass::Reactant;
    set("CreateShortcutAction", plainReactant);
    set("FindShortcutAction", plainReactant);
    set("FindTargetReactantAction",
        !multi && selected && selected->symbolClass() == SymbolClass::Shortcut);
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
    Action("SymbolHintAction")->setChecked(symbolHint_);
}

} // namespace kr
