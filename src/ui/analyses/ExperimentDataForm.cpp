/*
 * Edits experiment time-course sheets, shown as tabs that each hold one TNumberGrid. Grid column 0
 * holds row numbers, and the remaining columns follow columns_. Sheets() reads the grids back into
 * TExperimentSheet values, which SaveWorkbook, ExportCsv and Next use. OpenWorkbook, ImportCsv,
 * ShowSheets and CreateSheet build grids through AddSheet. path_, readOnly_ and modified_ track
 * the file and unsaved edits: cell edits and row or sheet changes set modified_, while New, Open
 * and Save clear it. AskSaveChanges guards the actions that would discard all tabs. File and
 * sheet-name prompts go through the ChooseFile and AskSheetName callbacks, and messages go through
 * Interaction.
 */
#include "ui/analyses/ExperimentDataForm.h"

#include "analyses/ExperimentSheets.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Interaction.h"
#include "results/ExperimentWorkbook.h"
#include "ui/analyses/AnalysisWidgets.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

namespace kr {

namespace {

// A sheet gets at least this many rows. A loaded sheet gets its row count plus 10 if that is
// larger.
constexpr int InitialRows = 100;

// Headers match when their sizes are equal, their first names are equal ignoring case, and all
// later names are equal exactly. For example, {"Time","A"} matches {"TIME","A"} but not
// {"Time","a"}.
bool SameHeader(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        QString x = FromStd(a[i]), y = FromStd(b[i]);
        if (i == 0 ? x.compare(y, Qt::CaseInsensitive) != 0 : x != y) return false;
    }
    return true;
}

} // namespace

TExperimentDataForm::TExperimentDataForm(Interaction& ui, QWidget* parent)
    : QDialog(parent), ui_(ui) {
    auto* layout = new QVBoxLayout(this);
    auto* menus = new QMenuBar;
    QMenu* file = menus->addMenu(tr("&File"));
    file->addAction(tr("&New"), this, [this] {
        if (AskSaveChanges()) NewSheets();
    });
    file->addAction(tr("&Open"), this, [this] {
        // Nothing is opened if the save prompt was cancelled or no file chooser is set.
        if (!AskSaveChanges() || !ChooseFile) return;
        QString p = ChooseFile(false, tr("Workbook (*.xlsx *.xls)"));
        if (!p.isEmpty()) OpenWorkbook(p);
    });
    file->addAction(tr("&Save"), this, [this] {
        QString p = path_;
        // A workbook that is read-only or has never been saved asks for a path. An empty result,
        // such as a cancelled chooser, saves nothing.
        if ((p.isEmpty() || readOnly_) && ChooseFile)
            p = ChooseFile(true, tr("Workbook (*.xlsx *.xls)"));
        if (!p.isEmpty()) SaveWorkbook(p);
    });
    file->addAction(tr("Save &As..."), this, [this] {
        QString p = ChooseFile ? ChooseFile(true, tr("Workbook (*.xlsx *.xls)")) : QString();
        if (!p.isEmpty()) SaveWorkbook(p);
    });
    file->addSeparator();
    file->addAction(tr("&Import..."), this, [this] {
        QString p = ChooseFile ? ChooseFile(false, tr("CSV file (*.csv)")) : QString();
        if (!p.isEmpty()) ImportCsv(p);
    });
    file->addAction(tr("&Export..."), this, [this] {
        QString p = ChooseFile ? ChooseFile(true, tr("CSV file (*.csv)")) : QString();
        if (!p.isEmpty()) ExportCsv(p);
    });
    layout->setMenuBar(menus);

    tabs_ = new QTabWidget;
    tabs_->setTabPosition(QTabWidget::South);
    // Right clicks and drops on the tab bar are handled here and in eventFilter, not by the grids.
    tabs_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    tabs_->tabBar()->setAcceptDrops(true);
    tabs_->tabBar()->installEventFilter(this);
    connect(tabs_->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // index is -1 when the click misses every tab; Rename and Delete then do nothing, but
        // Create still works.
        const int index = tabs_->tabBar()->tabAt(at);
        QMenu menu;
        menu.addAction(tr("Create New Sheet"), this, &TExperimentDataForm::CreateSheet);
        menu.addAction(tr("Rename Sheet"), this, [this, index] {
            if (!AskSheetName || index < 0) return;
            QString name = AskSheetName(tabs_->tabText(index));
            // A null name means the prompt was cancelled, and the tab keeps its text.
            if (!name.isNull()) RenameSheet(index, name);
        });
        menu.addAction(tr("Delete Sheet"), this, [this, index] {
            if (index >= 0) DeleteSheet(index);
        });
        menu.exec(tabs_->tabBar()->mapToGlobal(at));
    });
    layout->addWidget(tabs_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* next = new QPushButton(tr("Next"));
    auto* cancel = new QPushButton(tr("Cancel"));
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, &TExperimentDataForm::Next);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The default prompts use Qt's file and input dialogs. The menu actions test each callback
    // before calling it, so an empty callback disables its prompt.
    ChooseFile = [this](bool save, const QString& filter) {
        return save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter)
                    : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
    AskSheetName = [this](const QString& current) {
        bool ok = false;
        QString name =
            QInputDialog::getText(this, tr("Input Sheet Name"), tr("(Up to 30 characters)"),
                                  QLineEdit::Normal, current, &ok);
        return ok ? name : QString();
    };
    resize(760, 520);
    UpdateCaption();
}

