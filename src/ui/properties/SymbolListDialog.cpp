/*
 * Lists the scheme's reactants and reactions in a tabbed dialog, one grid per symbol type, where
 * names, local parameters, reactant types and compartments are edited in bulk. Build fills the
 * tabs, and each tab's Symbols holds the symbol of every grid row in row order. Cell edits only
 * change grid text and the modified flag. accept then commits any open editors, checks all cells
 * and names, and writes everything back through ApplyRows. An event filter on each grid, its
 * viewport and the cell editors adds row-moving keys, a per-tab clipboard and a fill-handle drag.
 * SaveAs writes the grids to a workbook, one sheet per tab.
 */
#include "ui/properties/SymbolListDialog.h"

#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "results/Workbook.h"
#include "results/WorkbookStyles.h"
#include "ui/properties/PropertyCellDelegate.h"
#include "ui/properties/PropertyRows.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

namespace kr {

namespace {

constexpr const char* kSignalGenerator = "Signal Generator";

bool IsOneOf(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text == w) return true;
    return false;
}

// A number other than the missing-value marker.
std::optional<double> NumberOf(const std::string& text) {
    std::optional<double> value = ParseNumber(text);
    if (value && *value == MissingValue) return std::nullopt;
    return value;
}

// Gives false when the symbol has no parameter of that name, so unknown names never allow minus.
bool AllowsMinus(const TSymbol& symbol, const std::string& name) {
    const TKineticVariable* p = symbol.parameter(name);
    return p && p->AllowMinusQuantity;
}

// The block spanned by the selection (one range, however the selection was made up).
std::optional<QTableWidgetSelectionRange> SelectedBlock(const QTableWidget& grid) {
    QList<QTableWidgetSelectionRange> ranges = grid.selectedRanges();
    if (ranges.isEmpty()) return std::nullopt;
    // Starts from the first range and widens it by each of the others, so scattered selections
    // give their bounding rectangle.
    int top = ranges[0].topRow(), left = ranges[0].leftColumn();
    int bottom = ranges[0].bottomRow(), right = ranges[0].rightColumn();
    for (const QTableWidgetSelectionRange& r : ranges) {
        top = std::min(top, r.topRow());
        left = std::min(left, r.leftColumn());
        bottom = std::max(bottom, r.bottomRow());
        right = std::max(right, r.rightColumn());
    }
    return QTableWidgetSelectionRange(top, left, bottom, right);
}

} // namespace

// Names take only name characters. Every other column turns 'e' into 'E' for exponents.
// Coefficient allows only backspace, '.' and digits, so no sign and no exponent. Other columns
// also allow '+', '-' and 'E'. The listed numeric headers stop there, while the remaining headers
// also accept the letters of "unkow" in lower case. Example: 'N' gives 'n' and 'x' gives '\0'.
char FilterListKey(const std::string& header, char key) {
    if (header == "Symbol Name") return IsNameCharacter(key) ? key : '\0';
    if (key == 'e') key = 'E';
    bool digit = key >= '0' && key <= '9';
    if (header == "Coefficient") return (key == '\b' || key == '.' || digit) ? key : '\0';
    if (key == '\b' || key == '+' || key == '-' || key == '.' || key == 'E' || digit) return key;
    if (IsOneOf(header, {"Concentration", "Value", "Amplitude", "Offset", "Frequency", "Phase",
                         "Slope", "Maximum", "Minimum"}))
        return '\0';
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    return std::string_view("unkow").find(lower) != std::string_view::npos ? lower : '\0';
}

TSymbolListDialog::TSymbolListDialog(TReactionScheme& scheme, std::vector<std::string> paletteTypes,
                                     Interaction& ui, QWidget* parent)
    : QDialog(parent), scheme_(scheme), paletteTypes_(std::move(paletteTypes)), ui_(ui) {
    setWindowTitle("Symbol List");
    setObjectName("SymbolListForm");
    resize(800, 600);
    // The title bar is shown without its system buttons, so the window is left through Ok or
    // Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    tabs_ = new QTabWidget(this);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Ok", QDialogButtonBox::AcceptRole)->setObjectName("OkButton");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &TSymbolListDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSymbolListDialog::reject);
    // Focus follows the chosen tab only while the dialog is shown; Grid is null for index -1 when
    // the last tab goes.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (isVisible() && Grid(index)) Grid(index)->setFocus();
    });
    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(" File ");
    saveAs_ = file->addAction("Save &As...");
    saveAs_->setObjectName("SaveAsAction");
    saveAs_->setToolTip("Save As...");
    // The status tip reaches the status bar through event() below.
    saveAs_->setStatusTip("Save the symbol list as Microsoft Excel document with a new name");
    connect(saveAs_, &QAction::triggered, this, &TSymbolListDialog::SaveAs);
    auto* toolBar = new QToolBar(this);
    toolBar->addAction(saveAs_);
    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(toolBar);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
    layout->addWidget(status_);
}

