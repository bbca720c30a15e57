#include "ui/analyses/VirtualLabForm.h"

#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/results/AxisTitle.h"
#include "ui/results/GraphPreferences.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace kr {

namespace {

// The series colours of the live graph, one per variable in turn.
QColor SeriesColour(int index) {
    static const QColor colours[] = {QColor(0, 0, 255),   QColor(255, 0, 0),   QColor(0, 128, 0),
                                     QColor(255, 128, 0), QColor(128, 0, 128), QColor(0, 128, 128),
                                     QColor(128, 64, 0),  QColor(255, 0, 255), QColor(64, 64, 64),
                                     QColor(0, 160, 255)};
    return colours[index % (sizeof colours / sizeof colours[0])];
}

// Window widths: without and with a right value axis.
constexpr int NarrowWidth = 939;
constexpr int WideWidth = 999;

QColor RgbOf(std::uint32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A value axis over its visible series, from 0 (or below it) with a margin above.
void RescaleValues(QCustomPlot* plot, QCPAxis* axis) {
    bool any = false;
    QCPRange range(0.0, 0.0);
    for (int i = 0; i < plot->graphCount(); ++i) {
        if (!plot->graph(i)->visible() || plot->graph(i)->valueAxis() != axis) continue;
        bool found = false;
        QCPRange r = plot->graph(i)->getValueRange(found);
        if (!found) continue;
        range.expand(r);
        any = true;
    }
    if (!any || range.upper <= range.lower) range.upper = range.lower + 1.0;
    axis->setRange(range.lower, range.upper + 0.05 * (range.upper - range.lower));
}

QString GridValue(double value) {
    return FromStd(FormatExponent(value, 8, 1));
}

} // namespace

TBreakPointsForm::TBreakPointsForm(const std::array<double, 5>& values, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Break Points"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (int i = 0; i < 5; ++i) {
        auto* field = new QDoubleSpinBox;
        field->setRange(0, 10000);
        field->setSingleStep(10);
        field->setDecimals(3);
        field->setObjectName(QString("breakPoint%1").arg(i + 1));
        form->addRow(tr("Break Point %1").arg(i + 1), field);
        fields_.push_back(field);
    }
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton(tr("Clear"));
    auto* ok = new QPushButton(tr("Ok"));
    auto* cancel = new QPushButton(tr("Cancel"));
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(clear, &QPushButton::clicked, this, [this] { SetValues({}); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetValues(values);
}

std::array<double, 5> TBreakPointsForm::Values() const {
    std::array<double, 5> values{};
    for (int i = 0; i < 5; ++i)
        values[i] = fields_[i]->value();
    return values;
}

void TBreakPointsForm::SetValues(const std::array<double, 5>& values) {
    for (int i = 0; i < 5; ++i)
        fields_[i]->setValue(values[i]);
}

TVirtualLabForm::TVirtualLabForm(TVirtualLab& lab, TConfigurationDataset& dataset,
                                 TVLConditions& conditions, Interaction& ui, QWidget* parent)
    : QDialog(parent), lab_(lab), dataset_(dataset), conditions_(conditions), ui_(ui) {
    setWindowTitle(tr("Virtual Lab"));
    const TMathematicalModel& model = dataset.Model;
    const int variables = model.ReactantCount;

    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(tr("Time:")));
    time_ = new QLabel("0.0 ");
    time_->setObjectName("time");
    time_->setMinimumWidth(90);
    time_->setFrameShape(QFrame::Panel);
    time_->setFrameShadow(QFrame::Sunken);
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeRow->addWidget(time_);
    timeRow->addStretch();
    left->addLayout(timeRow);

    bool anyAmount = false;
    for (int i = 1; i <= variables; ++i)
        anyAmount = anyAmount || (i < static_cast<int>(model.IsAmount.size()) && model.IsAmount[i]);
    gridCaption_ = new QLabel(anyAmount ? tr("Amount, Concentration, Value, Size")
                                        : tr("Concentration, Value, Size"));
    left->addWidget(gridCaption_);
    grid_ = new QTableWidget(variables, 2);
    grid_->setObjectName("values");
    grid_->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 90);
    grid_->setItemDelegateForColumn(1, new TNumberCellDelegate(grid_, " ()*/"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < variables; ++i) {
        auto* name = new QTableWidgetItem(FromStd(model.VariableNames[i + 1]));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(i, 0, name);
        grid_->setItem(i, 1, new QTableWidgetItem(GridValue(lab.InitialRow()[i + 1])));
    }
    grid_->setMinimumWidth(250);
    left->addWidget(grid_, 1);
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (paused_ && !validating_ && item->column() == 1) ValidateRow(item->row());
    });

    left->addWidget(new QLabel(tr("Status")));
    status_ = new QPlainTextEdit;
    status_->setObjectName("status");
    status_->setReadOnly(true);
    status_->setMaximumHeight(90);
    left->addWidget(status_);

    auto* buttons = new QGridLayout;
    start_ = new QPushButton(tr("Start"));
    cancel_ = new QPushButton(tr("Cancel"));
    ok_ = new QPushButton(tr("Ok"));
    abort_ = new QPushButton(tr("Abort"));
    pause_ = new QPushButton(tr("Pause"));
    restart_ = new QPushButton(tr("Restart"));
    preferences_ = new QPushButton(tr("Graph Preferences..."));
    breakPoints_ = new QPushButton(tr("Set Break Points..."));
    buttons->addWidget(start_, 0, 0);
    buttons->addWidget(ok_, 0, 0);
    buttons->addWidget(abort_, 0, 1);
    buttons->addWidget(cancel_, 0, 1);
    buttons->addWidget(pause_, 1, 0);
    buttons->addWidget(restart_, 1, 1);
    buttons->addWidget(preferences_, 2, 0, 1, 2);
    buttons->addWidget(breakPoints_, 3, 0, 1, 2);
    left->addLayout(buttons);
    top->addLayout(left);

    graph_ = new QCustomPlot;
    graph_->setObjectName("liveGraph");
    // The intervals between the live graph's replots while the run goes on.
    connect(graph_, &QCustomPlot::afterReplot, this, [this] {
        if (!thread_.joinable() || ended_ || paused_) return;
        const auto now = std::chrono::steady_clock::now();
        repaintMs_.push_back(std::chrono::duration<double, std::milli>(now - lastRepaint_).count());
        lastRepaint_ = now;
    });
    graph_->setMinimumSize(600, 480);
    graph_->legend->setVisible(true);
    graph_->legend->setFont(QFont(font().family(), 8));
    graph_->xAxis->setLabel(tr("Time"));
    for (int i = 0; i < variables; ++i) {
        QCPGraph* series = graph_->addGraph();
        series->setName(FromStd(model.VariableNames[i + 1]));
        series->setPen(QPen(SeriesColour(i), 1.5));
        series->addData(0.0, lab.InitialRow()[i + 1]);
    }
    BuildAxisTitles();
    // The titles are broken into lines anew when the graph's height changes.
    graph_->installEventFilter(this);
    graph_->xAxis->setRange(0, dataset.CalcData.DataEndTime);
    RefreshAxes();
    top->addWidget(graph_, 1);

    // Ready.
    ok_->hide();
    abort_->hide();
    pause_->setEnabled(false);
    restart_->setEnabled(false);
    Status("Ready", true);
    ShowNextBreakPoint();
    connect(start_, &QPushButton::clicked, this, &TVirtualLabForm::OnStart);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(pause_, &QPushButton::clicked, this, &TVirtualLabForm::OnPause);
    connect(restart_, &QPushButton::clicked, this, &TVirtualLabForm::OnRestart);
    connect(abort_, &QPushButton::clicked, this, &TVirtualLabForm::OnAbort);
    connect(ok_, &QPushButton::clicked, this, &TVirtualLabForm::OnOk);
    connect(breakPoints_, &QPushButton::clicked, this, &TVirtualLabForm::OnBreakPoints);
    connect(preferences_, &QPushButton::clicked, this, [this] {
        emit GraphPreferencesRequested();
        GraphPreferencesChanged();
    });
    connect(
        graph_, &QCustomPlot::plottableDoubleClick, this,
        [this](QCPAbstractPlottable* series, int, QMouseEvent*) { OnSeriesDoubleClicked(series); });

    // The run reports on its own thread; the window shows it on the GUI thread.
    lab_.OnOutput = [this](const TVLOutput& out) {
        QMetaObject::invokeMethod(
            this, [this, out] { ShowOutput(out); }, Qt::QueuedConnection);
    };
    lab_.OnResume = [this](bool mode) {
        QMetaObject::invokeMethod(
            this, [this, mode] { ShowResume(mode); }, Qt::QueuedConnection);
    };
    EditBreakPoints = [this](std::array<double, 5>& values) {
        TBreakPointsForm form(values, this);
        if (form.exec() != QDialog::Accepted) return false;
        values = form.Values();
        return true;
    };
    resize(NarrowWidth, 560);
}

