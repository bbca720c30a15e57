// The main window: layout, start-up, reset to a new scheme, layer tabs and the title.
#include "ui/shell/MainForm.h"

#include "document/Document.h"
#include "document/Libraries.h"
#include "document/UndoBuffer.h"
#include "engine/ConfigurationDataset.h"
#include "platform/Folders.h"
#include "settings/Options.h"
#include "ui/editor/SymbolHint.h"
#include "ui/properties/GlobalParameterPanel.h"
#include "ui/properties/PropertySheet.h"
#include "ui/shell/Palette.h"
#include "ui/shell/PanelStyle.h"
#include "ui/shell/ShellDialogs.h"
#include "ui/shell/SymbolExplorer.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QVBoxLayout>

namespace kr {

namespace {

// The starting window title; RefreshTitle later replaces it with the document's title.
constexpr const char* Title = "WinKINO-RAX";

// A title band for the comment and explorer panels, in the shared panel style.
QLabel* PanelTitle(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(PanelTitleStyle);
    return label;
}

} // namespace

TKINORAXMainForm::TKINORAXMainForm(const Folders& folders, TOptions& options,
                                   TConfigurationDataset& dataset, TLibraries& libraries,
                                   Interaction& ui, TShellDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), folders_(folders), options_(options), dataset_(dataset),
      libraries_(libraries), ui_(ui), dialogs_(dialogs),
      document_(dataset.Scheme, dataset.Numerical, folders.temporary, ui, &libraries),
      connections_(document_), hint_(std::make_unique<TSymbolHint>()),
      random_(static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch())) {
    setObjectName("KINORAXMainForm");
    setWindowTitle(Title);
    setAcceptDrops(true);
    // These build steps do not fill the palettes; Startup does that, once the libraries have been
    // read.
    BuildLayout();
    BuildPanels();
    BuildCalculations();
    BuildActions();
    statusTimer_.setSingleShot(true);
    statusTimer_.setInterval(1000);
    // The status text clears one second after statusTimer_ is started, since the timer is
    // single-shot.
    connect(&statusTimer_, &QTimer::timeout, this, [this] { status_->clear(); });
    connect(&autosaveTimer_, &QTimer::timeout, this, &TKINORAXMainForm::Autosave);
    // The document restarts the autosave countdown through this hook; each timeout calls Autosave.
    document_.RestartAutosaveTimer = [this] { autosaveTimer_.start(); };
    // Every reset brings the numerical values back to their defaults, in the settings too.
    document_.NumericalValuesReset = [this] {
        options_.ResetNumericalValues();
        // Writes the reset settings without reporting a failure, then copies the defaults into the
        // dataset.
        FlushSettings(false);
        dataset_.Numerical = options_.Numerical;
    };
    document_.SchemeReset = [this] {
        // The tabs go before the calculations reset, so no edit area outlives the layers it shows.
        DropTabs();
        ResetCalculations();
    };
    blinkTimer_.setInterval(500);
    // Every 500 ms only the current edit area flips its blink state and repaints; other tabs stay
    // still.
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        if (TEditAreaFrame* area = CurrentEditArea()) {
            area->FlipBlink();
            area->viewport()->update();
        }
    });
}

TKINORAXMainForm::~TKINORAXMainForm() {
    // The panels may still report values while their widgets go; the window is gone then.
    disconnect(focusWatch_);
    // After this the panels' reports no longer reach a window that is being destroyed.
    disconnect(propertySheet_, nullptr, this, nullptr);
    disconnect(globalPanel_, nullptr, this, nullptr);
    EndCalculations();
    document_.DeleteTemporaryFiles();
    // The edit areas go before the layers they show.
    DropTabs();
}

