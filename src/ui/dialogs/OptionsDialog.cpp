/*
 * Edits the application options and the numerical settings in three tabs. The constructor builds
 * the library, numerical and edit area pages, then ShowValues copies the current TOptions and
 * TNumericalSettings into the widgets. On Ok, accept first checks the numerical fields with
 * FindNumericalProblem and stays open if there is a problem. Otherwise Apply writes every page
 * back through the TOptions Write methods, records whether the autosave interval and the numerical
 * settings changed, and emits OptionsApplied. Cancel writes nothing: the referenced options and
 * settings change only inside Apply.
 */
#include "ui/dialogs/OptionsDialog.h"

#include "platform/Interaction.h"
#include "settings/NumericalChecks.h"
#include "settings/Options.h"
#include "ui/dialogs/NumberEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kr {

namespace {

// One library path group: the box title, the file filter used by its Browse button, and the
// message shown when its path changes.
struct LibraryPage {
    const char* title;
    const char* filter;
    const char* restartMessage;
};

// Entry i belongs with libraryPaths_[i], options_.LibraryPaths[i] and TLibraryKind i, since Apply
// casts the index to the kind. Reordering these entries would write paths under the wrong kind.
constexpr LibraryPage kLibraries[] = {
    {"  Definition File for Reaction Step Library ", "Reaction Step Library Documents (*.krm)",
     "\r\nThe change of Definition file of Reaction Step Library becomes effective after "
     "restart of WinKINO-RAX.\t\r\nPlease save the active reaction scheme and restart "
     "WinKINO-RAX."},
    {"  Definition File for Algebraic Equation Library ",
     "Algebraic Rule Library Documents (*.krm)",
     "\r\nThe change of Definition file of Algebraic Equation Library becomes effective after "
     "restart of WinKINO-RAX.\t\r\nPlease save the active reaction scheme and restart "
     "WinKINO-RAX."},
    {"  Definition File for Event Library ", "Event Library Documents (*.krm)",
     "\r\nThe change of Definition file of Event Library becomes effective after restart of "
     "WinKINO-RAX.\t\r\nPlease save the active reaction scheme and restart WinKINO-RAX."},
};

// These strings are both the radio buttons' object names and the stored SBMLParameters values:
// ShowValues compares against them and Apply assigns them. kSBMLCaptions supplies the button texts
// in the same order.
constexpr const char* kSBMLModes[] = {"Incorporate", "NonConstantParameters", "AllParameters"};
constexpr const char* kSBMLCaptions[] = {
    "The parameters are incorporated into the mathematical equation as possible.",
    "The non-constant parameters are arranged as the parameter symbols.",
    "All parameters are arranged as the parameter symbols."};

// Builds a spin box with the given range and step; QSpinBox itself keeps the value inside the
// range.
QSpinBox* MakeSpin(int minimum, int maximum, int step, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setMinimumWidth(80);
    return spin;
}

// Builds a hint label drawn in the palette's placeholder colour.
QLabel* Note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

TOptionsDialog::TOptionsDialog(TOptions& options, TNumericalSettings& numerical, Interaction& ui,
                               QWidget* parent)
    : QDialog(parent), options_(options), numerical_(numerical), ui_(ui) {
    setWindowTitle("Options");
    setObjectName("OptionsDialog");
    // The default picker returns an empty string on cancel, and the Browse handlers treat that as
    // keeping the current path. Replacing this hook lets a caller answer without a file dialog.
    ChooseFile = [this](const QString& caption, const QString& filter, const QString& current) {
        return QFileDialog::getOpenFileName(this, caption, current, filter);
    };
    auto* tabs = new QTabWidget(this);
    tabs->addTab(MakeLibraryPage(), " Library");
    tabs->addTab(MakeNumericalPage(), " Numerical Calculation");
    tabs->addTab(MakeEditAreaPage(), " Edit Area");

    // The buttons are added by role with their own captions, so Ok runs the overridden accept and
    // Cancel closes without Apply.
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Ok", QDialogButtonBox::AcceptRole)->setObjectName("OkButton");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &TOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TOptionsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    ShowValues();
}

QWidget* TOptionsDialog::MakeLibraryPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // One group per kLibraries entry. The path fields are read-only, so only Browse can change
    // them; for example, the second field is named "LibraryPath1".
    for (int i = 0; i < 3; ++i) {
        auto* group = new QGroupBox(kLibraries[i].title, page);
        auto* row = new QHBoxLayout(group);
        libraryPaths_[i] = new QLineEdit(group);
        libraryPaths_[i]->setReadOnly(true);
        libraryPaths_[i]->setObjectName(QString("LibraryPath%1").arg(i));
        libraryPaths_[i]->setMinimumWidth(380);
        auto* browse = new QPushButton("Browse...", group);
        browse->setObjectName(QString("LibraryBrowse%1").arg(i));
        // i is captured by value, so each Browse button updates only its own path field.
        connect(browse, &QPushButton::clicked, this, [this, i] {
            QString chosen = ChooseFile("Open", kLibraries[i].filter, libraryPaths_[i]->text());
            if (!chosen.isEmpty()) libraryPaths_[i]->setText(chosen);
        });
        row->addWidget(libraryPaths_[i], 1);
        row->addWidget(browse);
        layout->addWidget(group);
    }
    layout->addStretch(1);
    return page;
}