TVirtualLabForm::~TVirtualLabForm() {
    StopThread();
    lab_.OnOutput = {};
    lab_.OnResume = {};
    if (preference_ && savedLists_.size() == 5) {
        preference_->GraphVariables = std::move(savedLists_[0]);
        preference_->SelectedVariables = std::move(savedLists_[1]);
        preference_->LeftAxisVariables = std::move(savedLists_[2]);
        preference_->RightAxisVariables = std::move(savedLists_[3]);
        preference_->UnselectedVariables = std::move(savedLists_[4]);
    }
}

void TVirtualLabForm::UseGraphPreference(TTimeCourseGraphPreference& preference) {
    preference_ = &preference;
    savedLists_ = {preference.GraphVariables, preference.SelectedVariables,
                   preference.LeftAxisVariables, preference.RightAxisVariables,
                   preference.UnselectedVariables};
    std::vector<std::string> names;
    for (int i = 0; i < graph_->graphCount(); ++i)
        names.push_back(ToStd(graph_->graph(i)->name()));
    preference.GraphVariables = names;
    preference.SelectedVariables = names;
    preference.LeftAxisVariables = names;
    preference.RightAxisVariables.clear();
    preference.UnselectedVariables.clear();
    ApplySeriesPens();
    graph_->replot();
}

