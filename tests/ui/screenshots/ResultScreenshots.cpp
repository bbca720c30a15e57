// Screenshots of the result windows with real results, for the documentation:
//   result_screenshots OUTPUT_FOLDER NAME MODEL END_TIME PLOT_POINTS VERTICAL HORIZONTAL
//   [--run-windows | --large-graph]
// MODEL is a reaction scheme document (.krm) or an SBML file (.xml). With --run-windows the
// conditions and progress windows are captured too; with --large-graph only the graph of all
// variables is captured, at 1400 x 900 as "graph-all-NAME.png". Run under Xvfb (xvfb-run -a ...).
#include "document/Document.h"
#include "engine/ConfigurationDataset.h"
#include "exchange/SBMLImport.h"
#include "expression/RandomGenerator.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "ui/results/CalculationDataForm.h"
#include "ui/results/MassBalanceForm.h"
#include "ui/results/PhasePlaneDiagramForm.h"
#include "ui/results/ReactantLists.h"
#include "ui/results/ResultWindows.h"
#include "ui/results/SelectReactantsDialog.h"
#include "ui/results/TimeCourseGraphForm.h"
#include "ui/dialogs/NumberEdit.h"
#include "ui/run/ProgressForm.h"
#include "ui/run/ResultsMessageForm.h"
#include "ui/run/TimeCourseConditionsForm.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <iostream>

namespace {

// An .xml path is imported as SBML with a generator seeded 1, so repeated imports draw the same
// numbers, and takes the document default numerical settings. Any other path is read as a document
// together with its own numerical settings. The result tells whether loading succeeded.
bool Load(kr::TConfigurationDataset& dataset, const std::string& path, kr::Interaction& ui) {
    if (path.ends_with(".xml")) {
        kr::TSBMLInformation information;
        kr::TRandomGenerator random(1);
        auto result = kr::ImportSBML(path, kr::SBMLParameterMode::Incorporate, dataset.Scheme,
                                     information, random);
        dataset.Numerical = kr::DocumentDefaultNumericalSettings();
        return result.Ok;
    }
    kr::TDocumentContext context{ui};
    auto result = kr::ReadDocument(dataset.Scheme, path, context);
    dataset.Numerical = result.Numerical;
    return result.Ok;
}

// Handles pending events and waits 200 ms so the window is laid out and painted before it is
// grabbed. A file that cannot be written is reported but does not stop the program.
void Save(QWidget* window, const QString& folder, const QString& name) {
    QApplication::processEvents();
    QTest::qWait(200);
    QPixmap picture = window->grab();
    if (!picture.save(folder + "/" + name))
        std::cerr << "cannot write " << name.toStdString() << "\n";
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Seven arguments are required. An eighth argument selects one of the two modes, and any other
    // eighth value keeps the default set of captures.
    if (argc < 8) {
        std::cerr << "usage: result_screenshots FOLDER NAME MODEL END POINTS VERTICAL "
                     "HORIZONTAL [--run-windows]\n";
        return 2;
    }
    const QString folder = argv[1], name = argv[2];
    const bool runWindows = argc > 8 && std::string(argv[8]) == "--run-windows";
    const bool largeGraph = argc > 8 && std::string(argv[8]) == "--large-graph";
    kr::RecordingInteraction ui;
    kr::TConfigurationDataset dataset(ui);
    // Exit code 2 means wrong use or a model that cannot be loaded. Exit code 1 means the run
    // never reached its windows.
    if (!Load(dataset, argv[3], ui)) {
        std::cerr << "cannot load " << argv[3] << "\n";
        return 2;
    }
    kr::TPrivateFolder work(std::filesystem::temp_directory_path(), "kr-shots-");
    kr::TResultWindows windows(dataset, ui, nullptr, work.path());

    // Opens the conditions window. If no window appears, the recorded error messages are printed
    // to show why.
    windows.RunTimeCourse(nullptr);
    kr::TTimeCourseConditionsForm* conditions = windows.ConditionsForm();
    if (!conditions) {
        for (auto& e : ui.errors)
            std::cerr << e << "\n";
        return 1;
    }
    conditions->EndTime->setText(argv[4]);
    conditions->PlotPoints->setValue(std::atoi(argv[5]));
    if (runWindows) Save(conditions, folder, "conditions.png");
    // Clicking Calculate starts the run just as a user would.
    QTest::mouseClick(conditions->CalculateButton, Qt::LeftButton);
    if (runWindows && windows.ProgressForm()) {
        kr::TProgressForm* progress = windows.ProgressForm();
        (void)QTest::qWaitFor([&] { return !windows.Running() || progress->Bar->value() >= 40; },
                              20000);
        if (windows.Running()) {
            QTest::mouseClick(progress->PauseButton, Qt::LeftButton);
            progress->Poll();
            Save(progress, folder, "progress.png");
            QTest::mouseClick(progress->PauseButton, Qt::LeftButton);
        }
    }
    (void)QTest::qWaitFor([&] { return windows.ResultsMessage() != nullptr; }, 600000);
    if (!windows.ResultsMessage()) return 1;
    if (runWindows) Save(windows.ResultsMessage(), folder, "results.png");
    // The message is dismissed before any result window is shown.
    QTest::mouseClick(windows.ResultsMessage()->OkButton, Qt::LeftButton);

    // The large graph is captured on its own at 1400 x 900, and the program ends there.
    if (largeGraph) {
        windows.ShowGraph(true);
        windows.GraphForm()->resize(1400, 900);
        Save(windows.GraphForm(), folder, "graph-all-" + name + ".png");
        windows.CloseAll();
        return 0;
    }
    // Each window gets a fixed size before capture, so the images have the same dimensions on
    // every run.
    windows.ShowNumericalData();
    windows.DataForm()->resize(760, 480);
    Save(windows.DataForm(), folder, "table-" + name + ".png");
    windows.ShowGraph(true);
    windows.GraphForm()->resize(900, 600);
    Save(windows.GraphForm(), folder, "graph-" + name + ".png");
    windows.ShowPhasePlane();
    kr::TSelectReactantsDialog* select = windows.SelectDialog();
    // Moves the two named variables to the chosen list and confirms. The phase plane is captured
    // only if a window then exists.
    kr::TReactantLists::SelectNames(select->Lists()->Left(), {argv[6], argv[7]});
    QTest::mouseClick(select->Lists()->MoveRightButton(), Qt::LeftButton);
    QTest::mouseClick(select->OkButton(), Qt::LeftButton);
    if (kr::TPhasePlaneDiagramForm* phase = windows.PhasePlaneForm()) {
        // The vertical variable is the one that sorts first; exchange when asked otherwise.
        if (windows.Preferences().PhasePlane.VerticalVariable != argv[6])
            phase->ExchangeAction->trigger();
        phase->resize(700, 600);
        Save(phase, folder, "phase-plane-" + name + ".png");
    }
    windows.ShowMassBalance();
    windows.MassBalanceForm()->resize(900, 420);
    Save(windows.MassBalanceForm(), folder, "mass-balance-" + name + ".png");
    // Messages recorded during the whole run are printed at the end.
    for (auto& e : ui.errors)
        std::cerr << "message: " << e << "\n";
    windows.CloseAll();
    return 0;
}
