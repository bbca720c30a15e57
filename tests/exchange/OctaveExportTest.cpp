// MATLAB/GNU Octave export: checks, initial values and the two scripts.
#include "../engine/SchemeBuilder.h"
#include "../settings/TempFolder.h"

#include "exchange/OctaveExport.h"
#include "exchange/SBMLImport.h"
#include "expression/RandomGenerator.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

namespace kr {
namespace {

using test::SchemeBuilder;
using testing_support::ReadText;
using testing_support::TempFolder;

// Splits text at each newline with getline, so a trailing newline adds no empty last entry and
// empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Members are initialised in declaration order, which the fixture needs: ui exists before dataset
// takes it, and dataset exists before build writes into its Scheme.
class OctaveExportTest : public testing::Test {
protected:
    RecordingInteraction ui;
    TConfigurationDataset dataset{ui};
    SchemeBuilder build{dataset.Scheme};

    // Encode must run before DeriveModel so that the derived model sees the builder's records. A
    // failed derivation reports the first recorded error but still goes on to build scripts, so
    // later expectations fail visibly instead of the test stopping.
    TOctaveScripts Build(const std::string& name = "model", double end = 100, int points = 100) {
        build.Encode();
        EXPECT_TRUE(dataset.DeriveModel()) << (ui.errors.empty() ? "" : ui.errors.front());
        return BuildOctaveScripts(dataset, name, end, points);
    }
};

TEST_F(OctaveExportTest, MainScriptAndFunctionFile) {
    TReactant& a = build.Reactant("A", "2");
    TReactant& b = build.Reactant("B", "0.5");
    TReactant& total = build.Reactant("Total", "0");
    TReactant& p = build.Reactant("P", "1", "Parameter");
    build.MassAction("Decay", "0.25", {&a}, {&b});
    auto& pump = build.Equation("Pump", "Pump", EquationKind::ReactionStep, "Vm * SA / (GB + SA)",
                                {{"Vm", "3", true}}, {&b}, {}, {&a});
    pump.BiochemicalSwitch = true;
    pump.TriggerEquation = "TIME > 10 and SA <> 0";
    pump.ElseEquation = "0.5 * SA";
    build.Equation("Sum", "Sum", EquationKind::AlgebraicEquation, "MA + MB", {}, {}, {&a, &b},
                   {&total});
    build.Equation("Drift", "Drift", EquationKind::ReactionStep, "0.1", {}, {}, {}, {&p});
    // The second global parameter (zero-based index 1) is set to 4. The main script then shows it
    // as k(2)=4, and Pump's GB becomes k(2) in the function file.
    dataset.Scheme.GlobalParameters[1].Value = "4";
    TOctaveScripts scripts = Build();

    // Variables A, B, P, Total; rates Decay, Drift, Pump, Sum (name order).
    std::vector<std::string> main = Lines(scripts.Main);
    // The main script has five lines: the global declaration, k, X0, the solver call and the plot.
    ASSERT_EQ(main.size(), 5u);
    EXPECT_EQ(main[0], "global k;");
    EXPECT_EQ(main[1].substr(0, 14), "k = [1;4;1;1;1");
    // The last two entries of k are Decay's rate constant 0.25 and Pump's Vm 3. The function file
    // reads them as k(31) and k(32).
    EXPECT_TRUE(main[1].ends_with(";1;0;0;0;0;0.25;3];")) << main[1];
    // A, B and P keep their given values 2, 0.5 and 1. Total is algebraic and starts from its rule
    // MA + MB = 2 + 0.5 = 2.5, not from its record value 0.
    EXPECT_EQ(main[2], "X0 = [2;0.5;1;2.5];");
    // With 100 points the span has 101 samples, from 0 to the end time 100.
    EXPECT_EQ(main[3], "[t, X] = ode23s(@model_ODE, linspace(0, 100, 101), X0);");
    EXPECT_EQ(main[4], "plot(t, X);");

    std::vector<std::string> function = Lines(scripts.Function);
    // Rates a(1)..a(4) follow name order: Decay, Drift, Pump, Sum. Pump's switch becomes an
    // if/else, with TIME mapped to t, "and" to && and "<>" to ~=. The algebraic variable's
    // derivative is its rule's value minus its current value X(4).
    std::vector<std::string> expected = {"function f = model_ODE(t, X)",
                                         "  global k;",
                                         "  a(1) = (k(31)*X(1));",
                                         "  a(2) = (0.1);",
                                         "  if (t>10&&X(2)~=0)",
                                         "    a(3) = (k(32)*X(2)/(k(2)+X(2)));",
                                         "  else",
                                         "    a(3) = (0.5*X(2));",
                                         "  end",
                                         "  a(4) = (X(1)+X(2));",
                                         "  dX1dt =  - a(1) + a(3);",
                                         "  dX2dt =  + a(1) - a(3);",
                                         "  dX3dt =  + a(2);",
                                         "  dX4dt = (X(1)+X(2)) - X(4);",
                                         "  f = [dX1dt; dX2dt; dX3dt; dX4dt];",
                                         "end"};
    EXPECT_EQ(function, expected) << scripts.Function;
}

// 1E-310 lies below the smallest normal double, about 2.2e-308. The test expects Y's initial value
// to come out as exactly 0, not as that tiny product and not as its record value 7.
TEST_F(OctaveExportTest, TinyAlgebraicInitialValuesAreZero) {
    TReactant& x = build.Reactant("X", "1");
    TReactant& y = build.Reactant("Y", "7");
    build.Equation("Tiny", "Tiny", EquationKind::AlgebraicEquation, "MA * 1E-310", {}, {}, {&x},
                   {&y});
    TOctaveScripts scripts = Build();
    EXPECT_EQ(Lines(scripts.Main)[2], "X0 = [1;0];");
}

// Rules that read other rules start from values computed in dependency order, whatever
// order the records have (here C's rule reads B, whose rule comes first).
TEST_F(OctaveExportTest, ChainedRulesStartInDependencyOrder) {
    TReactant& a = build.Reactant("A", "1");
    TReactant& b = build.Reactant("B", "0");
    TReactant& c = build.Reactant("C", "0");
    TReactant& d = build.Reactant("D", "0");
    build.Equation("B rule", "RB", EquationKind::AlgebraicEquation, "MA + 1", {}, {}, {&a}, {&b});
    build.Equation("C rule", "RC", EquationKind::AlgebraicEquation, "2 * MA", {}, {}, {&b}, {&c});
    build.Equation("D rule", "RD", EquationKind::AlgebraicEquation, "MA + MB", {}, {}, {&c, &a},
                   {&d});
    TOctaveScripts scripts = Build();
    // Traced in dependency order: B = 1 + 1 = 2, then C = 2 * 2 = 4, then D = 4 + 1 = 5.
    EXPECT_EQ(Lines(scripts.Main)[2], "X0 = [1;2;4;5];");
}

// The repressilator's alpha is a rule reading other rules (a_tr from ps_a, tps_active):
// 216.19 as the run starts, not what the records in reverse give.
TEST_F(OctaveExportTest, RepressilatorRulesStartAsTheRunDoes) {
    // The model file sits outside the source tree, so the test is skipped rather than failed when
    // it is absent.
    const std::filesystem::path model =
        std::filesystem::path(KR_SOURCE_DIR) / "../shared/models/biomodels/BIOMD0000000012.xml";
    if (!std::filesystem::exists(model)) GTEST_SKIP() << "no " << model;
    TSBMLInformation information;
    // A fixed seed keeps the import repeatable.
    TRandomGenerator random(1);
    ASSERT_TRUE(
        ImportSBML(model, SBMLParameterMode::Incorporate, dataset.Scheme, information, random).Ok);
    // Compartments are normalised after the import and before deriving the model.
    dataset.NormalizeCompartments();
    ASSERT_TRUE(dataset.DeriveModel());
    // The initial values are indexed like Model.Variables, so entry i belongs to variable i for
    // each of the first ReactantCount variables.
    const std::vector<double> initial = OctaveInitialValues(dataset);
    bool found = false;
    for (int i = 0; i < dataset.Model.ReactantCount; ++i)
        if (dataset.Model.Variables[i]->SymbolName == "alpha") {
            found = true;
            EXPECT_NEAR(initial[i], 216.19, 0.01);
        }
    // Checking found keeps the test from passing vacuously when no variable is named alpha.
    EXPECT_TRUE(found);
}

// The time span ends at the end time for every number of points, including those whose
// step 0:End/Points:End would stop one step short by rounding.
TEST_F(OctaveExportTest, TimeSpanEndsAtTheEndTime) {
    TReactant& a = build.Reactant("A", "1");
    build.MassAction("Decay", "1", {&a}, {});
    // Each case pairs an end time and point count with the expected linspace call. Points + 1
    // samples are requested, and 1e6 must appear as 1000000.
    for (auto [end, points, expected] :
         {std::tuple{10.0, 6, "linspace(0, 10, 7)"}, std::tuple{0.3, 3, "linspace(0, 0.3, 4)"},
          std::tuple{1e6, 7, "linspace(0, 1000000, 8)"}}) {
        TOctaveScripts scripts = Build("model", end, points);
        // Only the solver line, index 3 of the main script, is searched for the expected call.
        EXPECT_NE(Lines(scripts.Main)[3].find(expected), std::string::npos)
            << Lines(scripts.Main)[3];
    }
}

// The directory and extension are dropped and blanks removed. A hyphen becomes an underscore, and
// a leading digit gets an "M" prefix, because Octave function names must begin with a letter.
TEST(OctaveScriptNameTest, BlanksAreDroppedAndNamesStayCallable) {
    EXPECT_EQ(OctaveScriptName("/tmp/my model.m"), "mymodel");
    EXPECT_EQ(OctaveScriptName("two-step.m"), "two_step");
    EXPECT_EQ(OctaveScriptName("2nd.m"), "M2nd");
}

TEST(OctaveExportFileTest, WritesBothScriptsBesideTheChosenFile) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    SchemeBuilder build(dataset.Scheme);
    TReactant& a = build.Reactant("A", "1");
    build.MassAction("Decay", "1", {&a}, {});
    build.Encode();
    TempFolder folder;
    // "my model.m" yields mymodel.m and mymodel_ODE.m in the same folder. End time 10 with 5
    // points gives linspace(0, 10, 6).
    TOctaveExportResult result = ExportOctave(dataset, folder / "my model.m", 10, 5);
    ASSERT_EQ(result.Status, OctaveExportStatus::Written) << result.Error;
    EXPECT_EQ(result.MainPath, folder / "mymodel.m");
    EXPECT_EQ(Lines(ReadText(folder / "mymodel_ODE.m")).front(), "function f = mymodel_ODE(t, X)");
    EXPECT_EQ(Lines(ReadText(folder / "mymodel.m"))[3],
              "[t, X] = ode23s(@mymodel_ODE, linspace(0, 10, 6), X0);");