void TVirtualLabForm::ApplySeriesPens() {
    if (!preference_) return;
    for (int i = 0; i < graph_->graphCount(); ++i)
        graph_->graph(i)->setPen(
            QPen(RgbOf(preference_->VariableColours[i % 25]), preference_->LineWidth));
}

void TVirtualLabForm::GraphPreferencesChanged() {
    if (!preference_) return;
    ApplySeriesPens();
    bool anyRight = false;
    for (int i = 0; i < graph_->graphCount(); ++i) {
        QCPGraph* series = graph_->graph(i);
        const std::string name = ToStd(series->name());
        const auto& rightList = preference_->RightAxisVariables;
        const bool onRight = std::find(rightList.begin(), rightList.end(), name) != rightList.end();
        series->setValueAxis(onRight ? graph_->yAxis2 : graph_->yAxis);
        anyRight = anyRight || onRight;
    }
    BuildAxisTitles();
    graph_->yAxis2->setVisible(anyRight);
    RefreshAxes();
    resize(anyRight ? WideWidth : NarrowWidth, height());
}

void TVirtualLabForm::BuildAxisTitles() {
    // Beyond a few lines the names would crowd the graph; its legend names them all.
    constexpr int MaxTitleLines = 3;
    QStringList names[2];
    for (int i = 0; i < graph_->graphCount(); ++i) {
        const QCPGraph* series = graph_->graph(i);
        names[series->valueAxis() == graph_->yAxis2 ? 1 : 0] << series->name();
    }
    const int height = graph_->height();
    graph_->yAxis->setLabel(BuildAxisTitle(names[0], height, MaxTitleLines));
    graph_->yAxis2->setLabel(BuildAxisTitle(names[1], height, MaxTitleLines));
}

bool TVirtualLabForm::eventFilter(QObject* object, QEvent* event) {
    if (object == graph_ && event->type() == QEvent::Resize) {
        const QString left = graph_->yAxis->label(), right = graph_->yAxis2->label();
        BuildAxisTitles();
        if (graph_->yAxis->label() != left || graph_->yAxis2->label() != right)
            graph_->replot(QCustomPlot::rpQueuedReplot);
    }
    return QDialog::eventFilter(object, event);
}

