/*
 * Builds the window shared by the result graphs: a splitter with a hidden optimization-results
 * panel left of the chart tabs, the File and Edit menus, and a tool bar whose actions save, copy
 * and open the preferences. RebuildGraph discards every tab and then calls the subclass hooks
 * PageCount, FillChart and ApplyAxisSettings to create and scale one chart per page. Accepting the
 * preference dialog triggers a rebuild that keeps the active tab. File names come from the
 * replaceable ChooseFile, and errors go to the Interaction object.
 */
#include "ui/results/GraphForm.h"

#include "platform/Interaction.h"
#include "ui/results/OptimizationResultsPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>

namespace kr {

namespace {
constexpr const char* ChartIOErrorMessage = "\r\nFile I/O Error !!";
}

TGraphForm::TGraphForm(const TResultSource& source, Interaction& ui, QWidget* parent)
    : QMainWindow(parent), UI(ui), source_(source) {
    tabs_ = new QTabWidget;
    tabs_->setDocumentMode(true);
    resultsPanel_ = new TOptimizationResultsPanel;
    resultsPanel_->setVisible(false);
    splitter_ = new QSplitter;
    splitter_->addWidget(resultsPanel_);
    splitter_->addWidget(tabs_);
    splitter_->setStretchFactor(1, 1);
    setCentralWidget(splitter_);
    SaveAction = new QAction("Save &As...", this);
    SaveAction->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    CopyAction = new QAction("&Copy", this);
    CopyAction->setShortcut(QKeySequence::Copy);
    PreferenceAction = new QAction("&Preference...", this);
    PreferenceAction->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ExitAction = new QAction("E&xit", this);
    QMenu* file = menuBar()->addMenu(" File ");
    file->addAction(SaveAction);
    file->addSeparator();
    file->addAction(ExitAction);
    editMenu_ = menuBar()->addMenu(" Edit ");
    editMenu_->addAction(CopyAction);
    editMenu_->addAction(PreferenceAction);
    toolBar_ = addToolBar("Tool Bar");
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar_->addAction(SaveAction);
    toolBar_->addAction(CopyAction);
    toolBar_->addAction(PreferenceAction);
    connect(SaveAction, &QAction::triggered, this, &TGraphForm::OnSave);
    connect(CopyAction, &QAction::triggered, this, &TGraphForm::OnCopy);
    connect(PreferenceAction, &QAction::triggered, this, &TGraphForm::OnPreference);
    connect(ExitAction, &QAction::triggered, this, &QWidget::close);
    // The index is -1 when the last tab goes away, so nothing is applied then.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab >= 0) ApplyAxisSettings(tab);
    });
    resize(820, 560);
}

void TGraphForm::AddSidePanel(QWidget* panel) {
    splitter_->addWidget(panel);
    // The side panel goes right of the tabs, keeps its width when the window resizes and can be
    // collapsed with the splitter.
    splitter_->setStretchFactor(splitter_->count() - 1, 0);
    splitter_->setCollapsible(splitter_->count() - 1, true);
}

int TGraphForm::TabCount() const {
    return tabs_->count();
}

TExtChart* TGraphForm::Chart(int tab) const {
    // Null when the index is out of range or the page is not a chart.
    return qobject_cast<TExtChart*>(tabs_->widget(tab));
}

TExtChart* TGraphForm::ActiveChart() const {
    return Chart(tabs_->currentIndex());
}

void TGraphForm::RebuildGraph() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    // Restores updates and the cursor on every way out of this method, including an exception from
    // a subclass hook.
    struct Restore {
        TGraphForm* form;
        ~Restore() {
            form->setUpdatesEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } restore{this};
    // Blocked so that removing and adding tabs does not run ApplyAxisSettings on half-built
    // charts. Each chart gets its settings explicitly below, and the setCurrentIndex(0) further
    // down also stays silent.
    const QSignalBlocker blocker(tabs_);
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        // removeTab does not delete the page widget, so it is deleted here.
        delete page;
    }
    const int pages = PageCount();
    for (int page = 0; page < pages; ++page) {
        auto* chart = new TExtChart;
        tabs_->addTab(chart, PageCaption(page));
        connect(chart, &TExtChart::UndoZoom, this, [this, chart] {
            // Looks the chart up when the signal arrives instead of capturing the loop's index. A
            // chart no longer in the tabs gives -1 and is ignored.
            int tab = tabs_->indexOf(chart);
            if (tab >= 0) {
                ApplyAxisSettings(tab);
                chart->replot();
            }
        });
        connect(
            chart, &TExtChart::SeriesDoubleClicked, this,
            [this, chart](QCPAbstractPlottable* series) { OnSeriesDoubleClicked(*chart, series); });
        chart->SetFoot(QString::fromStdString(source_.Foot));
        FillChart(*chart, page);
        ApplyAxisSettings(page);
    }
    tabs_->tabBar()->setVisible(TabStripShown());
    tabs_->setCurrentIndex(0);
    AfterRebuild();
    resultsPanel_->setVisible(results_ != nullptr);
    if (results_) resultsPanel_->Show(*results_);
    // Charts are replotted only once every tab is filled, scaled and the results panel set.
    for (int tab = 0; tab < tabs_->count(); ++tab)
        Chart(tab)->replot();
}

void TGraphForm::SetOptimizationResults(const TOptimizationResults* results) {
    results_ = results;
    resultsPanel_->setVisible(results != nullptr);
    if (results) resultsPanel_->Show(*results);
}

int TGraphForm::PageCount() const {
    // No data gives no tabs.
    return source_.Data ? source_.Data->RunCount : 0;
}

QString TGraphForm::PageCaption(int page) const {
    return QString::fromStdString(source_.Caption(page));
}

bool TGraphForm::SaveActiveChart(const QString& path) {
    TExtChart* chart = ActiveChart();
    // A missing chart (no tabs) is reported as the same I/O error as a failed write.
    if (!chart || !chart->SaveChart(path)) {
        UI.error(ChartIOErrorMessage);
        return false;
    }
    return true;
}

void TGraphForm::OnSave() {
    // The format comes from the path's extension in SaveChart, not from the chosen filter.
    // ChooseSaveFile adds the filter's extension only when the name has none.
    QString path = ChooseFile(this, "Save As",
                              "Bitmap Images (*.bmp);;PNG Images (*.png);;PDF Documents "
                              "(*.pdf);;SVG Drawings (*.svg)");
    if (!path.isEmpty()) SaveActiveChart(path);
}

void TGraphForm::OnCopy() {
    if (TExtChart* chart = ActiveChart()) QApplication::clipboard()->setPixmap(chart->Picture());
}

void TGraphForm::OnPreference() {
    QDialog* dialog = MakePreferenceDialog();
    // The dialog deletes itself when closed. open() returns at once, so the rebuild runs later
    // from the accepted signal.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this] {
        int active = tabs_->currentIndex();
        RebuildGraph();
        // The previous tab comes back only if the rebuilt graph still has that many tabs;
        // otherwise tab 0 stays current.
        if (active >= 0 && active < tabs_->count()) tabs_->setCurrentIndex(active);
    });
    dialog->open();
    emit PreferenceOpened(dialog);
}

} // namespace kr