// Gives null outside the tab list, including for -1 and during RemoveTabs, after tabList_ has been
// cleared.
QTableWidget* TSymbolListDialog::Grid(int tab) const {
    if (tab < 0 || tab >= static_cast<int>(tabList_.size())) return nullptr;
    return tabList_[tab].Grid;
}

int TSymbolListDialog::TabOf(const QString& caption) const {
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabText(i) == caption) return i;
    return -1;
}

QString TSymbolListDialog::Header(const QTableWidget& grid, int column) const {
    QTableWidgetItem* item = grid.horizontalHeaderItem(column);
    return item ? item->text() : QString();
}

// The grids go one by one; while a grid goes its editor's events still pass the dialog's
// filter and an open editor commits, so the tab list forgets the grids first.
void TSymbolListDialog::RemoveTabs() {
    tabList_.clear();
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        // Deleting the page also deletes its child delegate and its fill handle, both of which are
        // parented to the grid.
        delete page;
    }
}

TSymbolListDialog::~TSymbolListDialog() {
    // While closing_ is set, the Accept callback ignores commits from editors that close during
    // teardown.
    closing_ = true;
    RemoveTabs();
}

void TSymbolListDialog::Build() {
    // modifiedAtBuild_ keeps the flag from before this build, so reject can restore it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    modifiedAtBuild_ = modified_;
    namesChanged_ = false;
    RemoveTabs();

    std::vector<TReactant*> reactants = scheme_.NonShortcutReactants();
    std::vector<TReaction*> reactions = scheme_.ReactionSymbols();
    // Tabs of the standard palette's types first, in palette order; the others follow in
    // alphabetical order without regard to case.
    std::vector<std::string> types;
    for (TSymbol* s : reactants)
        types.push_back(s->SymbolType);
    for (TSymbol* s : reactions)
        types.push_back(s->SymbolType);
    // Types are sorted without regard to case; unique then drops the exact repeats that have
    // become neighbours.
    std::sort(types.begin(), types.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) <
               0;
    });
    types.erase(std::unique(types.begin(), types.end()), types.end());
    // Palette types move to the front, and each part keeps its alphabetical order. The stable_sort
    // below then puts the front part into palette order. Example: palette {Reactant, Parameter}
    // and types {Enzyme, Parameter, Reactant} give {Parameter, Reactant, Enzyme}, then {Reactant,
    // Parameter, Enzyme}.
    std::stable_partition(types.begin(), types.end(), [this](const std::string& t) {
        return std::find(paletteTypes_.begin(), paletteTypes_.end(), t) != paletteTypes_.end();
    });
    auto paletteIndex = [this](const std::string& t) {
        return std::find(paletteTypes_.begin(), paletteTypes_.end(), t) - paletteTypes_.begin();
    };
    auto firstOther = std::find_if(types.begin(), types.end(), [&](const std::string& t) {
        // An index equal to the palette size means the type is not in the palette, so firstOther
        // marks the end of the palette part.
        return paletteIndex(t) == static_cast<long>(paletteTypes_.size());
    });
    std::stable_sort(types.begin(), firstOther, [&](const std::string& a, const std::string& b) {
        return paletteIndex(a) < paletteIndex(b);
    });
    std::map<std::string, int> tabOfType;
    for (const std::string& type : types) {
        // AddTab appends, so the list size before the call is the index of the new tab.
        tabOfType[type] = static_cast<int>(tabList_.size());
        AddTab(QString::fromStdString(type));
    }
    // Reactants come before reactions, and each tab keeps the order of the scheme's lists.
    for (TSymbol* s : reactants)
        AddRow(tabList_[tabOfType[s->SymbolType]], *s);
    for (TSymbol* s : reactions)
        AddRow(tabList_[tabOfType[s->SymbolType]], *s);

    // Columns as wide as their values, within reason; the rest is seen by scrolling.
    constexpr int MinColumn = 90, MaxColumn = 480;
    for (TTab& tab : tabList_) {
        // Example: a column that needs 200 px gets 212 px. One that needs 50 px is raised to 90
        // px, and one that needs 600 px is cut to 480 px.
        tab.Grid->resizeColumnsToContents();
        for (int c = 0; c < tab.Grid->columnCount(); ++c)
            tab.Grid->setColumnWidth(
                c, std::clamp(tab.Grid->columnWidth(c) + 12, MinColumn, MaxColumn));
    }
    int reactantTab = TabOf("Reactant");
    if (reactantTab >= 0) {
        // Only plain Reactant symbols with HasOnlySubstanceUnits relabel column 2, which holds the
        // first local parameter on that tab, and the column gets at least 140 px.
        bool amounts = std::any_of(reactants.begin(), reactants.end(), [](const TReactant* r) {
            return r->SymbolType == "Reactant" && r->HasOnlySubstanceUnits;
        });
        QTableWidget* grid = tabList_[reactantTab].Grid;
        if (amounts && grid->columnCount() > 2) {
            grid->setHorizontalHeaderItem(2, new QTableWidgetItem("Amount, Concentration"));
            grid->setColumnWidth(2, std::max(grid->columnWidth(2), 140));
        }
    }
    if (tabs_->count() > 0) tabs_->setCurrentIndex(0);
    QApplication::restoreOverrideCursor();
}