void TKINORAXMainForm::BuildLayout() {
    // Left: the four palettes, each a collapsible page.
    paletteBox_ = new QToolBox;
    paletteBox_->setObjectName("Palettes");
    paletteBox_->setMinimumWidth(250);
    const char* titles[] = {" Standard Symbols ", " Reaction Step Library ",
                            " Algebraic Equation Library ", " Event Library"};
    // The wheel scrolls the standard and reaction step palettes by 30 pixels a notch.
    constexpr int PaletteWheelStep = 30;
    for (const char* title : titles) {
        auto* palette = new TPalette;
        // palettes_ counts the palettes already built, so only the first two (standard and
        // reaction step) get the wheel step.
        if (palettes_.size() < 2) palette->SetWheelStep(PaletteWheelStep);
        // Object names are the trimmed titles, for example "Standard Symbols".
        palette->setObjectName(QString(title).trimmed());
        connect(palette, &TPalette::EntryChosen, this, &TKINORAXMainForm::PlacePaletteEntry);
        paletteBox_->addItem(palette, title);
        palettes_.push_back(palette);
    }
    paletteBox_->setStyleSheet("QToolBox::tab { background: #DDE4EE; border: 1px solid #B8C2D0;"
                               " border-radius: 2px; font-weight: bold; color: #1F3A5F; }"
                               "QToolBox::tab:selected { background: #C5D3E8; }");

    // Centre: the layer tabs over the comments.
    tabs_ = new QTabWidget;
    tabs_->setObjectName("LayerTabs");
    tabs_->setMovable(true);
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The wheel does not switch layers.
    tabs_->tabBar()->installEventFilter(this);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) {
        // Switching tabs makes every other tab that holds a selection leave its editor modes.
        for (int i = 0; i < tabs_->count(); ++i)
            if (i != tabs_->currentIndex())
                if (TEditAreaFrame* area = EditAreaAt(i); area && area->HasSelection())
                    area->LeaveModes();
        UpdateActions();
    });
    connect(tabs_->tabBar(), &QTabBar::tabMoved, this, [this](int from, int to) {
        // Keep the scheme's layer order in step with the tabs.
        document_.MoveLayer(static_cast<size_t>(from), static_cast<size_t>(to));
        UpdateActions();
    });
    tabMenu_ = new QMenu(this);
    connect(tabs_->tabBar(), &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        const int index = tabs_->tabBar()->tabAt(at);
        // A right-click outside every tab does nothing; otherwise that tab becomes current first,
        // so the menu acts on it.
        if (index < 0) return;
        tabs_->setCurrentIndex(index);
        tabMenu_->popup(tabs_->tabBar()->mapToGlobal(at));
    });
    comments_ = new QTextEdit;
    comments_->setObjectName("Comments");
    connect(comments_, &QTextEdit::textChanged, this, [this] {
        // Any text change marks the comments as edited; SyncFromDocument blocks the signals while
        // loading text, so loading does not count.
        document_.Edits.Comments = true;
        UpdateActions();
    });
    auto* commentPanel = new QWidget;
    auto* commentLayout = new QVBoxLayout(commentPanel);
    commentLayout->setContentsMargins(0, 0, 0, 0);
    commentLayout->setSpacing(0);
    commentLayout->addWidget(PanelTitle(" Comments"));
    commentLayout->addWidget(comments_);
    centreSplitter_ = new QSplitter(Qt::Vertical);
    centreSplitter_->addWidget(tabs_);
    centreSplitter_->addWidget(commentPanel);
    // The layer tabs take four parts of extra height for each part the comments take.
    centreSplitter_->setStretchFactor(0, 4);

    // Right: the property sheet, the global parameters and the explorer.
    auto* right = new QSplitter(Qt::Vertical);
    right->setObjectName("InformationArea");
    // The property sheet and the global parameter panel bring their own title bands.
    propertyContainer_ = new QWidget;
    propertyContainer_->setObjectName("PropertySheetContainer");
    propertyContainer_->setLayout(new QVBoxLayout);
    propertyContainer_->layout()->setContentsMargins(0, 0, 0, 0);
    globalContainer_ = new QWidget;
    globalContainer_->setObjectName("GlobalParameterContainer");
    auto* globalLayout = new QVBoxLayout(globalContainer_);
    globalLayout->setContentsMargins(0, 0, 0, 0);
    globalLayout->setSpacing(0);
    auto* explorerPanel = new QWidget;
    auto* explorerLayout = new QVBoxLayout(explorerPanel);
    explorerLayout->setContentsMargins(0, 0, 0, 0);
    explorerLayout->setSpacing(0);
    explorerLayout->addWidget(PanelTitle(" Symbol Explorer"));
    explorer_ = new TSymbolExplorer;
    connect(explorer_, &TSymbolExplorer::SymbolChosen, this, &TKINORAXMainForm::SelectInExplorer);
    explorerLayout->addWidget(explorer_);
    right->addWidget(propertyContainer_);
    right->addWidget(globalContainer_);
    right->addWidget(explorerPanel);
    right->setMinimumWidth(240);

    auto* main = new QSplitter(Qt::Horizontal);
    main->addWidget(paletteBox_);
    main->addWidget(centreSplitter_);
    main->addWidget(right);
    main->setStretchFactor(1, 1);
    // The starting widths are 250, 880 and 260 pixels; the centre takes any extra width because of
    // its stretch of 1.
    main->setSizes({250, 880, 260});
    setCentralWidget(main);

    status_ = new QLabel;
    status_->setObjectName("StatusText");
    statusBar()->addWidget(status_, 1);
}