QWidget* TOptionsDialog::MakeNumericalPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    // The checkbox is a child of the page, not of compilerBox. Disabling the group in
    // UpdateEnabling therefore leaves the checkbox usable for turning the compiler back on.
    useCompiler_ = new QCheckBox(page);
    useCompiler_->setObjectName("UseCompiler");
    auto* compilerBox = new QGroupBox("        Use Compiler for Numerical Caluculation ", page);
    compilerGroup_ = compilerBox;
    auto* compilerRow = new QHBoxLayout(compilerBox);
    compilerPath_ = new QLineEdit(compilerBox);
    compilerPath_->setReadOnly(true);
    compilerPath_->setObjectName("CompilerPath");
    auto* browse = new QPushButton("Browse...", compilerBox);
    browse->setObjectName("CompilerBrowse");
    connect(browse, &QPushButton::clicked, this, [this] {
        QString chosen = ChooseFile("Open", "C Compiler (cc gcc clang tcc);;All Files (*)",
                                    compilerPath_->text());
        if (!chosen.isEmpty()) compilerPath_->setText(chosen);
    });
    compilerRow->addWidget(compilerPath_, 1);
    compilerRow->addWidget(browse);
    auto* compilerLine = new QHBoxLayout;
    compilerLine->addWidget(useCompiler_, 0, Qt::AlignTop);
    compilerLine->addWidget(compilerBox, 1);
    layout->addLayout(compilerLine);
    // This platform's compilers come with the system's packages; the link says where.
    downloadNote_ = new QLabel("A C compiler (gcc, clang or tcc) can be downloaded "
                               "<a href=\"https://gcc.gnu.org/install/binaries.html\">here</a>",
                               page);
    downloadNote_->setObjectName("DownloadNote");
    downloadNote_->setOpenExternalLinks(true);
    layout->addWidget(downloadNote_);
    // Toggling the compiler enables the path group and hides the download hint, through
    // UpdateEnabling.
    connect(useCompiler_, &QCheckBox::toggled, this, &TOptionsDialog::UpdateEnabling);

    auto* engine = new QGroupBox("  Numerical Calculation Engine ", page);
    auto* grid = new QGridLayout(engine);
    auto* methods = new QHBoxLayout;
    gear_ = new QRadioButton("Gear", engine);
    rungeKutta_ = new QRadioButton("Runge-Kutta", engine);
    euler_ = new QRadioButton("Euler", engine);
    gear_->setObjectName("MethodGear");
    rungeKutta_->setObjectName("MethodRungeKutta");
    euler_->setObjectName("MethodEuler");
    // Each method button triggers UpdateEnabling, because the step label and the convergence field
    // depend on whether Gear is selected.
    for (QRadioButton* b : {gear_, rungeKutta_, euler_}) {
        methods->addWidget(b);
        connect(b, &QRadioButton::toggled, this, &TOptionsDialog::UpdateEnabling);
    }
    methods->addStretch(1);
    grid->addWidget(new QLabel("Method", engine), 0, 0);
    grid->addLayout(methods, 0, 1, 1, 2);
    stepLabel_ = new QLabel("Maximam Step Size", engine);
    // The fields take any number; "Ok" holds the values to the limits every source of them
    // is held to, and says which one is outside them.
    maxStepSize_ = new TNumberEdit(-MaxStepSizeRange.Largest, MaxStepSizeRange.Largest, engine);
    maxStepSize_->setObjectName("MaxStepSize");
    grid->addWidget(stepLabel_, 1, 0);
    grid->addWidget(maxStepSize_, 1, 1);
    grid->addWidget(Note(" (Value in the range 1E-6 to 1)", engine), 1, 2);
    convergence_ = new TNumberEdit(-MaxStepSizeRange.Largest, MaxStepSizeRange.Largest, engine);
    convergence_->setObjectName("Convergence");
    grid->addWidget(new QLabel("Convergence", engine), 2, 0);
    grid->addWidget(convergence_, 2, 1);
    grid->addWidget(Note(" (Value in the range 1E-6 to 1)", engine), 2, 2);
    useRandSeed_ = new QCheckBox("Rand Seed", engine);
    useRandSeed_->setObjectName("UseRandSeed");
    // The RandSeedRange limits are converted to int for the spin box.
    randSeed_ = MakeSpin(static_cast<int>(RandSeedRange.Smallest),
                         static_cast<int>(RandSeedRange.Largest), 1, engine);
    randSeed_->setObjectName("RandSeed");
    // The seed box follows its checkbox directly. ShowValues also sets its enabled state, because
    // setChecked emits toggled only when the state actually changes.
    connect(useRandSeed_, &QCheckBox::toggled, randSeed_, &QWidget::setEnabled);
    grid->addWidget(useRandSeed_, 3, 0);
    grid->addWidget(randSeed_, 3, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(engine);
    layout->addWidget(
        new QLabel("These options for numerical calculation are saved in the reaction scheme "
                   "file.",
                   page));
    layout->addStretch(1);
    return page;
}