    // A main script that cannot be written leaves the function script as it was: no half
    // pair of a new and an old script.
    std::filesystem::remove(folder / "mymodel.m");
    // A directory standing where the main script goes makes writing that script fail.
    std::filesystem::create_directory(folder / "mymodel.m");
    // The marker content lets the test confirm below that the function script was not overwritten.
    std::ofstream(folder / "mymodel_ODE.m") << "% an earlier script\n";
    TOctaveExportResult refused = ExportOctave(dataset, folder / "my model.m", 20, 5);
    EXPECT_EQ(refused.Status, OctaveExportStatus::NotWritten);
    // The error text names the main script that could not be written.
    EXPECT_NE(refused.Error.find("mymodel.m"), std::string::npos) << refused.Error;
    EXPECT_EQ(ReadText(folder / "mymodel_ODE.m"), "% an earlier script\n");
}

// name becomes the test's suffix, setup builds a scheme the export must refuse, and message is the
// one error expected.
struct RefusalCase {
    const char* name;
    std::function<void(SchemeBuilder&)> setup;
    const char* message;
};

class OctaveExportRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Each refused export must report Refused, record exactly one error equal to the case's message,
// and leave the folder empty.
TEST_P(OctaveExportRefusalTest, LeavesNoFile) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    SchemeBuilder build(dataset.Scheme);
    GetParam().setup(build);
    build.Encode();
    TempFolder folder;
    EXPECT_EQ(ExportOctave(dataset, folder / "out.m", 10, 10).Status, OctaveExportStatus::Refused);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors.front(), GetParam().message);
    EXPECT_TRUE(std::filesystem::is_empty(folder.root()));
}