TSymbolListDialog::TTab& TSymbolListDialog::AddTab(const QString& type) {
    TTab tab;
    tab.Caption = type;
    // The grid starts without a parent; addTab below makes it a child of the tab widget.
    tab.Grid = new QTableWidget(0, 2);
    tab.Grid->setObjectName("AdvStringGrid");
    tab.Grid->horizontalHeader()->setDefaultSectionSize(90);
    tab.Grid->verticalHeader()->hide();
    // Any key can start an editor, but GridKey runs first through the event filter and may clear
    // the cell or take the key.
    tab.Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    tab.Grid->setHorizontalHeaderLabels({"Layer Name", "Symbol Name"});
    QTableWidget* grid = tab.Grid;
    TPropertyCellDelegate::Callbacks callbacks;
    // Choices depend on the column's header text. AddRow rewrites the headers for each row, so a
    // shared column carries the name given by the last row added.
    callbacks.Choices = [this, grid](const QModelIndex& index) -> QStringList {
        QString header = Header(*grid, index.column());
        if (header == "Reactant Type") return {"Variable", "Pool"};
        if (header == "Inverse") return {"True", "False"};
        if (header == "Compartment") {
            QStringList names;
            for (const std::string& name : CompartmentNames(scheme_))
                names << QString::fromStdString(name);
            return names;
        }
        return {};
    };
    callbacks.FilterKey = [this, grid](const QModelIndex& index, QChar key) -> QChar {
        if (key.unicode() > 127) return {};
        char c = FilterListKey(Header(*grid, index.column()).toStdString(),
                               static_cast<char>(key.unicode()));
        return c ? QChar(c) : QChar();
    };
    // Always accepts: the text is only copied into the cell, and checking waits for accept. The
    // modified flag changes only when the text really differs.
    callbacks.Accept = [this, grid](const QModelIndex& index, const QString& text) {
        if (closing_) return true;
        QTableWidgetItem* item = grid->item(index.row(), index.column());
        if (item && item->text() != text) {
            item->setText(text);
            modified_ = true;
        }
        return true;
    };
    // Keys inside an editor go to EndEditAndMove, which can commit and move the cursor.
    callbacks.Key = [this, grid](const QKeyEvent& key) { return EndEditAndMove(*grid, key); };
    grid->setItemDelegate(new TPropertyCellDelegate(std::move(callbacks), grid));
    grid->installEventFilter(this);
    // The viewport receives the fill handle's mouse events and the ChildAdded events of new
    // editors.
    grid->viewport()->installEventFilter(this);
    // The fill handle: a small square at the bottom right corner of the selection; the
    // viewport receives the mouse on it.
    auto* handle = new QWidget(grid->viewport());
    handle->setObjectName("FillHandle");
    // The handle lets the mouse through, so a press on it reaches the viewport filter and
    // HandleDrag.
    handle->setAttribute(Qt::WA_TransparentForMouseEvents);
    handle->setAutoFillBackground(true);
    QPalette colours = handle->palette();
    colours.setColor(QPalette::Window, Qt::black);
    handle->setPalette(colours);
    handle->hide();
    // The handle is hidden when HandleRect is null or outside the visible viewport. It is drawn
    // one pixel inside the 7x7 rectangle on each side, so at 5x5.
    auto place = [this, grid, handle] {
        QRect at = HandleRect(*grid);
        handle->setVisible(!at.isNull() && grid->viewport()->rect().intersects(at));
        handle->setGeometry(at.adjusted(1, 1, -1, -1));
        handle->raise();
    };
    // The handle is re-placed whenever the selection, the current cell, a scroll position or a
    // column width changes.
    connect(grid, &QTableWidget::itemSelectionChanged, handle, place);
    connect(grid, &QTableWidget::currentCellChanged, handle, place);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, handle, place);
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, handle, place);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, handle, place);
    tabs_->addTab(grid, type);
    tabList_.push_back(std::move(tab));
    // The reference stays valid only until the next tab is appended, which is why Build keeps tab
    // indices instead.
    return tabList_.back();
}

