// Exported scripts run in GNU Octave; the exported derivatives, integrated by Octave with
// tight tolerances, give the program's own time course.
#include "../cli/CliRunner.h"
#include "../engine/SchemeBuilder.h"
#include "../settings/TempFolder.h"

#include "document/Document.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace kr {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// Splits PATH on ':' and returns the first folder's octave-cli that access() reports executable,
// or an empty string when PATH is unset or nothing matches. SetUp skips the test on that empty
// result. Empty PATH entries are passed over, so "octave-cli" is never looked up relative to the
// current directory.
std::string OctaveProgram() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        fs::path candidate = fs::path(folder) / "octave-cli";
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

// Runs a program with an argument list; returns the exit code (-1 when it did not end).
int RunProgram(const std::vector<std::string>& arguments, const fs::path& log) {
    // execv needs a null-terminated char* array. The pointers refer into the caller's strings,
    // which outlive the call because execv either replaces the process or is followed by _exit.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The child sends stdout to the log, truncating it, then appends stderr to the same file, so
    // both streams end up in one log. If a redirect fails or execv returns, the child leaves with
    // 127 through _exit, so the parent's stdio buffers and exit handlers do not run twice.
    pid_t child = ::fork();
    if (child == 0) {
        if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(log.c_str(), "a", stderr))
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork (negative pid), a failed wait or a child killed by a signal all give -1. Only
    // a normal exit yields the child's own code.
    if (child <= 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Parses text into rows of doubles. Cells that are empty or hold only spaces or '\r' are dropped,
// so a trailing separator or CRLF line ends add no values. For example, "0 1.5 \r" split on ' '
// gives {0, 1.5}. Lines that yield no cell are dropped. strtod turns text it cannot parse into 0.
std::vector<std::vector<double>> ReadNumbers(const std::string& text, char separator) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<double> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, separator);)
            if (!cell.empty() && cell.find_first_not_of(" \r") != std::string::npos)
                row.push_back(std::strtod(cell.c_str(), nullptr));
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

class OctaveRunTest : public testing::Test {
protected:
    // An empty path means octave-cli is not on PATH, so the whole test is skipped rather than
    // failed.
    void SetUp() override {
        octave_ = OctaveProgram();
        if (octave_.empty()) GTEST_SKIP() << "GNU Octave (octave-cli) is not installed";
    }

