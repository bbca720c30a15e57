/*
 * Builds and feeds the genetic algorithm's progress window. The report calls (StatusLine,
 * StatusMark, ClearStatus, Trial, Generation) arrive from the estimation thread, and each one
 * posts a lambda to this object with Qt::QueuedConnection. As a result, every widget change
 * happens later on the GUI thread, in the order the calls were made. Until ShowFinal sets
 * finished_, Abort and closing the window only raise AbortFlag; after that, Ok and closing end the
 * dialog. The chart's afterReplot hook records the time between replots for as long as the run
 * lasts.
 */
#include "ui/analyses/EstimationProgressForm.h"

#include "platform/NumberFormat.h"
#include "ui/analyses/AnalysisWidgets.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace kr {

TGAProgressForm::TGAProgressForm(const std::vector<TUnknownKineticVariable>& unknowns,
                                 int maxGeneration, QWidget* parent)
    : QDialog(parent), maxGeneration_(maxGeneration) {
    setWindowTitle(tr("Estimating..."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* facts = new QGridLayout;
    trial_ = new QLabel;
    generation_ = new QLabel;
    fitness_ = new QLabel;
    facts->addWidget(new QLabel(tr("Trial")), 0, 0);
    facts->addWidget(trial_, 0, 1);
    facts->addWidget(new QLabel(tr("Generation")), 1, 0);
    facts->addWidget(generation_, 1, 1);
    facts->addWidget(new QLabel(tr("Elite individual fitness")), 2, 0);
    facts->addWidget(fitness_, 2, 1);
    facts->addWidget(new QLabel("%"), 2, 2);
    left->addLayout(facts);
    left->addWidget(new QLabel(tr("Estimated values")));
    // One row per unknown. Column 1 starts as an empty item, so ShowGeneration and ShowFinal can
    // call setText on item(i, 1) without checking for null.
    values_ = new QTableWidget(static_cast<int>(unknowns.size()), 2);
    values_->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    values_->verticalHeader()->hide();
    values_->horizontalHeader()->setStretchLastSection(true);
    values_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < values_->rowCount(); ++i) {
        values_->setItem(i, 0, new QTableWidgetItem(FromStd(unknowns[i].Name)));
        values_->setItem(i, 1, new QTableWidgetItem);
    }
    values_->setMaximumHeight(140);
    left->addWidget(values_);
    left->addWidget(new QLabel(tr("Status")));
    status_ = new QPlainTextEdit;
    status_->setReadOnly(true);
    status_->setTextInteractionFlags(Qt::NoTextInteraction);
    left->addWidget(status_, 1);
    auto* buttons = new QHBoxLayout;
    abort_ = new QPushButton(tr("Abort"));
    ok_ = new QPushButton(tr("Ok"));
    ok_->hide();
    buttons->addStretch();
    buttons->addWidget(abort_);
    buttons->addWidget(ok_);
    left->addLayout(buttons);
    top->addLayout(left);

    chart_ = new QCustomPlot;
    chart_->setObjectName("fitnessChart");
    chart_->setMinimumSize(420, 320);
    chart_->addGraph();
    chart_->graph(0)->setPen(QPen(QColor(200, 0, 0), 1.5));
    chart_->graph(0)->setName(tr("Elite individual fitness"));
    chart_->xAxis->setLabel(tr("Generation"));
    chart_->yAxis->setLabel(tr("Fitness [%]"));
    // The generation axis starts at 0..100 with a tick every 20, and stays that way until
    // ShowGeneration widens it.
    chart_->xAxis->setRange(0, 100);
    // ShowGeneration later casts this ticker back with qSharedPointerCast, so it must stay a
    // QCPAxisTickerFixed.
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(20);
    chart_->xAxis->setTicker(ticker);
    chart_->xAxis->setNumberFormat("f");
    chart_->xAxis->setNumberPrecision(0);
    top->addWidget(chart_, 1);

    // Abort leaves the window open; it only raises the atomic flag, which the other thread can
    // read.
    connect(abort_, &QPushButton::clicked, this, [this] { AbortFlag = true; });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // The intervals between the chart's replots while the estimation runs (queued replots
    // of several generations are drawn once).
    lastRepaint_ = std::chrono::steady_clock::now();
    // The first interval is measured from construction. Once finished_ is set, replots are no
    // longer recorded, so RepaintIntervals covers only the run.
    connect(chart_, &QCustomPlot::afterReplot, this, [this] {
        if (finished_) return;
        const auto now = std::chrono::steady_clock::now();
        repaintMs_.push_back(std::chrono::duration<double, std::milli>(now - lastRepaint_).count());
        lastRepaint_ = now;
    });
    resize(900, 460);
}

// While the run is going, Escape or the close button raises AbortFlag instead of closing. The
// dialog rejects normally only after ShowFinal.
void TGAProgressForm::reject() {
    if (finished_)
        QDialog::reject();
    else
        AbortFlag = true;
}

QString TGAProgressForm::StatusText() const {
    return status_->toPlainText();
}

void TGAProgressForm::StatusLine(const std::string& text) {
    QString line = FromStd(text);
    // Carriage returns are dropped so that "\r\n" texts split into clean lines.
    line.remove('\r');
    QMetaObject::invokeMethod(
        this,
        [this, line] {
            // Each non-empty line becomes its own paragraph, and blank lines are lost. For
            // example, "\r\nDone.\t" yields one paragraph, "Done.\t".
            for (const QString& part : line.split('\n', Qt::SkipEmptyParts))
                status_->appendPlainText(part);
        },
        Qt::QueuedConnection);
}

void TGAProgressForm::StatusMark(const std::string& text) {
    QString mark = FromStd(text);
    mark.remove('\r');
    QMetaObject::invokeMethod(
        this,
        [this, mark] {
            // Unlike StatusLine, this appends the text to the end of the last paragraph without
            // starting a new line.
            QTextCursor cursor = status_->textCursor();
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(mark);
        },
        Qt::QueuedConnection);
}

void TGAProgressForm::ClearStatus() {
    QMetaObject::invokeMethod(
        this, [this] { status_->clear(); }, Qt::QueuedConnection);
}

void TGAProgressForm::Trial(int trial, int total) {
    QMetaObject::invokeMethod(
        this,
        [this, trial, total] {
            trial_->setText(QString("%1 / %2").arg(trial).arg(total));
            // Each trial starts a fresh curve, and the generation range goes back to 0..100.
            chart_->graph(0)->data()->clear();
            chart_->xAxis->setRange(0, 100);
        },
        Qt::QueuedConnection);
}

void TGAProgressForm::Generation(int generation, const std::vector<double>& values,
                                 double fitness) {
    QMetaObject::invokeMethod(
        this, [this, generation, values, fitness] { ShowGeneration(generation, values, fitness); },
        Qt::QueuedConnection);
}

void TGAProgressForm::ShowGeneration(int generation, const std::vector<double>& values,
                                     double fitness) {
    generation_->setText(QString("%1 / %2").arg(generation).arg(maxGeneration_));
    fitness_->setText(FromStd(FitnessText(fitness, 4)) + " ");
    // Only as many rows are filled as both the table and the values vector have.
    for (int i = 0; i < values_->rowCount() && i < static_cast<int>(values.size()); ++i)
        values_->item(i, 1)->setText(FromStd(FormatExponent(values[i], 8, 1)));
    chart_->graph(0)->addData(generation, fitness);
    // The generation axis grows to twice the generation reached (at most the limit).
    const double upper = chart_->xAxis->range().upper;
    // Worked example with maxGeneration 500 and range 0..100: reaching generation 100 gives top =
    // min(200, 500) = 200 with a tick of 40; reaching 200 gives 400 with a tick of 80; reaching
    // 400 gives min(800, 500) = 500 with a tick of 100. Generation 0 never widens the axis.
    if (generation != 0 && generation >= upper && generation <= maxGeneration_) {
        const double top = std::min(2.0 * generation, static_cast<double>(maxGeneration_));
        chart_->xAxis->setRange(0, top);
        qSharedPointerCast<QCPAxisTickerFixed>(chart_->xAxis->ticker())->setTickStep(top / 5);
    }
    // Fits the fitness axis to the points inside the visible generation range, so it can shrink as
    // well as grow.
    chart_->graph(0)->rescaleValueAxis(false, true);
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TGAProgressForm::ShowFinal(const std::vector<double>& values, double fitness,
                                const QString& status) {
    // First delivers any report lambdas still queued for this object, so a late Generation cannot
    // overwrite the final values shown below.
    QCoreApplication::sendPostedEvents(this);
    finished_ = true;
    abort_->hide();
    ok_->show();
    trial_->setText("- ");
    generation_->setText(QString("0 / %1").arg(maxGeneration_));
    // MissingValue leaves the field blank instead of showing a number.
    fitness_->setText(fitness == MissingValue ? QString() : FromStd(FitnessText(fitness, 4)) + " ");
    for (int i = 0; i < values_->rowCount() && i < static_cast<int>(values.size()); ++i)
        values_->item(i, 1)->setText(
            values[i] == MissingValue ? QString() : FromStd(FormatExponent(values[i], 8, 1)));
    // The final status replaces everything the run wrote.
    status_->clear();
    status_->appendPlainText(status);
}

} // namespace kr