void TSymbolListDialog::AddRow(TTab& tab, TSymbol& symbol) {
    QTableWidget* grid = tab.Grid;
    // Rows are appended, so grid row r and Symbols[r] refer to the same symbol.
    int row = grid->rowCount();
    grid->insertRow(row);
    tab.Symbols.push_back(&symbol);
    std::vector<std::pair<QString, QString>> cells;
    // The layer name is shown after a leading space.
    cells.push_back({"Layer Name", " " + QString::fromStdString(symbol.LayerName)});
    cells.push_back({"Symbol Name", QString::fromStdString(symbol.SymbolName)});
    bool signal = false;
    // Reactants other than Parameter, Compartment and Reactant count as signals. They get a single
    // Signal Generator cell with a button and no parameter columns.
    if (symbol.family() == SymbolFamily::Reactant && symbol.SymbolType != "Parameter" &&
        symbol.SymbolType != "Compartment" && symbol.SymbolType != "Reactant") {
        signal = true;
        cells.push_back({kSignalGenerator, ""});
    } else {
        for (const TKineticVariable& p : symbol.LocalParameters)
            cells.push_back({QString::fromStdString(p.Name), QString::fromStdString(p.Value)});
        // Only plain Reactant rows get Reactant Type after their parameters, and Compartment only
        // when the scheme has compartments.
        if (symbol.SymbolType == "Reactant" && symbol.family() == SymbolFamily::Reactant) {
            auto& reactant = static_cast<TReactant&>(symbol);
            cells.push_back({"Reactant Type", QString::fromStdString(reactant.ReactantType)});
            if (scheme_.CompartmentCount() > 0)
                cells.push_back({"Compartment", QString::fromStdString(reactant.Compartment)});
        }
    }
    // Bound reactants are shown greyed and read-only in every column.
    bool disabled =
        symbol.family() == SymbolFamily::Reactant && static_cast<TReactant&>(symbol).Bound;
    // The column count only grows, so shorter rows leave the trailing columns without items.
    if (grid->columnCount() < static_cast<int>(cells.size()))
        grid->setColumnCount(static_cast<int>(cells.size()));
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
        grid->setHorizontalHeaderItem(c, new QTableWidgetItem(cells[c].first));
        auto* item = new QTableWidgetItem(cells[c].second);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
        // The layer column is never editable or selectable and has the button background.
        if (c == 0) {
            flags = Qt::ItemIsEnabled;
            item->setBackground(QApplication::palette().button());
        }
        if (disabled) {
            flags = Qt::ItemIsEnabled;
            item->setForeground(QApplication::palette().brush(QPalette::Disabled, QPalette::Text));
        }
        // The signal cell is not editable; its button covers it.
        if (signal && c == 2) flags &= ~Qt::ItemIsEditable;
        item->setFlags(flags);
        grid->setItem(row, c, item);
    }
    if (signal) {
        auto* open = new QPushButton("Open...", grid);
        // The button keeps a pointer to the symbol, so the symbol has to outlive this grid.
        connect(open, &QPushButton::clicked, this,
                [this, &symbol] { emit OpenSignalGenerator(static_cast<TReactant*>(&symbol)); });
        grid->setCellWidget(row, 2, open);
    }
}

// Shows a cell that failed a check: switches tab, makes the cell current and selected, and focuses
// the grid.
void TSymbolListDialog::Focus(int tab, int row, int column) {
    tabs_->setCurrentIndex(tab);
    QTableWidget* grid = tabList_[tab].Grid;
    grid->setCurrentCell(row, column);
    if (QTableWidgetItem* item = grid->item(row, column)) item->setSelected(true);
    grid->setFocus();
}

// Walks every tab, row and column from 1 onward. The first bad cell is reported and focused, and
// false is returned. Column 0 is never checked.
bool TSymbolListDialog::CheckCells() {
    for (int t = 0; t < static_cast<int>(tabList_.size()); ++t) {
        TTab& tab = tabList_[t];
        bool reactantTab = tab.Caption == "Reactant";
        for (int r = 0; r < tab.Grid->rowCount(); ++r) {
            const TSymbol& symbol = *tab.Symbols[r];
            for (int c = 1; c < tab.Grid->columnCount(); ++c) {
                QTableWidgetItem* item = tab.Grid->item(r, c);
                if (!item) continue;
                std::string header = Header(*tab.Grid, c).toStdString();
                std::string text = item->text().toStdString();
                bool ok = true;
                // A name cell only has to be non-empty; duplicate names are left to CheckNames.
                if (c == 1) {
                    ok = !text.empty();
                } else if (header == kSignalGenerator) {
                    ok = true;
                } else if (reactantTab && header == "Coefficient") {
                    std::optional<double> value = ParseNumber(text);
                    ok = value && *value != -1.7E308 && (*value > 0 || AllowsMinus(symbol, header));
                    if (ok) item->setText(QString::fromStdString(FormatGeneral(*value)));
                } else if (reactantTab && header == "Reactant Type") {
                    ok = text == "Variable" || text == "Pool";
                } else if (reactantTab && header == "Compartment") {
                    ok = !text.empty();
                } else if (text != "unknown") {
                    // The parameter at this position of the row's symbol decides on minus.
                    std::string name = c - 2 < static_cast<int>(symbol.LocalParameters.size())
                                           ? symbol.LocalParameters[c - 2].Name
                                           : header;
                    // Apart from the literal "unknown", a cell must hold a number other than the
                    // missing-value marker. It must be zero or more unless that parameter allows
                    // minus, unlike Coefficient, which must be above zero.
                    std::optional<double> value = NumberOf(text);
                    ok = value && (*value >= 0 || AllowsMinus(symbol, name));
                }
                if (!ok) {
                    ui_.error("\r\nAn incorrect data was found in " + tab.Caption.toStdString() +
                              " symbols." + "\t");
                    Focus(t, r, c);
                    return false;
                }
            }
        }
    }
    return true;
}