QWidget* TOptionsDialog::MakeEditAreaPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* gridBox = new QGroupBox("  Grid ", page);
    auto* gridLayout = new QGridLayout(gridBox);
    visibleGrid_ = new QCheckBox("Visible Grid", gridBox);
    snapToGrid_ = new QCheckBox("Snap to Grid", gridBox);
    visibleGrid_->setObjectName("VisibleGrid");
    snapToGrid_->setObjectName("SnapToGrid");
    // Spacing runs from 5 to 50 in steps of 5. UpdateEnabling keeps it enabled only while the grid
    // is visible or snapping is on.
    gridSpacing_ = MakeSpin(5, 50, 5, gridBox);
    gridSpacing_->setObjectName("GridSpacing");
    connect(visibleGrid_, &QCheckBox::toggled, this, &TOptionsDialog::UpdateEnabling);
    connect(snapToGrid_, &QCheckBox::toggled, this, &TOptionsDialog::UpdateEnabling);
    gridLayout->addWidget(visibleGrid_, 0, 0);
    gridLayout->addWidget(snapToGrid_, 1, 0);
    gridLayout->addWidget(new QLabel("Grid Spacing", gridBox), 2, 0);
    gridLayout->addWidget(gridSpacing_, 2, 1);
    gridLayout->addWidget(Note(" (Value in the range 5 to 50)", gridBox), 2, 2);
    gridLayout->setColumnStretch(3, 1);
    layout->addWidget(gridBox);

    auto* tabBox = new QGroupBox("  Tab and Autosave ", page);
    auto* tabLayout = new QGridLayout(tabBox);
    // Tab width runs from 100 to 300 in steps of 10; autosave runs from 1 to 30 minutes in steps
    // of 1.
    tabWidth_ = MakeSpin(100, 300, 10, tabBox);
    tabWidth_->setObjectName("TabWidth");
    autoSave_ = MakeSpin(1, 30, 1, tabBox);
    autoSave_->setObjectName("AutoSaveInterval");
    autoSave_->setSuffix(" min");
    tabLayout->addWidget(new QLabel("Tab Width", tabBox), 0, 0);
    tabLayout->addWidget(tabWidth_, 0, 1);
    tabLayout->addWidget(Note(" (Value in the range 100 to 300)", tabBox), 0, 2);
    tabLayout->addWidget(new QLabel("Autosave Interval", tabBox), 1, 0);
    tabLayout->addWidget(autoSave_, 1, 1);
    tabLayout->addWidget(Note(" (Value in the range 1 to 30)", tabBox), 1, 2);
    tabLayout->setColumnStretch(3, 1);
    layout->addWidget(tabBox);

    auto* sbmlBox = new QGroupBox("  SBML Parameters ", page);
    auto* sbmlLayout = new QVBoxLayout(sbmlBox);
    for (int i = 0; i < 3; ++i) {
        // The three buttons share sbmlBox as their parent, so they are mutually exclusive.
        sbmlModes_[i] = new QRadioButton(kSBMLCaptions[i], sbmlBox);
        sbmlModes_[i]->setObjectName(kSBMLModes[i]);
        sbmlLayout->addWidget(sbmlModes_[i]);
    }
    layout->addWidget(sbmlBox);
    layout->addStretch(1);
    return page;
}