void TKINORAXMainForm::BuildPalettes() {
    std::vector<pugi::xml_node> standard;
    for (const std::string& type : libraries_.StandardPaletteTypes())
        standard.push_back(libraries_.StandardTemplate(type));
    // Palette 0 holds the standard templates; palettes 1 to 3 hold library definitions, in the
    // same order as the titles.
    palettes_[0]->SetEntries(standard, libraries_);
    const EquationKind kinds[] = {EquationKind::ReactionStep, EquationKind::AlgebraicEquation,
                                  EquationKind::Event};
    for (int i = 0; i < 3; ++i)
        palettes_[static_cast<size_t>(i + 1)]->SetEntries(libraries_.Definitions(kinds[i]),
                                                          libraries_);
    // With no "Shortcut" entry, or when MakeTemplate throws, the shortcut template stays empty.
    shortcutTemplate_.reset();
    if (pugi::xml_node entry = libraries_.StandardTemplate("Shortcut")) {
        try {
            shortcutTemplate_ = libraries_.MakeTemplate(entry);
        } catch (const std::exception&) {
        }
    }
}

void TKINORAXMainForm::Startup(const std::optional<QString>& commandLineDocument) {
    std::error_code ec;
    // An empty path, a path that is not a directory, or an error from the check shows the message
    // and closes the window without starting up.
    if (folders_.temporary.empty() || !std::filesystem::is_directory(folders_.temporary, ec)) {
        ui_.error("\r\nThe temporary folder is not found.\t\r\nApplication will terminate.\t");
        close();
        return;
    }
    RestoreWindowPlacement();
    tabs_->tabBar()->setMinimumWidth(0);
    ApplyEditAreaOptions();
    BuildPalettes();
    // Tabs are dropped before the document starts up, so no edit area refers to a layer that
    // StartUp replaces.
    DropTabs();
    std::optional<std::filesystem::path> argument;
    if (commandLineDocument) argument = commandLineDocument->toStdString();
    document_.StartUp(argument);
    SyncFromDocument();
    // What the start-up settled (compiler, library paths, defaults) is on disk at once.
    FlushSettings(false);
}

void TKINORAXMainForm::DropTabs() {
    // The sheet lets go of its symbol before the layers go.
    propertySheet_->ShowSymbol(nullptr);
    hint_->HideHint();
    // Any connection still in progress is cancelled before its layer can go.
    connections_.Cancel();
    EndShortcutHighlight();
    // Updates stay off while the tabs go one by one; removeTab does not delete a page, so each
    // page is deleted here.
    tabs_->setUpdatesEnabled(false);
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        delete page;
    }
    tabs_->setUpdatesEnabled(true);
}