bool TSymbolListDialog::CheckNames() {
    // name -> (tab, row) of every occurrence, in tab and row order.
    std::map<std::string, std::vector<std::pair<int, int>>> places;
    for (int t = 0; t < static_cast<int>(tabList_.size()); ++t)
        for (int r = 0; r < tabList_[t].Grid->rowCount(); ++r)
            places[tabList_[t].Grid->item(r, 1)->text().toStdString()].push_back({t, r});
    // The first name (in tab and row order) that occurs twice is reported.
    for (int t = 0; t < static_cast<int>(tabList_.size()); ++t)
        for (int r = 0; r < tabList_[t].Grid->rowCount(); ++r) {
            std::string name = tabList_[t].Grid->item(r, 1)->text().toStdString();
            const auto& where = places[name];
            if (where.size() < 2) continue;
            // Example: name A in Reactant row 0 and in Enzyme row 3 focuses Reactant row 0, and
            // the message names Reactant and Enzyme, the tabs of the first and last occurrence.
            Focus(where.front().first, where.front().second, 1);
            ui_.error("\r\nThe symbol name [" + name + "] overlaps." + "\t" + "\r\n" +
                      "The symbols which have same name include [" +
                      tabList_[where.front().first].Caption.toStdString() + "] and [" +
                      tabList_[where.back().first].Caption.toStdString() + "]" + "\t");
            return false;
        }
    return true;
}

void TSymbolListDialog::ApplyRows() {
    // Names that change go through a free temporary name first, so that two symbols can
    // swap their names.
    std::vector<std::pair<TSymbol*, std::string>> renames;
    for (TTab& tab : tabList_)
        for (int r = 0; r < tab.Grid->rowCount(); ++r) {
            std::string name = tab.Grid->item(r, 1)->text().toStdString();
            if (name != tab.Symbols[r]->SymbolName) renames.push_back({tab.Symbols[r], name});
        }
    for (auto& [symbol, name] : renames)
        scheme_.Rename(*symbol, scheme_.UniqueName(symbol->SymbolName + "~"));
    for (auto& [symbol, name] : renames)
        scheme_.Rename(*symbol, name);
    // namesChanged_ tells callers after accept whether any symbol was renamed.
    namesChanged_ = !renames.empty();

    for (TTab& tab : tabList_) {
        bool reactantTab = tab.Caption == "Reactant";
        for (int r = 0; r < tab.Grid->rowCount(); ++r) {
            TSymbol& symbol = *tab.Symbols[r];
            for (int c = 2; c < tab.Grid->columnCount(); ++c) {
                QTableWidgetItem* item = tab.Grid->item(r, c);
                std::string header = Header(*tab.Grid, c).toStdString();
                if (!item || header == kSignalGenerator) continue;
                std::string text = item->text().toStdString();
                // Reactant Type and Compartment are stored straight in the reactant's fields.
                // Every other column goes through SetLocalParameter by position, and cells beyond
                // the symbol's parameters are ignored.
                if (reactantTab && symbol.family() == SymbolFamily::Reactant &&
                    (header == "Reactant Type" || header == "Compartment")) {
                    auto& reactant = static_cast<TReactant&>(symbol);
                    (header == "Reactant Type" ? reactant.ReactantType : reactant.Compartment) =
                        text;
                } else if (c - 2 < static_cast<int>(symbol.LocalParameters.size())) {
                    scheme_.SetLocalParameter(symbol, symbol.LocalParameters[c - 2].Name, text);
                }
            }
        }
    }
    scheme_.ResolveAllShortcuts(false);
}

void TSymbolListDialog::accept() {
    for (TTab& tab : tabList_)
        if (auto* d = qobject_cast<TPropertyCellDelegate*>(tab.Grid->itemDelegate()))
            d->CommitOpenEditor();
    // A failed check leaves the dialog open with the bad cell focused, and nothing has been
    // applied yet.
    if (!CheckCells() || !CheckNames()) return;
    ApplyRows();
    QDialog::accept();
}

void TSymbolListDialog::reject() {
    // Nothing has been written to the symbols, so only the modified flag is restored to its value
    // at Build.
    modified_ = modifiedAtBuild_;
    QDialog::reject();
}