void TExperimentDataForm::UpdateCaption() {
    QString caption = tr("Time Course Data");
    if (!path_.isEmpty()) caption += " - " + QFileInfo(path_).fileName();
    if (readOnly_) caption += " [Read Only]";
    setWindowTitle(caption);
}

void TExperimentDataForm::SetColumns(const std::vector<std::string>& columns) {
    const bool changed = columns_ != columns;
    columns_ = columns;
    if (SheetCount() == 0 || (changed && !SameHeader(Sheets().front().Header, columns)))
        NewSheets();
}

void TExperimentDataForm::Clear() {
    // removeTab does not delete the page, so each grid is deleted here after it is detached.
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        delete page;
    }
}

void TExperimentDataForm::NewSheets() {
    Clear();
    // Numbering restarts, so the blank sheet created below is "Sheet1".
    nextSheetNumber_ = 1;
    path_.clear();
    readOnly_ = false;
    CreateSheet();
    // modified_ is cleared after CreateSheet, so the blank sheet does not count as an unsaved
    // change.
    modified_ = false;
    UpdateCaption();
}

// An empty list leaves the current tabs untouched. Otherwise the first sheet's header becomes the
// columns for every grid. The sheets come from no file, so the path is cleared and modified_ is
// set.
void TExperimentDataForm::ShowSheets(const std::vector<TExperimentSheet>& sheets) {
    if (sheets.empty()) return;
    Clear();
    columns_ = sheets.front().Header;
    nextSheetNumber_ = 1;
    path_.clear();
    readOnly_ = false;
    for (const TExperimentSheet& sheet : sheets)
        AddSheet(sheet);
    tabs_->setCurrentIndex(0);
    modified_ = true;
    UpdateCaption();
}

void TExperimentDataForm::CreateSheet() {
    TExperimentSheet sheet;
    // Numbers are not reused after a delete. For example, with Sheet1..Sheet3, deleting Sheet2 and
    // then creating a sheet gives "Sheet4".
    sheet.Name = "Sheet" + std::to_string(nextSheetNumber_++);
    sheet.Header = columns_;
    AddSheet(sheet);
    tabs_->setCurrentIndex(tabs_->count() - 1);
}

