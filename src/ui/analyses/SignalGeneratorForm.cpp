#include "ui/analyses/SignalGeneratorForm.h"

#include "analyses/TimeCourse.h"
#include "engine/ConfigurationDataset.h"
#include "platform/Interaction.h"
#include "ui/analyses/AnalysisWidgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace kr {

namespace {

// Every value of an input, for telling one refusal once.
std::vector<std::string> ValuesOf(const TSignalInput& input) {
    std::vector<std::string> values = input.Texts;
    values.push_back(input.Inverse ? "1" : "0");
    for (const TPerturbationPoint& point : input.Points) {
        values.push_back(point.Time);
        values.push_back(point.Value);
    }
    return values;
}

} // namespace

TSignalGeneratorForm::TSignalGeneratorForm(TReactant& signal, TConfigurationDataset& dataset,
                                           Interaction& ui, QWidget* parent)
    : QDialog(parent), signal_(signal), dataset_(dataset), ui_(ui) {
    setWindowTitle(tr("Signal Generator"));
    const TSignalInput input = SignalInputOf(signal);
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* panel = new QGroupBox(FromStd(input.Kind));
    auto* form = new QFormLayout(panel);
    const std::vector<std::string> names = SignalFieldNames(input.Kind);
    for (size_t i = 0; i < names.size(); ++i) {
        auto* edit = new QLineEdit(FromStd(input.Texts[i]));
        edit->setObjectName(FromStd(names[i]));
        QWidget* row = edit;
        if (names[i] == "Phase") {
            row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(edit);
            h->addWidget(new QLabel("* PI"));
        }
        form->addRow(FromStd(names[i]), row);
        fields_.push_back(edit);
        connect(edit, &QLineEdit::textEdited, this, [this] { modified_ = true; });
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (isVisible() && !checking_ && !DrawPreview()) refusedOnLeave_ = ValuesOf(Input());
        });
    }
    if (input.Kind == "Square Wave") {
        inverse_ = new QComboBox;
        inverse_->addItems({"False", "True"});
        inverse_->setCurrentIndex(input.Inverse ? 1 : 0);
        form->addRow(tr("Inverse"), inverse_);
        connect(inverse_, &QComboBox::currentIndexChanged, this, [this] {
            modified_ = true;
            DrawPreview();
        });
    }
    if (input.Kind == "Arbitrary Signal") {
        const int rows = std::max<int>(20, static_cast<int>(input.Points.size()) + 5);
        points_ = new TNumberGrid(rows, 3);
        points_->SetFirstEditableColumn(1);
        points_->setHorizontalHeaderLabels({tr("Data No."), tr("Time"), tr("Value")});
        points_->verticalHeader()->hide();
        for (int r = 0; r < rows; ++r) {
            points_->SetText(r, 0, QString::number(r + 1));
            const bool has = r < static_cast<int>(input.Points.size());
            points_->SetText(r, 1, has ? FromStd(input.Points[r].Time) : QString());
            points_->SetText(r, 2, has ? FromStd(input.Points[r].Value) : QString());
        }
        form->addRow(points_);
        auto* rowButtons = new QHBoxLayout;
        auto* insert = new QPushButton(tr("Insert Row"));
        auto* remove = new QPushButton(tr("Delete Row"));
        rowButtons->addWidget(insert);
        rowButtons->addWidget(remove);
        form->addRow(rowButtons);
        connect(insert, &QPushButton::clicked, this, [this] {
            points_->insertRow(std::max(points_->currentRow(), 0));
            for (int r = 0; r < points_->rowCount(); ++r)
                points_->SetText(r, 0, QString::number(r + 1));
            modified_ = true;
            FollowEdits();
        });
        connect(remove, &QPushButton::clicked, this, [this] {
            if (points_->currentRow() < 0) return;
            points_->removeRow(points_->currentRow());
            for (int r = 0; r < points_->rowCount(); ++r)
                points_->SetText(r, 0, QString::number(r + 1));
            modified_ = true;
            FollowEdits();
        });
        connect(points_, &TNumberGrid::Edited, this, [this] {
            modified_ = true;
            FollowEdits();
        });
    }
    left->addWidget(panel);
    left->addStretch();
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(tr("Ok"));
    auto* cancel = new QPushButton(tr("Cancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    left->addLayout(buttons);
    top->addLayout(left);
    preview_ = new QCustomPlot;
    preview_->setObjectName("preview");
    preview_->setMinimumSize(420, 300);
    preview_->addGraph();
    preview_->graph(0)->setPen(QPen(QColor(0, 160, 0), 2));
    preview_->xAxis->setLabel(tr("Time"));
    preview_->yAxis->setLabel(FromStd(signal.SymbolName));
    top->addWidget(preview_, 1);
    connect(ok, &QPushButton::clicked, this, &TSignalGeneratorForm::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 360);
    // The first preview without messages: stored values that fail show an empty graph.
    TSignalInput first = Input();
    if (CheckSignalInput(first).Accepted()) DrawPreview();
}

TSignalGeneratorForm::~TSignalGeneratorForm() {
    // A field that loses the focus while the window goes must not check the gone window.
    for (QLineEdit* edit : fields_)
        edit->disconnect(this);
}

QLineEdit* TSignalGeneratorForm::Field(const QString& name) const {
    for (QLineEdit* edit : fields_)
        if (edit->objectName() == name) return edit;
    return nullptr;
}

TSignalInput TSignalGeneratorForm::Input() const {
    TSignalInput input = SignalInputOf(signal_);
    for (size_t i = 0; i < fields_.size(); ++i)
        input.Texts[i] = ToStd(fields_[i]->text().trimmed());
    if (inverse_) input.Inverse = inverse_->currentIndex() == 1;
    if (points_) {
        input.Points.clear();
        for (int r = 0; r < points_->rowCount(); ++r)
            input.Points.push_back({ToStd(points_->Text(r, 1)), ToStd(points_->Text(r, 2))});
    }
    return input;
}

void TSignalGeneratorForm::FollowEdits() {
    TSignalInput input = Input();
    if (CheckSignalInput(input).Accepted()) Draw(input);
}

bool TSignalGeneratorForm::DrawPreview() {
    // The message box takes the focus from the field, which ends its editing once more:
    // one refusal is told once.
    if (checking_) return false;
    TSignalInput input = Input();
    TSignalCheck check = CheckSignalInput(input);
    if (!check.Accepted()) {
        checking_ = true;
        if (points_ && check.Row >= 0) {
            points_->SetText(check.Row, 1, FromStd(input.Points[check.Row].Time));
            points_->setCurrentCell(check.Row, check.Column + 1);
            points_->setFocus();
        } else if (check.Field >= 0) {
            fields_[check.Field]->setFocus();
            fields_[check.Field]->selectAll();
        }
        ui_.error(check.Message);
        checking_ = false;
        return false;
    }
    Draw(input);
    return true;
}

void TSignalGeneratorForm::Draw(TSignalInput input) {
    SeedRandomGenerator(dataset_);
    TSignalPreview preview = SignalPreview(input, dataset_.Evaluation.Random);
    QVector<double> t(preview.Times.begin(), preview.Times.end());
    QVector<double> v(preview.Values.begin(), preview.Values.end());
    preview_->graph(0)->setData(t, v, true);
    preview_->xAxis->setRange(0, preview.AxisEnd > 0 ? preview.AxisEnd : 1.0);
    preview_->yAxis->setRange(0, preview.ValueMaximum > 0 ? preview.ValueMaximum : 1.0);
    preview_->replot();
}

void TSignalGeneratorForm::OnOk() {
    const bool told = refusedOnLeave_ && *refusedOnLeave_ == ValuesOf(Input());
    refusedOnLeave_.reset();
    if (told || !DrawPreview()) return;
    StoreSignalInput(Input(), signal_);
    modified_ = false;
    accept();
}

} // namespace kr