void TVirtualLabForm::RefreshAxes() {
    RescaleValues(graph_, graph_->yAxis);
    RescaleValues(graph_, graph_->yAxis2);
    if (!preference_) return;
    if (!preference_->LeftAxisAuto)
        graph_->yAxis->setRange(preference_->LeftAxisMin, preference_->LeftAxisMax);
    if (!preference_->RightAxisAuto)
        graph_->yAxis2->setRange(preference_->RightAxisMin, preference_->RightAxisMax);
}

void TVirtualLabForm::OnSeriesDoubleClicked(QCPAbstractPlottable* series) {
    int index = -1;
    for (int i = 0; i < graph_->graphCount(); ++i)
        if (graph_->graph(i) == series) index = i;
    if (index < 0) return;
    const QColor colour = ChooseColourOf(this, series->pen().color());
    if (!colour.isValid()) return;
    if (preference_) preference_->VariableColours[index % 25] = colour.rgb() & 0xFFFFFF;
    QPen pen = series->pen();
    pen.setColor(colour);
    series->setPen(pen);
    graph_->replot();
}

void TVirtualLabForm::StopThread() {
    if (!thread_.joinable()) return;
    lab_.Abort();
    thread_.join();
}

QString TVirtualLabForm::StatusText() const {
    return status_->toPlainText();
}

QString TVirtualLabForm::TimeText() const {
    return time_->text();
}

void TVirtualLabForm::Status(const QString& text, bool clear) {
    if (clear) status_->clear();
    status_->appendPlainText(text);
}

void TVirtualLabForm::ShowNextBreakPoint() {
    // The status line of the next break point replaces an earlier one.
    QStringList lines = status_->toPlainText().split('\n');
    lines.removeIf([](const QString& line) { return line.startsWith("Next break point: "); });
    // At a break point the run has not yet chosen the next one: it follows from the time.
    std::optional<double> next = lab_.PendingBreakPoint();
    if (!next && paused_) next = NextBreakPoint(conditions_, lab_.CurrentTime());
    if (next) lines << FromStd(NextBreakPointText(*next));
    status_->setPlainText(lines.join('\n'));
}

void TVirtualLabForm::OnStart() {
    abort_->show();
    start_->hide();
    cancel_->hide();
    preferences_->setEnabled(false);
    breakPoints_->setEnabled(false);
    const bool mode = lab_.BreakPointMode();
    pause_->setEnabled(!mode);
    (mode ? abort_ : pause_)->setFocus();
    Status("Calculating...", true);
    if (mode)
        for (int i = 0; i < graph_->graphCount(); ++i)
            graph_->graph(i)->setVisible(false);
    lastRepaint_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] {
        int result = lab_.Run();
        QMetaObject::invokeMethod(
            this, [this, result] { RunEnded(result); }, Qt::QueuedConnection);
    });
}

void TVirtualLabForm::ShowOutput(const TVLOutput& out) {
    time_->setText(FromStd(FormatFixed(out.Time, 3)) + " ");
    const int variables = grid_->rowCount();
    graph_->xAxis->setRange(0, out.AxisEnd);
    for (int i = 0; i < variables && i + 1 < static_cast<int>(out.Values.size()); ++i) {
        graph_->graph(i)->addData(out.Time, out.Values[i + 1]);
        if (!paused_)
            grid_->item(i, 1)->setText(out.Hidden ? QString() : GridValue(out.Values[i + 1]));
    }
    if (!out.Hidden) {
        RefreshAxes();
        graph_->replot(QCustomPlot::rpQueuedReplot);
    }
    if (out.Paused) {
        paused_ = true;
        Status("Pause !!", true);
        ShowNextBreakPoint();
        pause_->setEnabled(false);
        restart_->setEnabled(true);
        preferences_->setEnabled(true);
        breakPoints_->setEnabled(true);
        for (int i = 0; i < graph_->graphCount(); ++i)
            graph_->graph(i)->setVisible(true);
        RefreshAxes();
        graph_->replot();
        stored_.clear();
        for (int i = 0; i < variables; ++i)
            stored_.push_back(grid_->item(i, 1)->text());
        grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                               QAbstractItemView::EditKeyPressed);
        grid_->setFocus();
        grid_->setCurrentCell(0, 1);
    }
}