void TExperimentDataForm::AddSheet(const TExperimentSheet& sheet) {
    // For example, 250 loaded rows give 260 grid rows, while 30 give 100.
    const int rows = std::max<int>(InitialRows, static_cast<int>(sheet.Rows.size()) + 10);
    const int columns = static_cast<int>(columns_.size()) + 1;
    auto* grid = new TNumberGrid(rows, columns);
    grid->SetFirstEditableColumn(1);
    QStringList header{tr("Data No.")};
    for (const std::string& name : columns_)
        header << FromStd(name);
    grid->setHorizontalHeaderLabels(header);
    grid->verticalHeader()->hide();
    // Signals are blocked while filling, so Edited does not fire and mark the form modified.
    grid->blockSignals(true);
    for (int r = 0; r < rows; ++r) {
        grid->SetText(r, 0, QString::number(r + 1));
        grid->item(r, 0)->setBackground(grid->palette().button());
        for (int c = 1; c < columns; ++c) {
            QString text;
            // Cells past the end of a short row or past the loaded rows get empty text.
            if (r < static_cast<int>(sheet.Rows.size()) &&
                c - 1 < static_cast<int>(sheet.Rows[r].size()))
                text = FromStd(sheet.Rows[r][c - 1]);
            grid->SetText(r, c, text);
        }
    }
    grid->blockSignals(false);
    // Imported values are shown whole, not cut to their first digit.
    grid->resizeColumnsToContents();
    for (int c = 1; c < columns; ++c)
        grid->setColumnWidth(c, std::max(grid->columnWidth(c) + 8, 80));
    connect(grid, &TNumberGrid::Edited, this, [this] { modified_ = true; });
    // Clicking a row number selects the row; a right click there opens the row menu.
    connect(grid, &QTableWidget::cellClicked, this, [grid](int row, int column) {
        if (column == 0) grid->selectRow(row);
    });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { ShowRowMenu(grid, at); });
    tabs_->addTab(grid, FromStd(sheet.Name));
}

void TExperimentDataForm::ShowRowMenu(TNumberGrid* grid, const QPoint& at) {
    const QModelIndex index = grid->indexAt(at);
    // Only the row-number column opens this menu.
    if (!index.isValid() || index.column() != 0) return;
    grid->setCurrentCell(index.row(), 0);
    QMenu menu;
    menu.addAction(tr("Insert Row"), this, [this, index] { InsertRow(index.row()); });
    menu.addAction(tr("Delete Row"), this, [this, index] { DeleteRow(index.row()); });
    menu.exec(grid->viewport()->mapToGlobal(at));
}

int TExperimentDataForm::SheetCount() const {
    return tabs_->count();
}

TNumberGrid* TExperimentDataForm::Grid(int sheet) const {
    return qobject_cast<TNumberGrid*>(tabs_->widget(sheet));
}