// The last argument names each instantiated test after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Checks, OctaveExportRefusalTest,
    testing::Values(RefusalCase{"Signal",
                                [](SchemeBuilder& b) {
                                    b.Reactant("X", "1");
                                    // A single signal in the scheme is enough for refusal.
                                    b.Signal("SW", "Sine Wave", {{"Amplitude", "1", false}});
                                },
                                OctaveExportMessages::Signals},
                    RefusalCase{"Switcher",
                                [](SchemeBuilder& b) {
                                    TReactant& x = b.Reactant("X", "1");
                                    auto& step = b.Equation("Law", "v", EquationKind::ReactionStep,
                                                            "SA", {}, {&x}, {}, {});
                                    // A switcher slot on a reaction step is enough for refusal,
                                    // even though the step's rate "SA" is otherwise plain.
                                    step.SwitcherSlots.push_back({&x, "On", "GA", ""});
                                },
                                OctaveExportMessages::Switches},
                    RefusalCase{"Event",
                                [](SchemeBuilder& b) {
                                    TReactant& x = b.Reactant("X", "1");
                                    // An equation of kind Event triggers the events refusal.
                                    b.Equation("Ev", "e", EquationKind::Event, "1", {}, {}, {},
                                               {&x});
                                },
                                OctaveExportMessages::Events},
                    RefusalCase{"Compartment",
                                [](SchemeBuilder& b) {
                                    b.Reactant("Cell", "1", "Compartment");
                                    // A reactant placed inside a compartment reactant triggers the
                                    // compartments refusal.
                                    b.Reactant("X", "1").Compartment = "Cell";
                                },
                                OctaveExportMessages::Compartments}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kr
