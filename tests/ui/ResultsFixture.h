#pragma once

#include "document/Document.h"
#include "engine/ConfigurationDataset.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "ui/dialogs/NumberEdit.h"
#include "ui/results/CalculationDataForm.h"
#include "ui/results/MassBalanceForm.h"
#include "ui/results/PhasePlaneDiagramForm.h"
#include "ui/results/ResultWindows.h"
#include "ui/results/SelectReactantsDialog.h"
#include "ui/results/TimeCourseGraphForm.h"
#include "ui/run/ProgressForm.h"
#include "ui/run/ResultsMessageForm.h"
#include "ui/run/TimeCourseConditionsForm.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace kr::test {

// A dataset holding examples/EnzymeReaction.krm, the result windows over it and a private
// folder for the files a test writes.
class ResultsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::make_unique<TPrivateFolder>(std::filesystem::temp_directory_path(),
                                                  "kr-results-test-");
        TDocumentContext context{ui};
        TDocumentReadResult read = ReadDocument(
            dataset.Scheme,
            std::filesystem::path(KR_SOURCE_DIR) / "examples" / "EnzymeReaction.krm", context);
        ASSERT_TRUE(read.Ok) << read.Cause;
        dataset.Numerical = read.Numerical;
        windows = std::make_unique<TResultWindows>(dataset, ui, nullptr, folder->path());
    }
    void TearDown() override { windows.reset(); }

    QString PathOf(const std::string& name) const {
        return QString::fromStdString((folder->path() / name).string());
    }

    // Opens the conditions window, fills it, presses "Calculate" and waits for the
    // results text; returns it (the window is left open for the test).
    TResultsMessageForm* Calculate(const QString& endTime, int plotPoints) {
        windows->RunTimeCourse(nullptr);
        TTimeCourseConditionsForm* form = windows->ConditionsForm();
        if (!form) return nullptr;
        form->EndTime->setText(endTime);
        form->PlotPoints->setValue(plotPoints);
        QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
        (void)QTest::qWaitFor([this] { return windows->ResultsMessage() != nullptr; }, 60000);
        return windows->ResultsMessage();
    }

    // Runs and closes the results text with "Ok".
    void CalculateAndClose(const QString& endTime, int plotPoints) {
        TResultsMessageForm* message = Calculate(endTime, plotPoints);
        ASSERT_NE(message, nullptr);
        QTest::mouseClick(message->OkButton, Qt::LeftButton);
        (void)QTest::qWaitFor([this] { return windows->ResultsMessage() == nullptr; }, 5000);
    }

    RecordingInteraction ui;
    TConfigurationDataset dataset{ui};
    std::unique_ptr<TPrivateFolder> folder;
    std::unique_ptr<TResultWindows> windows;
};

} // namespace kr::test
