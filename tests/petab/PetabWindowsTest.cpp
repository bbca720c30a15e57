// What of a PEtab problem the desktop estimation windows hold: the estimated kinetic
// parameters with their bounds, one experiment sheet per condition that only sets initial
// values, and a line for every part left out.
#include "exchange/petab/PetabWindows.h"
#include "engine/ConfigurationDataset.h"
#include "exchange/SBMLImport.h"
#include "exchange/petab/PetabModel.h"
#include "expression/RandomGenerator.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace kr::petab {
namespace {

namespace fs = std::filesystem;

// Reads the problem and imports its model as the desktop command does.
TWindowsProblem OpenInWindows(const fs::path& yaml, TConfigurationDataset& dataset) {
    TProblem problem = ReadProblem(yaml);
    {
        RecordingInteraction quiet;
        TConfigurationDataset aside(quiet);
        TPetabModel bound(problem, aside);
    }
    TWindowsProblem windows = PrepareWindowsProblem(problem);
    TSBMLInformation information;
    TRandomGenerator random(1);
    EXPECT_TRUE(ImportSBMLText(windows.SBMLText, windows.SBMLFileName,
                               SBMLParameterMode::Incorporate, dataset.Scheme, information, random)
                    .Ok);
    FillWindowsProblem(problem, windows, dataset, SBMLParameterMode::Incorporate);
    return windows;
}

TEST(PetabWindows, AProblemThatFitsFillsUnknownsAndOneSheetPerCondition) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    TWindowsProblem windows =
        OpenInWindows(fs::path(KR_TEST_DATA) / "petab" / "conversion" / "conversion.yaml", dataset);

    // k1 is the rate constant of the mass-action step R1, Vmax the copy in step R2; the
    // fixed Km keeps its nominal value 2 in the model.
    ASSERT_EQ(windows.Unknowns.size(), 2u);
    EXPECT_EQ(windows.Unknowns[0].Parameter, "k1");
    EXPECT_EQ(windows.Unknowns[0].Name, dataset.Model.UnknownParameters[0]);
    EXPECT_EQ(windows.Unknowns[0].Nominal, 0.5);
    EXPECT_EQ(windows.Unknowns[0].Lower, 0.01);
    EXPECT_EQ(windows.Unknowns[0].Upper, 10.0);
    EXPECT_EQ(windows.Unknowns[1].Parameter, "Vmax");
    EXPECT_EQ(windows.Unknowns[1].Name, "R2:G_Vmax");
    EXPECT_EQ(dataset.CountUnknowns(), 2);
    EXPECT_NE(windows.SBMLText.find("value=\"2\""), std::string::npos);

    ASSERT_EQ(windows.Sheets.size(), 2u);
    const TExperimentSheet& first = windows.Sheets[0];
    EXPECT_EQ(first.Name, "start10");
    EXPECT_EQ(first.Header, (std::vector<std::string>{"Time", "A", "B", "C"}));
    ASSERT_EQ(first.Rows.size(), 5u);
    EXPECT_EQ(first.Rows[0], (std::vector<std::string>{"0", "10", "0", "0"}));
    EXPECT_EQ(first.Rows[1], (std::vector<std::string>{"1", "", "2.079", "0.5131"}));
    EXPECT_EQ(first.Rows[4], (std::vector<std::string>{"8", "", "2.186", "6.907"}));
    // The second condition sets only A's initial value: its own sheet.
    EXPECT_EQ(windows.Sheets[1].Name, "start5");
    EXPECT_EQ(windows.Sheets[1].Rows[0][1], "5");

    // Only the objective differs from the problem's.
    ASSERT_EQ(windows.LeftOut.size(), 1u) << windows.LeftOut[0];
    EXPECT_NE(windows.LeftOut[0].find("noise model"), std::string::npos);
    const std::string message = LeftOutMessage(windows, "conversion.yaml");
    EXPECT_NE(message.find("kinorax-cli petab conversion.yaml estimate"), std::string::npos);
}

