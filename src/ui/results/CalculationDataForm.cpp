/*
 * A main window showing numerical time course data: one read-only table per run, with an
 * optimization results panel beside it that stays hidden until results are set. The constructor
 * builds only the frame; Refill creates the tabs, each with its own model over source_.Data. Save
 * As writes either the current tab as CSV or all tabs as a workbook that includes the results.
 * Export always writes the current tab as CSV, and any failed write shows one I/O error message.
 */
#include "ui/results/CalculationDataForm.h"

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Interaction.h"
#include "results/CalculationCsv.h"
#include "results/Workbook.h"
#include "ui/results/CalculationTableModel.h"
#include "ui/results/OptimizationResultsPanel.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

#include <sstream>

namespace kr {

TCalculationDataForm::TCalculationDataForm(const TResultSource& source, Interaction& ui,
                                           QWidget* parent)
    : QMainWindow(parent), source_(source), ui_(ui) {
    setWindowTitle("Numerical Time Course Data");
    tabs_ = new QTabWidget;
    tabs_->setDocumentMode(true);
    resultsPanel_ = new TOptimizationResultsPanel;
    // Stays hidden until SetOptimizationResults passes results.
    resultsPanel_->setVisible(false);
    auto* splitter = new QSplitter;
    splitter->addWidget(resultsPanel_);
    splitter->addWidget(tabs_);
    // Only the tabs stretch, so extra width goes to the tables rather than to the panel.
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    SaveAction = new QAction("Save &As...", this);
    SaveAction->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ExportAction = new QAction("&Export...", this);
    ExitAction = new QAction("E&xit", this);
    QMenu* file = menuBar()->addMenu(" File ");
    file->addAction(SaveAction);
    file->addAction(ExportAction);
    file->addSeparator();
    file->addAction(ExitAction);
    QToolBar* bar = addToolBar("Tool Bar");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(SaveAction);
    connect(SaveAction, &QAction::triggered, this, [this] {
        QString path = ChooseFile(this, "Save As",
                                  "Excel Workbook (*.xlsx);;Excel 97-2003 Workbook (*.xls);;CSV "
                                  "(Comma delimited) (*.csv)");
        // An empty path writes nothing.
        if (!path.isEmpty()) SaveAs(path);
    });
    connect(ExportAction, &QAction::triggered, this, [this] {
        QString path = ChooseFile(this, "Export", "CSV (Comma delimited) (*.csv)");
        if (!path.isEmpty()) Export(path);
    });
    connect(ExitAction, &QAction::triggered, this, &QWidget::close);
    resize(760, 520);
}

int TCalculationDataForm::TabCount() const {
    return tabs_->count();
}

QTableView* TCalculationDataForm::Table(int tab) const {
    return qobject_cast<QTableView*>(tabs_->widget(tab));
}

void TCalculationDataForm::Refill() {
    // removeTab does not delete the page, so each page is deleted here; its model, parented to the
    // table, goes with it.
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        delete page;
    }
    const QFont font("Tahoma", 8);
    // Without data no tab is made.
    const int runs = source_.Data ? source_.Data->RunCount : 0;
    for (int run = 0; run < runs; ++run) {
        auto* table = new QTableView;
        table->setFont(font);
        table->setModel(new TCalculationTableModel(*source_.Data, run, table));
        table->verticalHeader()->setVisible(false);
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
        table->horizontalHeader()->setDefaultSectionSize(120);
        table->horizontalHeader()->setFont(font);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(table, &QTableView::clicked, this,
                [this, table](const QModelIndex& index) { OnCellClicked(table, index); });
        tabs_->addTab(table, QString::fromStdString(source_.Caption(run)));
        // Lets the window repaint between runs while user input stays queued, so no click acts on
        // a half-built set of tabs.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // With a single run the tab bar is hidden.
    tabs_->tabBar()->setVisible(!source_.SingleRun());
    tabs_->setCurrentIndex(0);
}

void TCalculationDataForm::Detach() {
    // The static_cast relies on Refill giving every tab a TCalculationTableModel.
    for (int tab = 0; tab < tabs_->count(); ++tab)
        static_cast<TCalculationTableModel*>(Table(tab)->model())->Detach();
}

void TCalculationDataForm::SetOptimizationResults(const TOptimizationResults* results) {
    // Kept for the workbook that SaveAs writes; null hides the panel.
    results_ = results;
    resultsPanel_->setVisible(results != nullptr);
    if (results) resultsPanel_->Show(*results);
}

void TCalculationDataForm::OnCellClicked(QTableView* table, const QModelIndex& index) {
    // The time column selects the whole row; any other cell only itself.
    if (index.column() == 0) {
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->selectRow(index.row());
    } else {
        table->setSelectionBehavior(QAbstractItemView::SelectItems);
        table->setCurrentIndex(index);
    }
}

bool TCalculationDataForm::WriteActiveCsv(const QString& path) {
    auto* table = Table(tabs_->currentIndex());
    // With no tabs the current index is -1, which yields no widget; that case, or missing data,
    // returns false, and the callers report it as an I/O error.
    if (!table || !source_.Data) return false;
    // The run is taken from the model of the current tab.
    const int run = static_cast<TCalculationTableModel*>(table->model())->Run();
    std::ostringstream out;
    WriteCalculationCsv(*source_.Data, run, out, CsvNumberForm::Table);
    WriteFileAtomically(path.toStdString(), out.str());
    return true;
}

bool TCalculationDataForm::SaveAs(const QString& path) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool written = false;
    try {
        // Only a .csv suffix, in any letter case, takes the single-tab CSV path; every other
        // suffix goes to the workbook writer with all tabs.
        if (QFileInfo(path).suffix().compare("csv", Qt::CaseInsensitive) == 0) {
            written = WriteActiveCsv(path);
        } else {
            std::vector<std::string> captions;
            for (int tab = 0; tab < tabs_->count(); ++tab)
                captions.push_back(tabs_->tabText(tab).toStdString());
            std::vector<TCalculationTable> tables = BuildCalculationTables(*source_.Data, captions);
            SaveCalculationWorkbook(path.toStdString(), tables, results_);
            written = true;
        }
    } catch (const Error&) {
        // An Error from either writer ends in the same failure message.
        written = false;
    }
    // The cursor is restored before the error box, so the box does not show the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!written) ui_.error(CalculationFileIOErrorMessage);
    return written;
}

bool TCalculationDataForm::Export(const QString& path) {
    bool written = false;
    try {
        // The suffix is ignored here; the current tab is always written as CSV.
        written = WriteActiveCsv(path);
    } catch (const Error&) {
        written = false;
    }
    if (!written) ui_.error(CalculationFileIOErrorMessage);
    return written;
}

} // namespace kr