// Every grid row is returned, blank ones included, with one string per data column. With no tabs,
// the result is empty.
std::vector<TExperimentSheet> TExperimentDataForm::Sheets() const {
    std::vector<TExperimentSheet> sheets;
    for (int s = 0; s < SheetCount(); ++s) {
        TNumberGrid* grid = Grid(s);
        TExperimentSheet sheet;
        sheet.Name = ToStd(tabs_->tabText(s));
        sheet.Header = columns_;
        for (int r = 0; r < grid->rowCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 1; c < grid->columnCount(); ++c)
                row.push_back(ToStd(grid->Text(r, c)));
            sheet.Rows.push_back(std::move(row));
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

void TExperimentDataForm::InsertRow(int row) {
    TNumberGrid* grid = Grid(tabs_->currentIndex());
    if (!grid) return;
    grid->blockSignals(true);
    // The new row goes above the clicked one, so every row-number cell is rewritten to keep the
    // numbers consecutive.
    grid->insertRow(row);
    for (int c = 1; c < grid->columnCount(); ++c)
        grid->SetText(row, c, "");
    for (int r = 0; r < grid->rowCount(); ++r) {
        grid->SetText(r, 0, QString::number(r + 1));
        grid->item(r, 0)->setBackground(grid->palette().button());
    }
    grid->blockSignals(false);
    modified_ = true;
}

void TExperimentDataForm::DeleteRow(int row) {
    TNumberGrid* grid = Grid(tabs_->currentIndex());
    // The last remaining row is never deleted.
    if (!grid || grid->rowCount() <= 1) return;
    grid->blockSignals(true);
    grid->removeRow(row);
    for (int r = 0; r < grid->rowCount(); ++r)
        grid->SetText(r, 0, QString::number(r + 1));
    grid->blockSignals(false);
    modified_ = true;
}

// Returns false with a message for a blank name, a name over 30 characters, or a name equal to
// another tab's. Keeping the tab's own current name is allowed.
bool TExperimentDataForm::RenameSheet(int index, const QString& name) {
    if (name.trimmed().isEmpty()) {
        ui_.error("\r\nA blank is not accepted in the sheet name.\t");
        return false;
    }
    if (name.size() > 30) {
        ui_.error("\r\nThe sheet name is up to 30 characters.\t");
        return false;
    }
    for (int s = 0; s < SheetCount(); ++s)
        if (s != index && tabs_->tabText(s) == name) {
            ui_.error("\r\n" + ToStd(name) + " has already existed !");
            return false;
        }
    tabs_->setTabText(index, name);
    modified_ = true;
    return true;
}

void TExperimentDataForm::DeleteSheet(int index) {
    const std::string name = ToStd(tabs_->tabText(index));
    // Only an explicit Yes deletes the sheet.
    if (ui_.ask("\r\nCould you delete [" + name + "] ?" + "\t") != Interaction::Answer::Yes) return;
    QWidget* page = tabs_->widget(index);
    tabs_->removeTab(index);
    delete page;
    modified_ = true;
    // The form never ends up with zero sheets; deleting the last one creates a fresh "Sheet1".
    if (SheetCount() == 0) {
        nextSheetNumber_ = 1;
        CreateSheet();
    }
}

// The check is by suffix and ignores case, so "Data.XLSX" is accepted.
bool TExperimentDataForm::DroppableFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "xlsx" || suffix == "xls" || suffix == "csv";
}

bool TExperimentDataForm::DropFile(const QString& path) {
    if (!DroppableFile(path)) return false;
    // A CSV drop replaces only the active sheet and does not ask to save. A workbook replaces all
    // tabs, so the save question comes first.
    if (QFileInfo(path).suffix().compare("csv", Qt::CaseInsensitive) == 0) return ImportCsv(path);
    if (!AskSaveChanges()) return false;
    return OpenWorkbook(path);
}

bool TExperimentDataForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tabs_->tabBar()) return QDialog::eventFilter(watched, event);
    // The first local file of a drop that is a workbook or a CSV file.
    auto droppedFile = [](const QMimeData* data) {
        if (data && data->hasUrls())
            for (const QUrl& url : data->urls())
                if (url.isLocalFile() && DroppableFile(url.toLocalFile())) return url.toLocalFile();
        return QString();
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (droppedFile(drag->mimeData()).isEmpty()) {
            drag->ignore();
        } else {
            drag->acceptProposedAction();
        }
        // Drag events are consumed here; the proposed action is accepted only when a usable file
        // is present.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = droppedFile(drop->mimeData());
        // A drop without a usable file is still consumed.
        if (path.isEmpty()) return true;
        drop->acceptProposedAction();
        DropFile(path);
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

bool TExperimentDataForm::AskSaveChanges() {
    if (!modified_) return true;
    const std::string file = path_.isEmpty() ? "a new Microsoft Excel document"
                                             : "'" + ToStd(QFileInfo(path_).fileName()) + "'";
    const std::string question =
        "\r\nDo you want to save changes made to " + (path_.isEmpty() ? file : file) + " ?" + "\t";
    // Returns true when the caller may discard the tabs, which happens after a successful save or
    // an answer of No. It returns false on Cancel, on a cancelled file choice, or on a failed
    // save.
    switch (ui_.ask(question)) {
    case Interaction::Answer::Yes: {
        QString p = path_;
        if ((p.isEmpty() || readOnly_) && ChooseFile)
            p = ChooseFile(true, tr("Workbook (*.xlsx *.xls)"));
        return !p.isEmpty() && SaveWorkbook(p);
    }
    case Interaction::Answer::No:
        return true;
    case Interaction::Answer::Cancel:
        return false;
    }
    return false;
}

bool TExperimentDataForm::OpenWorkbook(const QString& path) {
    std::vector<TExperimentSheet> sheets;
    try {
        // On an Error, the message is shown and the form is reset to one blank sheet, so the old
        // tabs are lost too.
        sheets = ReadExperimentWorkbook(ToStd(path), columns_);
    } catch (const Error& e) {
        ui_.error(e.what());
        NewSheets();
        return false;
    }
    Clear();
    nextSheetNumber_ = 1;
    for (const TExperimentSheet& sheet : sheets)
        AddSheet(sheet);
    // A workbook with no sheets still yields one. Numbering continues after the loaded count; for
    // example, 3 sheets make the next new sheet "Sheet4".
    if (SheetCount() == 0) CreateSheet();
    nextSheetNumber_ = SheetCount() + 1;
    path_ = path;
    // An unwritable file is marked read-only, so Save asks for another path.
    readOnly_ = !QFileInfo(path).isWritable();
    modified_ = false;
    tabs_->setCurrentIndex(0);
    UpdateCaption();
    return true;
}

bool TExperimentDataForm::SaveWorkbook(const QString& path) {
    try {
        // The state changes only after the write succeeds, so a failed save keeps the old path and
        // modified flag.
        WriteExperimentWorkbook(ToStd(path), Sheets());
    } catch (const Error& e) {
        ui_.error(e.what());
        return false;
    }
    path_ = path;
    readOnly_ = false;
    modified_ = false;
    UpdateCaption();
    return true;
}

bool TExperimentDataForm::ImportCsv(const QString& path) {
    std::ifstream in(ToStd(path), std::ios::binary);
    if (!in) {
        ui_.error("\r\nFile I/O error.\t");
        return false;
    }
    TExperimentSheet sheet;
    ImportSheetCsv(in, columns_, sheet);
    const int index = tabs_->currentIndex();
    sheet.Name = ToStd(tabs_->tabText(index));
    // The old grid is remembered before AddSheet appends the new one at the end.
    QWidget* old = tabs_->widget(index);
    AddSheet(sheet);
    // The new grid takes the place of the active one.
    QWidget* page = tabs_->widget(tabs_->count() - 1);
    tabs_->removeTab(tabs_->count() - 1);
    tabs_->removeTab(index);
    delete old;
    tabs_->insertTab(index, page, FromStd(sheet.Name));
    tabs_->setCurrentIndex(index);
    modified_ = true;
    return true;
}

bool TExperimentDataForm::ExportCsv(const QString& path) {
    std::vector<TExperimentSheet> sheets = Sheets();
    const int index = tabs_->currentIndex();
    // With no tab open, nothing is written.
    if (index < 0) return false;
    std::ostringstream out;
    ExportSheetCsv(sheets[index], out);
    try {
        WriteFileAtomically(ToStd(path), out.str());
    } catch (const Error&) {
        ui_.error("\r\nFile I/O error.\t");
        return false;
    }
    return true;
}

void TExperimentDataForm::Next() {
    // Next does nothing until conditions_ is set.
    if (!conditions_) return;
    // With unsaved edits, only Yes lets the estimation proceed; saving is not offered here.
    if (modified_ &&
        ui_.ask("\r\nTime Course Datasets do not save.\t\r\nCould you start estimation ?") !=
            Interaction::Answer::Yes)
        return;
    std::vector<TExperimentSheet> sheets = Sheets();
    TSheetCheck check = AcceptExperimentSheets(sheets, columns_, *conditions_);
    if (!check.Accepted()) {
        // A start time that is not 0 was set to "0" for the user.
        if (check.Sheet >= 0 && check.Row >= 0 && check.Column >= 0) {
            TNumberGrid* grid = Grid(check.Sheet);
            const std::string& text = sheets[check.Sheet].Rows[check.Row][check.Column];
            grid->blockSignals(true);
            // Grid columns are one to the right of sheet columns because column 0 holds row
            // numbers. Signals are blocked so this write-back does not set modified_.
            grid->SetText(check.Row, check.Column + 1, FromStd(text));
            grid->blockSignals(false);
            tabs_->setCurrentIndex(check.Sheet);
            grid->setCurrentCell(check.Row, check.Column + 1);
            grid->setFocus();
        }
        ui_.error(check.Message);
        return;
    }
    // The dialog is accepted only after all sheets pass the check.
    accept();
}

} // namespace kr