bool TSymbolListDialog::event(QEvent* event) {
    // The hints of the menu and the toolbar go to the status bar.
    if (event->type() == QEvent::StatusTip) {
        status_->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

TSymbolListDialog::TTab* TSymbolListDialog::TabOfGrid(const QObject* grid) {
    for (TTab& tab : tabList_)
        if (tab.Grid == grid || (tab.Grid && tab.Grid->viewport() == grid)) return &tab;
    return nullptr;
}

bool TSymbolListDialog::eventFilter(QObject* object, QEvent* event) {
    // Editors are recognised by type on each event, because the filter was installed on them while
    // they were still being built.
    if (auto* editor = qobject_cast<QLineEdit*>(object)) {
        if (event->type() == QEvent::KeyPress)
            if (TTab* tab = TabOfGrid(editor->parent()))
                if (EditorKey(*tab, *editor, *static_cast<QKeyEvent*>(event))) return true;
        return QDialog::eventFilter(object, event);
    }
    TTab* tab = TabOfGrid(object);
    if (!tab) return QDialog::eventFilter(object, event);
    if (object == tab->Grid->viewport()) {
        // The cell editors are children of the viewport: their keys pass the clipboard too.
        if (event->type() == QEvent::ChildAdded) {
            // The child is still being constructed: its type is checked on each key.
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        }
        // Mouse events on the viewport drive the fill handle; other viewport events pass on.
        if (HandleDrag(*tab, *event)) return true;
        return QDialog::eventFilter(object, event);
    }
    if (event->type() == QEvent::KeyPress && GridKey(*tab, *static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(object, event);
}

// Returns true when the key has been handled and must not reach the grid.
bool TSymbolListDialog::GridKey(TTab& tab, QKeyEvent& key) {
    QTableWidget* grid = tab.Grid;
    QTableWidgetItem* current = grid->currentItem();
    // enabled means the current cell exists and is editable; a read-only current cell blocks the
    // clipboard, Delete and typing below.
    bool enabled = current && (current->flags() & Qt::ItemIsEditable);
    QString header = Header(*grid, grid->currentColumn());
    bool listColumn = header == "Reactant Type" || header == "Inverse" || header == "Compartment" ||
                      header == kSignalGenerator;
    auto editable = [](const QTableWidgetItem* item) {
        return item && (item->flags() & Qt::ItemIsEditable) && item->column() >= 2;
    };
    // Among Ctrl keys, only C, X and V are handled here, and they are consumed even when they do
    // nothing.
    if (key.modifiers() & Qt::ControlModifier) {
        if (key.key() != Qt::Key_C && key.key() != Qt::Key_X && key.key() != Qt::Key_V)
            return false;
        std::optional<QTableWidgetSelectionRange> block = SelectedBlock(*grid);
        if (!block || !enabled) return true;
        const QTableWidgetSelectionRange& range = *block;
        if (key.key() == Qt::Key_V) {
            const TCellMatrix& m = tab.Clipboard;
            if (m.Texts.empty()) return true;
            // A single copied cell goes into every selected editable cell from column 2 onward.
            if (m.Columns == 1 && m.Rows == 1) {
                for (QTableWidgetItem* item : grid->selectedItems())
                    if (editable(item)) item->setText(m.Texts.front());
            } else {
                // A block is pasted from the selection's top-left corner. Texts are stored column
                // by column, so a 2x2 block holds r0c0, r1c0, r0c1, r1c1. Cells outside the grid
                // have no item and are skipped.
                for (int c = 0; c < m.Columns; ++c)
                    for (int r = 0; r < m.Rows; ++r) {
                        QTableWidgetItem* item =
                            grid->item(range.topRow() + r, range.leftColumn() + c);
                        if (editable(item)) item->setText(m.Texts[c * m.Rows + r]);
                    }
            }
            modified_ = true;
            return true;
        }
        // Copying and cutting leave the names alone.
        if (range.leftColumn() <= 1) return true;
        TCellMatrix m;
        m.Columns = range.columnCount();
        m.Rows = range.rowCount();
        for (int c = range.leftColumn(); c <= range.rightColumn(); ++c)
            for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
                QTableWidgetItem* item = grid->item(r, c);
                m.Texts.push_back(item ? item->text() : QString());
                // Cutting copies every cell but clears only editable cells from column 2 onward.
                if (key.key() == Qt::Key_X && editable(item)) item->setText("");
            }
        // The clipboard belongs to the tab, not to the system, so copied texts are pasted only
        // within the same tab.
        tab.Clipboard = std::move(m);
        if (key.key() == Qt::Key_X) modified_ = true;
        return true;
    }
    // Enter outside an editor moves one row down as well (and does not press "Ok").
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
        !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // On the last row Enter stays put, but it is still consumed so that it does not press Ok.
        if (grid->currentRow() >= 0 && grid->currentRow() + 1 < grid->rowCount())
            grid->setCurrentCell(grid->currentRow() + 1, grid->currentColumn());
        return true;
    }
    if (!enabled) return false;
    // Delete clears the selected editable cells from column 1 onward, names included. In a list
    // column the key is passed on instead.
    if (key.key() == Qt::Key_Delete && !listColumn) {
        for (QTableWidgetItem* item : grid->selectedItems())
            if ((item->flags() & Qt::ItemIsEditable) && item->column() >= 1) item->setText("");
        modified_ = true;
        return true;
    }
    if (!key.text().isEmpty() && key.text()[0].isPrint() && !(key.modifiers() & Qt::AltModifier)) {
        // Typing over a cell starts its editor with an empty text; list columns keep their
        // entry, since an empty list cell is never valid.
        if (!listColumn) current->setText("");
        modified_ = true;
    }
    return false;
}

bool TSymbolListDialog::EndEditAndMove(QTableWidget& grid, const QKeyEvent& key) {
    // Keys with Ctrl, Alt or Meta are left to the editor.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    int rowStep = 0, columnStep = 0;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        rowStep = 1;
        break;
    case Qt::Key_Up:
        rowStep = -1;
        break;
    case Qt::Key_Tab:
        columnStep = 1;
        break;
    case Qt::Key_Backtab:
        columnStep = -1;
        break;
    default:
        return false;
    }
    auto* delegate = qobject_cast<TPropertyCellDelegate*>(grid.itemDelegate());
    if (!delegate) return false;
    // Up and Down choose among the entries of a drop-down list.
    if (rowStep != 0 && key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter &&
        !qobject_cast<QLineEdit*>(delegate->OpenEditor()))
        return false;
    const int row = grid.currentRow(), column = grid.currentColumn();
    // A refused commit keeps the editor open, and the key is consumed.
    if (!delegate->CommitOpenEditor()) return true;
    // The move is clamped to the grid: Up on row 0 or Tab in the last column stays in place.
    grid.setCurrentCell(std::clamp(row + rowStep, 0, std::max(0, grid.rowCount() - 1)),
                        std::clamp(column + columnStep, 0, std::max(0, grid.columnCount() - 1)));
    grid.setFocus();
    return true;
}

bool TSymbolListDialog::EditorKey(TTab& tab, QLineEdit& editor, QKeyEvent& key) {
    // Only Ctrl keys are taken; typing goes on to the editor.
    if (!(key.modifiers() & Qt::ControlModifier)) return false;
    int column = tab.Grid->currentColumn();
    int start = editor.hasSelectedText() ? editor.selectionStart() : editor.cursorPosition();
    switch (key.key()) {
    case Qt::Key_C:
    case Qt::Key_X:
        // Copy and cut in the layer or name column are consumed and do nothing.
        if (column <= 1) return true;
        // The editor's selected text becomes a 1x1 clipboard, which is empty when nothing is
        // selected.
        tab.Clipboard = {1, 1, {editor.selectedText()}};
        if (key.key() == Qt::Key_X && editor.hasSelectedText()) {
            editor.del();
            editor.setCursorPosition(start);
        }
        return true;
    case Qt::Key_V:
        if (tab.Clipboard.Texts.empty()) return true;
        // Only the first text of the clipboard is inserted, even when a block was copied. The
        // cursor is put back where the insertion began.
        editor.insert(tab.Clipboard.Texts.front());
        editor.setCursorPosition(start);
        return true;
    default:
        return false;
    }
}

QRect TSymbolListDialog::HandleRect(const QTableWidget& grid) const {
    std::optional<QTableWidgetSelectionRange> range = SelectedBlock(grid);
    // There is no handle without a selection or while the name column is current.
    if (!range || grid.currentColumn() == 1) return {};
    QRect corner = grid.visualRect(grid.model()->index(range->bottomRow(), range->rightColumn()));
    // A 7x7 square centred on the bottom-right corner of the block's last cell.
    return QRect(corner.bottomRight() - QPoint(3, 3), QSize(7, 7));
}

bool TSymbolListDialog::HandleDrag(TTab& tab, QEvent& event) {
    QTableWidget* grid = tab.Grid;
    switch (event.type()) {
    case QEvent::MouseButtonPress: {
        auto& mouse = static_cast<QMouseEvent&>(event);
        if (mouse.button() != Qt::LeftButton) return false;
        QRect handle = HandleRect(*grid);
        if (handle.isNull() || !handle.contains(mouse.position().toPoint())) return false;
        // HandleRect was not null, so a selection exists and SelectedBlock has a value.
        dragStart_ = *SelectedBlock(*grid);
        dragging_ = true;
        return true;
    }
    case QEvent::MouseMove: {
        if (!dragging_) return false;
        QPoint at = static_cast<QMouseEvent&>(event).position().toPoint();
        int row = grid->rowAt(at.y());
        int column = grid->columnAt(at.x());
        // Outside any cell the move is consumed and the selection stays as it was.
        if (row < 0 || column < 0) return true;
        grid->clearSelection();
        // The new selection spans the starting block and the cell under the mouse.
        grid->setRangeSelected(
            QTableWidgetSelectionRange(
                std::min(dragStart_.topRow(), row), std::min(dragStart_.leftColumn(), column),
                std::max(dragStart_.bottomRow(), row), std::max(dragStart_.rightColumn(), column)),
            true);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragging_) return false;
        dragging_ = false;
        if (std::optional<QTableWidgetSelectionRange> block = SelectedBlock(*grid))
            FillCells(*grid, dragStart_, *block);
        return true;
    }
    default:
        return false;
    }
}