void TKINORAXMainForm::SyncFromDocument() {
    TReactionScheme& scheme = dataset_.Scheme;
    // A scheme with no layers gets one, so there is always at least one tab.
    if (scheme.Layers.empty()) document_.CreateLayer();
    RebuildTabs();
    QStringList lines;
    for (const std::string& line : scheme.Comments)
        lines << QString::fromStdString(line);
    // Loading the text with signals blocked keeps textChanged from marking the comments edited;
    // the flag is then cleared explicitly.
    comments_->blockSignals(true);
    comments_->setPlainText(lines.join("\n"));
    comments_->blockSignals(false);
    document_.Edits.Comments = false;
    // Widget 1 of the centre splitter is the comment panel.
    centreSplitter_->widget(1)->setVisible(scheme.Flags.CommentsChecked);
    globalContainer_->setVisible(scheme.Flags.GlobalParametersChecked);
    Action("CommentsAction")->setChecked(scheme.Flags.CommentsChecked);
    Action("GlobalKineticParametersAction")->setChecked(scheme.Flags.GlobalParametersChecked);
    symbolHint_ = true;
    scheme.RecomputeUsedGlobals();
    explorer_->Rebuild(scheme);
    RefreshPanels();
    RefreshTitle();
    UpdateActions();
}

TEditAreaFrame* TKINORAXMainForm::AddTab(TLayer& layer) {
    auto* area = new TEditAreaFrame(layer, *this, *hint_);
    area->SetGridOptions(GridOptions());
    tabs_->addTab(area, QString::fromStdString(layer.Name));
    return area;
}

void TKINORAXMainForm::AddNewLayer() {
    tabs_->setCurrentWidget(AddTab(document_.CreateLayer()));
}

void TKINORAXMainForm::RebuildTabs() {
    // The current index is restored, clamped to the new count; for example, tab 3 with only two
    // layers left becomes tab 1.
    const int current = std::max(0, tabs_->currentIndex());
    DropTabs();
    tabs_->setUpdatesEnabled(false);
    // Tabs are added in the order of the scheme's layers, which keeps tab index equal to layer
    // index.
    for (const auto& layer : dataset_.Scheme.Layers)
        AddTab(*layer);
    tabs_->setCurrentIndex(std::min(current, tabs_->count() - 1));
    tabs_->setUpdatesEnabled(true);
}

TGridOptions TKINORAXMainForm::GridOptions() const {
    return {options_.GridVisible, options_.GridSnap, options_.GridSpacing};
}

TEditAreaFrame* TKINORAXMainForm::CurrentEditArea() const {
    // The result is null when there is no current page or the page is not an edit area.
    return qobject_cast<TEditAreaFrame*>(tabs_->currentWidget());
}

TEditAreaFrame* TKINORAXMainForm::EditAreaAt(int index) const {
    return qobject_cast<TEditAreaFrame*>(tabs_->widget(index));
}

int TKINORAXMainForm::LayerCount() const {
    return tabs_->count();
}

QString TKINORAXMainForm::LayerCaption(int index) const {
    return tabs_->tabText(index);
}

TPalette* TKINORAXMainForm::Palette(int index) const {
    // at() throws std::out_of_range for an index outside the built palettes.
    return palettes_.at(static_cast<size_t>(index));
}

TReactionScheme& TKINORAXMainForm::Scheme() {
    return dataset_.Scheme;
}

std::filesystem::path TKINORAXMainForm::ClipboardPath() const {
    return document_.ClipboardPath();
}

void TKINORAXMainForm::RefreshTitle() {
    // The document composes the title text.
    setWindowTitle(QString::fromStdString(document_.RefreshTitle()));
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->setTabText(i, QString::fromStdString(EditAreaAt(i)->Layer().Name));
}

void TKINORAXMainForm::ShowStatus(const QString& text) {
    status_->setText(text);
}

QString TKINORAXMainForm::StatusText() const {
    return status_->text();
}

} // namespace kr