// If numerical_.Method matches none of the three names, no method button is checked, and
// ChosenNumerical would then return "Euler".
void TOptionsDialog::ShowValues() {
    for (int i = 0; i < 3; ++i)
        libraryPaths_[i]->setText(QString::fromStdString(options_.LibraryPaths[i]));
    useCompiler_->setChecked(options_.UseCompiler);
    compilerPath_->setText(QString::fromStdString(options_.BCCBinFile));
    gear_->setChecked(numerical_.Method == "Gear");
    rungeKutta_->setChecked(numerical_.Method == "Runge-Kutta");
    euler_->setChecked(numerical_.Method == "Euler");
    maxStepSize_->SetValue(numerical_.MaxStepSize);
    convergence_->SetValue(numerical_.Convergence);
    useRandSeed_->setChecked(numerical_.UseRandSeed);
    randSeed_->setValue(numerical_.RandSeed);
    randSeed_->setEnabled(numerical_.UseRandSeed);
    visibleGrid_->setChecked(options_.GridVisible);
    snapToGrid_->setChecked(options_.GridSnap);
    gridSpacing_->setValue(options_.GridSpacing);
    tabWidth_->setValue(options_.TabWidth);
    autoSave_->setValue(options_.AutoSaveInterval);
    // An unknown stored SBML mode leaves all three buttons unchecked; Apply then keeps that stored
    // value and writes it back unchanged.
    for (int i = 0; i < 3; ++i)
        sbmlModes_[i]->setChecked(options_.SBMLParameters == kSBMLModes[i]);
    // Called last so the enabled states match the values just set, even where no toggled signal
    // fired.
    UpdateEnabling();
}