void TSymbolListDialog::FillCells(QTableWidget& grid, const QTableWidgetSelectionRange& before,
                                  const QTableWidgetSelectionRange& after) {
    // Column 1 (the names) is never written: an edge there counts as column 2.
    int oL = std::max(before.leftColumn(), 2), oR = before.rightColumn();
    int nL = std::max(after.leftColumn(), 2), nR = after.rightColumn();
    int oT = before.topRow(), oB = before.bottomRow();
    int nT = after.topRow(), nB = after.bottomRow();
    // Blocks that lie wholly in columns 0 and 1 fill nothing.
    if (oR < 2 || nR < 2) return;
    auto text = [&grid](int r, int c) {
        QTableWidgetItem* item = grid.item(r, c);
        return item ? item->text() : QString();
    };
    bool changed = false;
    auto put = [&](int r, int c, const QString& t) {
        QTableWidgetItem* item = grid.item(r, c);
        // Names, missing items and read-only cells are skipped, so changed is set only for cells
        // actually written.
        if (c < 2 || !item || !(item->flags() & Qt::ItemIsEditable)) return;
        item->setText(t);
        changed = true;
    };
    // Only the top or the bottom edge moved. Example: rows 2-3 stretched to 2-6 copy each column's
    // row 3 text into rows 3-6. Stretching upward copies row oT's texts into rows nT-oT.
    if (oL == nL && oR == nR && (oT == nT || oB == nB)) {
        if (nB > oB) {
            for (int r = oB; r <= nB; ++r)
                for (int c = oL; c <= oR; ++c)
                    put(r, c, text(oB, c));
        } else if (nT < oT) {
            for (int r = nT; r <= oT; ++r)
                for (int c = oL; c <= oR; ++c)
                    put(r, c, text(oT, c));
        }
    } else if (oT == nT && oB == nB && (oL == nL || oR == nR)) {
        if (nR > oR) {
            for (int c = oL; c <= nR; ++c)
                for (int r = oT; r <= oB; ++r)
                    put(r, c, text(r, oL));
        } else if (nL < oL) {
            for (int c = nL; c <= oL; ++c)
                for (int r = oT; r <= oB; ++r)
                    put(r, c, text(r, oR));
        }
    } else {
        // Both directions changed: one corner text fills the new columns over the rows between the
        // old edge and the new one.
        int top = nB > oB ? oT : nT;
        int bottom = nB > oB ? nB : oB;
        if (nR > oR) {
            QString t = text(oB, oR);
            for (int c = oR; c <= nR; ++c)
                for (int r = top; r <= bottom; ++r)
                    put(r, c, t);
        }
        if (nL < oL) {
            QString t = text(oB, oL);
            for (int c = nL; c <= oL; ++c)
                for (int r = top; r <= bottom; ++r)
                    put(r, c, t);
        }
    }
    if (changed) modified_ = true;
}