bool TVirtualLabForm::ValidateRow(int row) {
    QTableWidgetItem* item = grid_->item(row, 1);
    if (row >= static_cast<int>(stored_.size())) return true;
    if (item->text() == stored_[row]) return true;
    TPerturbationCheck check = lab_.CheckPerturbation(row + 1, ToStd(item->text().trimmed()));
    validating_ = true;
    if (!check.Value) {
        item->setText(stored_[row]);
        validating_ = false;
        ui_.error(check.Message);
        return false;
    }
    item->setText(GridValue(*check.Value));
    validating_ = false;
    return true;
}

void TVirtualLabForm::OnPause() {
    lab_.Pause();
}

void TVirtualLabForm::OnRestart() {
    if (!paused_) return;
    CommitGridEdit(grid_);
    std::vector<std::pair<int, double>> changes;
    for (int i = 0; i < grid_->rowCount(); ++i) {
        if (!ValidateRow(i)) return;
        if (grid_->item(i, 1)->text() == stored_[i]) continue;
        auto check = lab_.CheckPerturbation(i + 1, ToStd(grid_->item(i, 1)->text()));
        if (check.Value) changes.emplace_back(i + 1, *check.Value);
    }
    // The changed variables jump at the pause time.
    for (const auto& [column, value] : changes)
        graph_->graph(column - 1)->addData(lab_.CurrentTime(), value);
    RefreshAxes();
    graph_->replot();
    paused_ = false;
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->clearSelection();
    restart_->setEnabled(false);
    preferences_->setEnabled(false);
    breakPoints_->setEnabled(false);
    Status("Calculating...", true);
    lab_.Restart(changes);
}

void TVirtualLabForm::ShowResume(bool breakPointMode) {
    ShowNextBreakPoint();
    pause_->setEnabled(!breakPointMode && !ended_);
    (breakPointMode ? abort_ : pause_)->setFocus();
    if (breakPointMode)
        for (int i = 0; i < graph_->graphCount(); ++i)
            graph_->graph(i)->setVisible(false);
}

void TVirtualLabForm::OnAbort() {
    paused_ = false;
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lab_.Abort();
}

void TVirtualLabForm::RunEnded(int result) {
    if (thread_.joinable()) thread_.join();
    // Outputs still queued are shown first.
    QCoreApplication::sendPostedEvents(this);
    ended_ = true;
    paused_ = false;
    pause_->setEnabled(false);
    restart_->setEnabled(false);
    // An ended run takes no more break points or graph changes (a pause had enabled them).
    preferences_->setEnabled(false);
    breakPoints_->setEnabled(false);
    abort_->hide();
    ok_->show();
    ok_->setFocus();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (lab_.FileFailed()) ui_.error(lab_.ErrorText());
    if (result == 1) {
        Status("Calculation error !!", true);
        Status(FromStd(lab_.ErrorText()));
    } else {
        Status("Calculation has been aborted !!", true);
        // The final values; tiny ones are shown as 0.
        const int n = graph_->graphCount();
        for (int i = 0; i < n; ++i) {
            QCPGraph* series = graph_->graph(i);
            series->setVisible(true);
            if (series->data()->isEmpty()) continue;
            double v = (series->data()->constEnd() - 1)->value;
            grid_->item(i, 1)->setText(GridValue(std::abs(v) < 1e-50 ? 0.0 : v));
        }
    }
    RefreshAxes();
    graph_->replot();
}

void TVirtualLabForm::OnOk() {
    lab_.Finish();
    accept();
}

void TVirtualLabForm::OnBreakPoints() {
    std::array<double, 5> values = conditions_.BreakPoints;
    if (!EditBreakPoints || !EditBreakPoints(values)) return;
    lab_.SetBreakPoints(values);
    ShowNextBreakPoint();
    (lab_.CurrentTime() != 0.0 ? restart_ : start_)->setFocus();
}

void TVirtualLabForm::reject() {
    // Closing while the run goes on ends it first; what was computed is kept as on "Ok".
    if (thread_.joinable()) {
        lab_.Abort();
        thread_.join();
        QCoreApplication::sendPostedEvents(this);
        lab_.Finish();
        QDialog::accept();
        return;
    }
    if (ended_) {
        OnOk();
        return;
    }
    QDialog::reject();
}

} // namespace kr