void TOptionsDialog::UpdateEnabling() {
    compilerGroup_->setEnabled(useCompiler_->isChecked());
    // The download hint is shown only while the compiler is not in use.
    downloadNote_->setVisible(!useCompiler_->isChecked());
    bool gear = gear_->isChecked();
    // For Runge-Kutta or Euler the label reads "Step Size" and convergence is disabled; its value
    // is still read and checked.
    stepLabel_->setText(gear ? "Maximam Step Size" : "Step Size");
    convergence_->setEnabled(gear);
    gridSpacing_->setEnabled(visibleGrid_->isChecked() || snapToGrid_->isChecked());
}

void TOptionsDialog::accept() {
    // Values no run could use keep the dialog open on the field that holds one.
    if (std::optional<TNumericalProblem> problem = FindNumericalProblem(ChosenNumerical())) {
        ui_.error("\r\n" + problem->Message + "\t");
        // Focuses the widget named by the problem: Convergence and RandSeed map to their own
        // widgets, and any other field maps to the step size box.
        QWidget* field = problem->Value == TNumericalProblem::Field::Convergence ? convergence_
                         : problem->Value == TNumericalProblem::Field::RandSeed
                             ? static_cast<QWidget*>(randSeed_)
                             : static_cast<QWidget*>(maxStepSize_);
        field->setFocus();
        return;
    }
    Apply();
    QDialog::accept();
}

// Reads the numerical widgets without touching numerical_. Both the check in accept and the write
// in Apply use it, so both see the same values.
TNumericalSettings TOptionsDialog::ChosenNumerical() const {
    TNumericalSettings chosen;
    chosen.Method = gear_->isChecked()         ? "Gear"
                    : rungeKutta_->isChecked() ? "Runge-Kutta"
                                               : "Euler";
    chosen.MaxStepSize = maxStepSize_->Value();
    chosen.Convergence = convergence_->Value();
    chosen.UseRandSeed = useRandSeed_->isChecked();
    chosen.RandSeed = randSeed_->value();
    return chosen;
}

void TOptionsDialog::Apply() {
    // If ChooseCompiler refuses the choice, the not-installed message is shown, but the rest of
    // Apply still runs.
    if (!options_.ChooseCompiler(useCompiler_->isChecked(), compilerPath_->text().toStdString()))
        ui_.error(TOptions::CompilerNotInstalledMessage);

    for (int i = 0; i < 3; ++i) {
        std::string path = libraryPaths_[i]->text().toStdString();
        // Unchanged paths are skipped, so the restart message appears and a path is written only
        // for a library whose path actually changed.
        if (path == options_.LibraryPaths[i]) continue;
        ui_.inform(kLibraries[i].restartMessage);
        options_.LibraryPaths[i] = path;
        options_.WriteLibraryPath(static_cast<TLibraryKind>(i));
    }

    options_.GridVisible = visibleGrid_->isChecked();
    options_.GridSnap = snapToGrid_->isChecked();
    options_.GridSpacing = gridSpacing_->value();
    options_.TabWidth = tabWidth_->value();
    // The comparison happens before the stored value is overwritten. For example, changing 5 to 10
    // minutes sets autoSaveChanged_, while leaving it at 5 clears the flag.
    autoSaveChanged_ = options_.AutoSaveInterval != autoSave_->value();
    options_.AutoSaveInterval = autoSave_->value();
    options_.WriteEditArea();

    TNumericalSettings chosen = ChosenNumerical();
    // The comparison uses the settings held before Ok. The chosen values then go both into the
    // caller's settings and into options_.Numerical, which WriteGear and WriteRand persist.
    numericalChanged_ = !(chosen == numerical_);
    numerical_ = chosen;
    options_.Numerical = chosen;
    options_.WriteGear();
    options_.WriteRand();

    // If no SBML button is checked, the stored mode stays as it was but is still written.
    for (int i = 0; i < 3; ++i)
        if (sbmlModes_[i]->isChecked()) options_.SBMLParameters = kSBMLModes[i];
    options_.WriteSBML();
    // Emitted after every group has been written. The flag is true only when the numerical
    // settings differ from those held before Ok.
    emit OptionsApplied(numericalChanged_);
}

} // namespace kr