    // Exports the document, runs the main script, integrates the function file with ode45
    // (Octave's ode15s gives up below a relative tolerance of 1e-8) and compares
    // every variable with the program's own run at every output time.
    void ExpectSameTimeCourse(const fs::path& document, double end, int points) {
        // The exported main script is named after the document's stem. The evaluated script below
        // relies on that script defining t and X0, and on a function file named <stem>_ODE.
        const std::string name = document.stem().string();
        const fs::path chosen = folder_ / (name + ".m");
        const std::string endText = std::to_string(end), pointsText = std::to_string(points);
        test::RunResult exported =
            test::RunCli({"export-octave", document.string(), "-o", chosen.string(), "--end",
                          endText, "--points", pointsText});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;

        const fs::path result = folder_ / (name + "-octave.txt");
        // The script changes into the temp folder so Octave finds both exported files, then runs
        // the main script and integrates with ode45. It writes [tt XX] with %.17g so doubles
        // survive the round trip. The matrix is transposed because fprintf consumes its argument
        // column by column. Each row then ends with a space, which ReadNumbers ignores.
        const std::string script =
            "warning('off', 'all'); set(0, 'defaultfigurevisible', 'off'); cd('" +
            folder_.root().string() + "'); " + name +
            "; options = odeset('RelTol', 1e-12, 'AbsTol', 1e-14); "
            "[tt, XX] = ode45(@" +
            name + "_ODE, t, X0, options); out = [tt XX]; fid = fopen('" + result.string() +
            "', 'w'); fprintf(fid, [repmat('%.17g ', 1, columns(out)) '\\n'], out'); "
            "fclose(fid);";
        const fs::path log = folder_ / (name + "-octave.log");
        ASSERT_EQ(RunProgram({octave_, "--no-gui", "--norc", "--quiet", "--eval", script}, log), 0)
            << test::Slurp(log);

        const fs::path csv = folder_ / (name + ".csv");
        // --exact-times makes the program's output rows fall on the same times as Octave's t
        // vector. The Gear method, tight convergence and small maximum step keep its error well
        // under the comparison tolerance.
        test::RunResult run =
            test::RunCli({"run", document.string(), "--end", endText, "--points", pointsText,
                          "--exact-times", "--method", "Gear", "--convergence", "1e-8",
                          "--max-step", "0.0005", "--interpret", "--quiet", "-o", csv.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;

        auto octave = ReadNumbers(test::Slurp(result), ' ');
        // The CSV's first line is a header and is cut off after the first newline. Without a
        // newline, find gives npos and npos + 1 wraps to 0, so the whole text is parsed.
        auto program = ReadNumbers(test::Slurp(csv).substr(test::Slurp(csv).find('\n') + 1), ',');
        // Output runs from 0 to end inclusive. For example, end 20 with 100 points gives 101 rows,
        // 0.2 apart.
        ASSERT_EQ(octave.size(), static_cast<size_t>(points) + 1);
        ASSERT_EQ(program.size(), octave.size());
        for (size_t row = 0; row < octave.size(); ++row) {
            ASSERT_EQ(octave[row].size(), program[row].size()) << "row " << row;
            for (size_t column = 0; column < octave[row].size(); ++column) {
                const double a = octave[row][column], b = program[row][column];
                // The relative tolerance is taken on the larger magnitude, plus 1e-12 so that two
                // zeros pass. For example, a = 1.0 and b = 1.00005 differ by 5e-5, which is at
                // most 1.00005e-4 and passes. Column 0, the time, is compared as well.
                EXPECT_LE(std::fabs(a - b), 1e-4 * std::max(std::fabs(a), std::fabs(b)) + 1e-12)
                    << name << " column " << column << " at t=" << program[row][0];
            }
        }
    }

    // Path of octave-cli found in SetUp. Each test gets its own temp folder for exports, logs and
    // results.
    std::string octave_;
    TempFolder folder_;
};

// Examples the export accepts run; the others are refused and leave no script.
TEST_F(OctaveRunTest, Examples) {
    int exported = 0;
    for (const auto& entry : fs::directory_iterator(std::string(KR_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".krm") continue;
        const std::string name = entry.path().stem().string();
        // The probe export, given no --end or --points, only decides whether the example is
        // accepted. Exit code 1 means refused, with the message checked below.
        test::RunResult probe = test::RunCli({"export-octave", entry.path().string(), "-o",
                                              (folder_ / ("probe-" + name + ".m")).string()});
        if (probe.exitCode == 1) {
            EXPECT_NE(probe.err.find("cannot use in MATLAB/Octave."), std::string::npos)
                << probe.err;
            EXPECT_FALSE(fs::exists(folder_ / ("probe_" + name + ".m")));
            EXPECT_FALSE(fs::exists(folder_ / ("probe_" + name + "_ODE.m")));
            continue;
        }
        ASSERT_EQ(probe.exitCode, 0) << probe.err;
        ++exported;
        // Every accepted example is compared over 0 to 20 at 101 rows.
        ExpectSameTimeCourse(entry.path(), 20, 100);
    }
    // Guards against every example being refused, which would leave the comparison untested.
    EXPECT_GE(exported, 1);
}

// Equation steps with global and local parameters, a switched step with an else rate, a
// parameter changed by a rate and the functions of the language.
TEST_F(OctaveRunTest, EquationStepsAndSwitches) {
    RecordingInteraction ui;
    TReactionScheme scheme;
    test::SchemeBuilder build(scheme);
    TReactant& a = build.Reactant("A", "4");
    TReactant& b = build.Reactant("B", "0.5");
    TReactant& c = build.Reactant("C", "0");
    TReactant& p = build.Reactant("P", "1", "Parameter");
    // Vm is a local parameter. The law uses both ** and ^ as powers and reads a global parameter
    // GB.
    build.Equation("Reaction Step", "Forward", EquationKind::ReactionStep,
                   "Vm * SA ** 2 / (GB + SA ^ 2) * MA", {{"Vm", "2", true}}, {&a}, {&p}, {&b});
    auto& back = build.Equation("Reaction Step", "Back", EquationKind::ReactionStep,
                                "k * SA * sqrt(abs(MA)) + exp(-TIME) / fact(3)",
                                {{"k", "0.3", true}}, {&b}, {&p}, {&a, &c});
    // The trigger uses 'and' and 'not'. While it is false, the else rate of 0 applies.
    back.BiochemicalSwitch = true;
    back.TriggerEquation = "TIME >= 0 and not (SA < 0)";
    back.ElseEquation = "0";
    build.Equation("Reaction Step", "Drift", EquationKind::ReactionStep, "0.05 * MA", {}, {}, {&c},
                   {&p});
    // Sets the value of the second global parameter in the scheme's list. Encode must run before
    // the document is written.
    scheme.GlobalParameters[1].Value = "1.5";
    build.Encode();
    const fs::path document = folder_ / "Switches.krm";
    ASSERT_TRUE(WriteDocument(scheme, DocumentDefaultNumericalSettings(), document, ui));
    ExpectSameTimeCourse(document, 10, 50);
}

} // namespace
} // namespace kr
