#include "ui/analyses/ScanConditionsForm.h"

#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "results/HeldRowsLimit.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/run/ConditionsHistory.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kr {

namespace {

// Range edits take the characters of a number; a typed "e" becomes "E". The Specify edit
// takes blanks and commas as well.
class TRangeEdit : public QLineEdit {
public:
    TRangeEdit(bool list, QWidget* parent = nullptr) : QLineEdit(parent), list_(list) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QString text = event->text();
        if (text.size() == 1 && text[0].isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
            QChar c = text[0] == 'e' ? QChar('E') : text[0];
            if (!(c.isDigit() || QString("+-.E").contains(c) ||
                  (list_ && QString(" ,").contains(c))))
                return;
            if (c != text[0]) {
                insert(QString(c));
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    bool list_;
};

} // namespace

TScanConditionsForm::TScanConditionsForm(TScanConditions& conditions,
                                         const TMathematicalModel& model, TCalculationData& data,
                                         TConditionsHistory& history, Interaction& ui,
                                         QWidget* parent)
    : QDialog(parent), conditions_(conditions), model_(model), data_(data), history_(history),
      ui_(ui) {
    setWindowTitle(tr("Parameter Scanning Conditions"));
    auto* layout = new QVBoxLayout(this);

    auto* targetGroup = new QGroupBox(tr("  Scan Target "));
    auto* targetLayout = new QVBoxLayout(targetGroup);
    kind_ = new QComboBox;
    bool anyAmount = false;
    for (int i = 1; i <= model.ReactantCount && i < static_cast<int>(model.IsAmount.size()); ++i)
        anyAmount = anyAmount || model.IsAmount[i];
    // The first item names what an initial value can be.
    kind_->addItems(
        {anyAmount ? tr("Amount, Concentratin, Value, Size") : tr("Concentration, Value, Size"),
         tr("Kinetic Parameter"), tr("Global Kinetic Parameter")});
    targetLayout->addWidget(kind_);
    targets_ = new QListWidget;
    targets_->setObjectName("targets");
    targets_->setMinimumHeight(150);
    targetLayout->addWidget(targets_);
    layout->addWidget(targetGroup);

    auto* rangeGroup = new QGroupBox(tr("  Scan Conditions "));
    auto* grid = new QGridLayout(rangeGroup);
    grid->addWidget(new QLabel(tr("Range Type")), 0, 0);
    auto* typeRow = new QHBoxLayout;
    rangeType_ = new QButtonGroup(this);
    const char* typeNames[] = {"Sensitivity", "Value", "Specify"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(tr(typeNames[i]));
        rangeType_->addButton(radio, i);
        typeRow->addWidget(radio);
    }
    typeRow->addStretch();
    grid->addLayout(typeRow, 0, 1, 1, 5);
    rangeLabel_ = new QLabel(tr("Scan Range"));
    grid->addWidget(rangeLabel_, 1, 0);
    minimum_ = new TRangeEdit(false);
    minimum_->setObjectName("minimum");
    maximum_ = new TRangeEdit(false);
    maximum_->setObjectName("maximum");
    minPercent_ = new QLabel("%");
    maxPercent_ = new QLabel("%");
    toLabel_ = new QLabel(tr("to"));
    grid->addWidget(minimum_, 1, 1);
    grid->addWidget(minPercent_, 1, 2);
    grid->addWidget(toLabel_, 1, 3);
    grid->addWidget(maximum_, 1, 4);
    grid->addWidget(maxPercent_, 1, 5);
    specify_ = new TRangeEdit(true);
    specify_->setObjectName("specify");
    grid->addWidget(specify_, 2, 1, 1, 5);
    specifyNote_ = new QLabel(tr("(Separate scan points with commas or spaces)"));
    grid->addWidget(specifyNote_, 3, 1, 1, 5);
    pointsLabel_ = new QLabel(tr("Scan Points"));
    grid->addWidget(pointsLabel_, 4, 0);
    points_ = new QSpinBox;
    points_->setRange(2, 21);
    points_->setValue(std::clamp(conditions.ScanPointCount, 2, 21));
    grid->addWidget(points_, 4, 1);
    pointsNote_ = new QLabel(tr("(Value in the range 2 to 21)"));
    grid->addWidget(pointsNote_, 4, 2, 1, 4);
    layout->addWidget(rangeGroup);

    auto* calcGroup = new QGroupBox(tr("  Calculation Conditions "));
    auto* calc = new QGridLayout(calcGroup);
    calc->addWidget(new QLabel(tr("End Time")), 0, 0);
    endTime_ = new QDoubleSpinBox;
    endTime_->setRange(0.001, 1000000);
    endTime_->setDecimals(3);
    endTime_->setValue(std::clamp(data.EndTime, 0.001, 1000000.0));
    calc->addWidget(endTime_, 0, 1);
    calc->addWidget(new QLabel(tr("Plot Points")), 1, 0);
    plotPoints_ = new QSpinBox;
    plotPoints_->setRange(50, 1000000);
    plotPoints_->setSingleStep(100);
    plotPoints_->setValue(std::clamp(data.PlotPoints, 50, 1000000));
    calc->addWidget(plotPoints_, 1, 1);
    layout->addWidget(calcGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* scan = new QPushButton(tr("Scan"));
    scan->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"));
    buttons->addWidget(scan);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The remembered conditions.
    kind_->setCurrentIndex(static_cast<int>(conditions.ScanTargetKind));
    ShowTargets(kind_->currentIndex());
    if (conditions.SelectedTarget >= 0 && conditions.SelectedTarget < targets_->count() &&
        ToStd(targets_->item(conditions.SelectedTarget)->text()) == conditions.TargetName)
        targets_->setCurrentRow(conditions.SelectedTarget);
    ShowRangeType(conditions.RangeType, false);
    minimum_->setText(FromStd(FormatGeneral(conditions.RangeMin)));
    maximum_->setText(FromStd(FormatGeneral(conditions.RangeMax)));
    QStringList specified;
    for (const std::string& v : conditions.SpecifiedValues)
        specified << FromStd(v);
    specify_->setText(specified.join(", "));

    connect(kind_, &QComboBox::currentIndexChanged, this, &TScanConditionsForm::ShowTargets);
    connect(rangeType_, &QButtonGroup::idClicked, this,
            [this](int id) { ShowRangeType(static_cast<ScanRange>(id), true); });
    connect(scan, &QPushButton::clicked, this, &TScanConditionsForm::OnScan);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    new THistoryKeys(this, [this](int step) { Recall(step); });
    setMinimumWidth(440);
}

// An entry: kind, selected position, range type, minimum, maximum, point count, the
// specified values, end time and plot points.
void TScanConditionsForm::Recall(int step) {
    const TConditionsHistory::Entry* entry = step < 0 ? history_.Older() : history_.Newer();
    if (!entry || entry->size() != 9) return;
    const auto& e = *entry;
    kind_->setCurrentIndex(std::clamp(FromStd(e[0]).toInt(), 0, 2));
    const int selected = FromStd(e[1]).toInt();
    if (selected >= 0 && selected < targets_->count())
        targets_->setCurrentRow(selected);
    else
        targets_->setCurrentRow(-1);
    ShowRangeType(static_cast<ScanRange>(std::clamp(FromStd(e[2]).toInt(), 0, 2)), false);
    minimum_->setText(FromStd(e[3]));
    maximum_->setText(FromStd(e[4]));
    points_->setValue(FromStd(e[5]).toInt());
    specify_->setText(FromStd(e[6]));
    endTime_->setValue(FromStd(e[7]).toDouble());
    plotPoints_->setValue(FromStd(e[8]).toInt());
}

void TScanConditionsForm::ShowTargets(int kind) {
    targets_->clear();
    const std::vector<std::string>& list = kind == 0   ? conditions_.InitialValueTargets
                                           : kind == 1 ? conditions_.KineticParameterTargets
                                                       : conditions_.GlobalParameterTargets;
    for (const std::string& name : list)
        targets_->addItem(FromStd(name));
}

void TScanConditionsForm::SetRangeType(ScanRange type) {
    rangeType_->button(static_cast<int>(type))->click();
}

void TScanConditionsForm::ShowRangeType(ScanRange type, bool setTexts) {
    rangeType_->button(static_cast<int>(type))->setChecked(true);
    const bool specify = type == ScanRange::Specify;
    const bool percent = type == ScanRange::Sensitivity;
    for (QWidget* w : std::initializer_list<QWidget*>{minimum_, maximum_, toLabel_, points_,
                                                      pointsNote_, pointsLabel_})
        w->setVisible(!specify);
    minPercent_->setVisible(percent);
    maxPercent_->setVisible(percent);
    specify_->setVisible(specify);
    specifyNote_->setVisible(specify);
    if (!setTexts) return;
    if (type == ScanRange::Sensitivity) {
        minimum_->setText("-10");
        maximum_->setText("10");
    } else if (type == ScanRange::Value) {
        minimum_->setText("0.0");
        maximum_->setText("1.0");
    }
}

void TScanConditionsForm::OnScan() {
    TScanRequest request;
    request.Kind = static_cast<ScanTarget>(kind_->currentIndex());
    if (QListWidgetItem* item = targets_->currentItem(); item && item->isSelected())
        request.Target = ToStd(item->text());
    request.RangeType = static_cast<ScanRange>(rangeType_->checkedId());
    request.MinText = ToStd(minimum_->text());
    request.MaxText = ToStd(maximum_->text());
    request.SpecifyText = ToStd(specify_->text());
    request.PointCount = points_->value();
    const int selected = targets_->currentRow();
    TScanCheck check = AcceptScanConditions(request, model_, conditions_);
    if (!check.Accepted()) {
        ui_.error(check.Message);
        QWidget* focus =
            check.Focus == TScanCheck::Field::Target    ? static_cast<QWidget*>(targets_)
            : check.Focus == TScanCheck::Field::Maximum ? static_cast<QWidget*>(maximum_)
            : check.Focus == TScanCheck::Field::Specify ? static_cast<QWidget*>(specify_)
                                                        : minimum_;
        focus->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(focus)) edit->selectAll();
        return;
    }
    // Every row of every scan point is kept for the result windows.
    if (const std::string refusal = HeldRowsRefusal(
            conditions_.ScanPointCount, model_.ReactantCount + 6, plotPoints_->value() + 1);
        !refusal.empty()) {
        ui_.error(refusal);
        plotPoints_->setFocus();
        plotPoints_->selectAll();
        return;
    }
    conditions_.SelectedTarget = selected;
    if (request.RangeType == ScanRange::Specify) {
        QStringList texts;
        for (const std::string& v : conditions_.SpecifiedValues)
            texts << FromStd(v);
        specify_->setText(texts.join(", "));
    }
    data_.SetEndTime(endTime_->value());
    data_.SetPlotPoints(plotPoints_->value());
    QStringList specified;
    for (const std::string& v : conditions_.SpecifiedValues)
        specified << FromStd(v);
    history_.Append({std::to_string(static_cast<int>(conditions_.ScanTargetKind)),
                     std::to_string(selected),
                     std::to_string(static_cast<int>(conditions_.RangeType)),
                     FormatGeneral(conditions_.RangeMin), FormatGeneral(conditions_.RangeMax),
                     std::to_string(conditions_.ScanPointCount), ToStd(specified.join(", ")),
                     ToStd(endTime_->text()), std::to_string(plotPoints_->value())});
    accept();
}

} // namespace kr