void TSymbolListDialog::SaveAs() {
    // An empty name means the choice was cancelled, and nothing is written.
    QString name = ChooseFile(this, "Save As",
                              "Microsoft Excel Documents (*.xlsx);;"
                              "Microsoft Excel Documents (*.xls)");
    if (!name.isEmpty()) SaveWorkbook(name.toStdString());
}

bool TSymbolListDialog::SaveWorkbook(const std::filesystem::path& path) {
    // A path without a known workbook format returns false without any message.
    if (!WorkbookFormatOf(path)) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool written = true;
    try {
        std::unique_ptr<TWorkbookWriter> book = CreateWorkbook(path);
        book->PutDefFont(WorkbookFontName, WorkbookFontPoints);
        for (const TTab& tab : tabList_) {
            book->AddSheet(tab.Caption.toStdString());
            const QTableWidget& grid = *tab.Grid;
            for (int c = 0; c < grid.columnCount(); ++c) {
                // Row 0 of the sheet holds the headers; the "Signal Generator" column and
                // whatever follows it in that column is left out.
                for (int r = 0; r <= grid.rowCount(); ++r) {
                    QString cell =
                        r == 0 ? Header(grid, c)
                               : (grid.item(r - 1, c) ? grid.item(r - 1, c)->text() : QString());
                    if (cell == kSignalGenerator) break;
                    TCellStyle style;
                    style.Vertical = VerticalPosition::Center;
                    // The header row and the layer column are shaded.
                    if (r == 0 || c == 0) style.BackColor = HeaderBackColor;
                    std::string text = cell.toStdString();
                    // Numbers are written as doubles aligned right; "unknown" in any case is
                    // written as text and centred.
                    if (std::optional<double> value = NumberOf(text)) {
                        style.Horizontal = HorizontalPosition::Right;
                        book->PutDouble(r, c, *value, style);
                    } else {
                        if (cell.compare("unknown", Qt::CaseInsensitive) == 0)
                            style.Horizontal = HorizontalPosition::Center;
                        book->PutString(r, c, text, style);
                    }
                    book->PutRowHeight(r, WorkbookRowHeight);
                }
                book->PutColWidth(c, WorkbookColumnWidth);
            }
        }
        book->PutActiveSheet(0);
        book->CloseBook();
    } catch (const std::exception&) {
        written = false;
    }
    QApplication::restoreOverrideCursor();
    if (!written) ui_.error("\r\nFile I/O error.");
    return written;
}

} // namespace kr