// The windows refuse a bound of 0, which PEtab ranges often start from: it is moved just
// inside the range.
TEST(PetabWindows, ABoundOfZeroIsMovedInside) {
    const fs::path folder =
        fs::path(testing::TempDir()) / ("petab-zero-bound-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::copy(fs::path(KR_TEST_DATA) / "petab" / "conversion", folder);
    {
        std::ofstream out(folder / "parameters_conversion.tsv", std::ios::trunc);
        out << "parameterId\tparameterName\tparameterScale\tlowerBound\tupperBound\t"
               "nominalValue\testimate\n"
               "k1\t\tlog10\t0.01\t10\t0.5\t1\n"
               "Vmax\t\tlin\t0\t10\t1\t1\n"
               "Km\t\tlin\t0.1\t10\t2\t0\n";
    }
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    TWindowsProblem windows = OpenInWindows(folder / "conversion.yaml", dataset);
    fs::remove_all(folder);
    ASSERT_EQ(windows.Unknowns.size(), 2u);
    EXPECT_EQ(windows.Unknowns[1].Parameter, "Vmax");
    EXPECT_DOUBLE_EQ(windows.Unknowns[1].Lower, 1e-5);
    EXPECT_EQ(windows.Unknowns[1].Upper, 10.0);
}

// The decay problem holds every part the windows cannot: a condition that sets an
// estimated parameter's model value, pre-equilibration, observable formulas, a log10
// transformation and an estimated parameter outside the model.
TEST(PetabWindows, WhatDoesNotFitIsListedNotDropped) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    TWindowsProblem windows =
        OpenInWindows(fs::path(KR_TEST_DATA) / "petab" / "decay" / "decay.yaml", dataset);
    EXPECT_TRUE(windows.Unknowns.empty());
    EXPECT_EQ(windows.Conditions, std::vector<std::string>{"slow"});
    auto listed = [&](const std::string& text) {
        return std::any_of(
            windows.LeftOut.begin(), windows.LeftOut.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    for (const char* part :
         {"condition refill after the pre-equilibration condition refill (3 measurements)",
          "estimated parameter k1: condition slow sets it",
          "estimated parameter scale: not a parameter of the model",
          "observable obs_A (4 measurements): its formula \"scale * A\"",
          "observable obs_total (1 measurement)"})
        EXPECT_TRUE(listed(part)) << part;
    // No measurement fits, so nothing claims a fit of the noise model.
    EXPECT_FALSE(listed("noise model"));
    // Its one condition keeps no measurement, so it makes no sheet.
    EXPECT_TRUE(windows.Sheets.empty());
}

// A published problem that fits in part: the parameters its assignment rules read are
// left out, the rest of the estimation opens.
TEST(PetabWindows, RahmanFitsInPart) {
    const char* folder = std::getenv("KR_PETAB_PROBLEMS");
    const fs::path problem = (folder && *folder ? fs::path(folder) : fs::path(KR_PETAB_PROBLEMS)) /
                             "Rahman_MBS2016" / "Rahman_MBS2016.yaml";
    if (!fs::exists(problem)) GTEST_SKIP() << problem << " is missing";
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    TWindowsProblem windows = OpenInWindows(problem, dataset);
    EXPECT_EQ(windows.Unknowns.size(), 5u);
    ASSERT_EQ(windows.Sheets.size(), 1u);
    EXPECT_EQ(windows.Sheets[0].Rows.size(), 24u); // the initial values and 23 measurements
    size_t rules = 0;
    for (const std::string& line : windows.LeftOut)
        rules += line.find("a rule, event or initial assignment of the model reads it") !=
                 std::string::npos;
    EXPECT_EQ(rules, 4u);
    EXPECT_EQ(windows.LeftOut.size(), 5u);
}

} // namespace
} // namespace kr::petab
