/*
 * Checks that the scan and estimate commands give output that depends only on their inputs. The
 * bytes must be the same whatever the number of workers, when the work is split into parts and
 * joined by merge, and across interpreted and compiled runs as long as the model draws no random
 * numbers. Helper functions build a model with a random rate factor, rewrite a document with one
 * scan target changed, and split CSV text into lines and numbers. Each run of a scan is then
 * compared with a plain run of the document rewritten to that run's scan value.
 */
#include "CliRunner.h"

#include "../engine/SchemeBuilder.h"
#include "document/Document.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace kr {
namespace {

namespace fs = std::filesystem;

// S -> P at a rate with a random factor, so that every run draws from the generators.
std::string RandomDocument(const test::CliHome& home) {
    RecordingInteraction ui;
    TReactionScheme scheme;
    test::SchemeBuilder build(scheme);
    TReactant& s = build.Reactant("S", "10");
    TReactant& p = build.Reactant("P", "0");
    // RANDU in the rate makes every run depend on the seed and on the generator the mode uses. k
    // is the step's local parameter, which the scan reaches as R1.k.
    build.Equation("Law", "R1", EquationKind::ReactionStep, "k*SA*(1+RANDU)", {{"k", "0.5", false}},
                   {&s}, {}, {&p});
    build.Encode();
    std::string path = (home / "random.krm").string();
    EXPECT_TRUE(WriteDocument(scheme, TNumericalSettings{}, path, ui));
    return path;
}

// The document with the scan target set to `value`: the rate constant "STEP.k" or a
// local parameter "STEP.NAME", or the initial value of the variable NAME.
std::string DocumentAt(const test::CliHome& home, const std::string& document,
                       const std::string& target, double value, const std::string& name) {
    RecordingInteraction ui;
    TReactionScheme scheme;
    TDocumentContext context{ui};
    // The whole document is read so that its numerical settings can be written back unchanged
    // beside the new value.
    TDocumentReadResult read = ReadDocument(scheme, document, context);
    EXPECT_TRUE(read.Ok) << document;
    // A dot splits the target into step symbol and parameter name, as in "Binding.k"; a target
    // without a dot names a variable such as "A".
    const size_t dot = target.find('.');
    bool set = false;
    if (dot != std::string::npos) {
        // Every step with the symbol and every parameter with the name are set, and set records
        // that at least one was found.
        for (TReaction* step : scheme.ReactionSymbols())
            if (step->SymbolName == target.substr(0, dot))
                for (TKineticVariable& p : step->LocalParameters)
                    if (p.Name == target.substr(dot + 1)) {
                        p.Value = ShortestText(value);
                        set = true;
                    }
    } else {
        for (TReactant* variable : scheme.ReactantSymbols())
            if (variable->SymbolName == target) {
                // A variable's initial value is found among its local parameters by comparing text
                // with CurrentValue. The set flag stops at the first match, so a later parameter
                // with the same text keeps its value.
                const std::string current = CurrentValue(*variable);
                for (TKineticVariable& p : variable->LocalParameters)
                    if (!set && p.Value == current) {
                        p.Value = ShortestText(value);
                        set = true;
                    }
            }
    }
    // A target that matched nothing fails here, rather than letting a plain run at the old value
    // be compared.
    EXPECT_TRUE(set) << target;
    std::string path = (home / (name + ".krm")).string();
    // The rewritten document keeps the numerical settings read from the original and gets a name
    // of its own in the home.
    EXPECT_TRUE(WriteDocument(scheme, read.Numerical, path, ui));
    return path;
}

// Splits text at newlines. A final newline adds no empty entry, so a header and n rows give n + 1
// entries.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Splits a CSV line at commas and parses each field with strtod; a field with no number in front
// parses as 0.
std::vector<double> Numbers(const std::string& line) {
    std::vector<double> values;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        values.push_back(std::strtod(field.c_str(), nullptr));
    return values;
}

// One model to scan. Name labels files and traces, Document is the model path, and Target is the
// scan target in the form DocumentAt accepts.
struct ScanCase {
    std::string Name, Document, Target;
    std::vector<std::string> Range; // range options
    std::vector<std::string> Run;   // options of the scan and the plain runs
};

// Every example and a model with RANDU, interpreted and compiled: the same scan on 1, 2
// and 4 workers and in three merged parts gives the same file, byte for byte, and each of
// its runs holds the numbers of a plain run of the document with the target at that value.
TEST(ScanTableTest, ScansDependOnlyOnTheirInputs) {
    test::CliHome home;
    // The same end time, point count and seed for every scan and every plain run, so that their
    // numbers can be compared exactly.
    const std::vector<std::string> runLength = {"--end", "10", "--points", "20", "--seed", "5"};
    const std::vector<ScanCase> cases = {
        {"EnzymeReaction",
         test::Example("EnzymeReaction.krm"),
         "Binding.k",
         {"--range-type", "value", "--min", "0.1", "--max", "10", "--scan-points", "4"},
         {}},
        {"AlgebraicEvent",
         test::Example("AlgebraicEvent.krm"),
         "Decay.k",
         {"--range-type", "value", "--min", "0.05", "--max", "0.5", "--scan-points", "4"},
         {}},
        {"TwoLayerCompartment",
         test::Example("TwoLayerCompartment.krm"),
         "A",
         {"--range-type", "value", "--min", "0.5", "--max", "2", "--scan-points", "4"},
         {}},
        {"Random",
         RandomDocument(home),
         "R1.k",
         {"--range-type", "value", "--min", "0.2", "--max", "1", "--scan-points", "4"},
         {"--method", "Runge-Kutta", "--max-step", "0.05"}},
    };
    for (const ScanCase& c : cases) {
        // Each mode's one-worker output, kept for the comparison across modes after the mode loop.
        std::map<std::string, std::string> wholes;
        // Part files are named from the case, the mode and the part number, so interpreted and
        // compiled parts can later be mixed.
        auto partPath = [&](int k, const std::string& mode) {
            return (home / (c.Name + mode + std::to_string(k) + ".csv")).string();
        };
        for (const std::string mode : {"--interpret", "--compile"}) {
            SCOPED_TRACE(c.Name + " " + mode);
            // Builds the full scan command: the shared options first, then the range, the run
            // length and the case's run options, and the extra options last.
            auto scan = [&](std::vector<std::string> extra) {
                std::vector<std::string> args = {"scan",   c.Document, "--target",
                                                 c.Target, mode,       "--quiet"};
                args.insert(args.end(), c.Range.begin(), c.Range.end());
                args.insert(args.end(), runLength.begin(), runLength.end());
                args.insert(args.end(), c.Run.begin(), c.Run.end());
                args.insert(args.end(), extra.begin(), extra.end());
                test::RunResult result = test::RunCli(args, &home);
                EXPECT_EQ(result.exitCode, 0) << result.err;
                EXPECT_EQ(result.err.find("could not be compiled"), std::string::npos)
                    << result.err;
                return result.out;
            };
            // One worker gives the reference bytes that every other way of running the same scan
            // must reproduce.
            const std::string whole = scan({"--jobs", "1"});
            // Four lines or fewer is too little output to compare. The case is reported as a
            // failure and the rest of this mode is skipped.
            if (Lines(whole).size() <= 4) {
                ADD_FAILURE() << "no scan";
                continue;
            }
            for (const char* jobs : {"2", "4"})
                EXPECT_EQ(scan({"--jobs", jobs}), whole) << jobs << " workers";
            wholes[mode] = whole;
            std::vector<std::string> merge = {"merge"};
            // Three parts, each run on two workers into its own file, are joined by merge and must
            // equal the one-worker output.
            for (int k = 1; k <= 3; ++k) {
                const std::string part = partPath(k, mode);
                scan({"--jobs", "2", "--part", std::to_string(k) + "/3", "-o", part});
                merge.push_back(part);
            }
            test::RunResult merged = test::RunCli(merge, &home);
            EXPECT_EQ(merged.exitCode, 0) << merged.err;
            EXPECT_EQ(merged.out, whole);

            // Run r of the scan, line by line, against a plain run at its scan value.
            std::map<int, std::vector<std::vector<double>>> runs;
            std::map<int, double> values;
            const std::vector<std::string> lines = Lines(whole);
            for (size_t i = 1; i < lines.size(); ++i) {
                std::vector<double> row = Numbers(lines[i]);
                const int run = static_cast<int>(row[0]);
                values[run] = row[2];
                runs[run].emplace_back(row.begin() + 3, row.end());
            }
            // Each scan run is repeated as a plain run of a document with the target set to that
            // run's value. The row count and every number of every row must match, so a scan run
            // is the same calculation as the plain run.
            for (const auto& [run, rows] : runs) {
                const std::string document = DocumentAt(home, c.Document, c.Target, values[run],
                                                        c.Name + "-" + std::to_string(run));
                std::vector<std::string> args = {"run", document, mode, "--quiet"};
                args.insert(args.end(), runLength.begin(), runLength.end());
                args.insert(args.end(), c.Run.begin(), c.Run.end());
                test::RunResult plain = test::RunCli(args, &home);
                ASSERT_EQ(plain.exitCode, 0) << plain.err;
                const std::vector<std::string> plainLines = Lines(plain.out);
                // A plain run's output has a header line, hence one line more than the scan rows
                // for that run.
                ASSERT_EQ(plainLines.size(), rows.size() + 1) << "run " << run;
                for (size_t k = 0; k < rows.size(); ++k)
                    EXPECT_EQ(Numbers(plainLines[k + 1]), rows[k]) << "run " << run << " row " << k;
            }
        }
        // Interpreted and compiled parts are of one scan unless the model draws random
        // numbers, whose generators differ.
        SCOPED_TRACE(c.Name + " mixed");
        // Part 1 interpreted with parts 2 and 3 compiled. merge must refuse this mix for the
        // Random model and accept it for every other case, giving the interpreted whole.
        test::RunResult mixed = test::RunCli({"merge", partPath(1, "--interpret"),
                                              partPath(2, "--compile"), partPath(3, "--compile")},
                                             &home);
        if (c.Name == "Random") {
            EXPECT_EQ(mixed.exitCode, 2);
            EXPECT_NE(mixed.err.find("is a part of another scan"), std::string::npos) << mixed.err;
        } else {
            EXPECT_EQ(mixed.exitCode, 0) << mixed.err;
            EXPECT_EQ(mixed.out, wholes["--interpret"]);
            // Without random numbers, the interpreted and compiled scans must give the very same
            // bytes.
            EXPECT_EQ(wholes["--interpret"], wholes["--compile"]);
        }
    }
}

// A genetic estimation with a fixed seed: the same table on 1 and 4 workers and with its
// trials split over three parts joined by merge, interpreted and compiled.
TEST(ScanTableTest, EstimationsDependOnlyOnTheirInputs) {
    test::CliHome home;
    const std::string model = test::Example("EnzymeReaction.krm");
    const std::string data = (home / "data.csv").string();
    // A plain run of the same model, ten points long, becomes the data the estimation fits.
    ASSERT_EQ(test::RunCli({"run", model, "--end", "10", "--points", "10", "--interpret", "--quiet",
                            "-o", data},
                           &home)
                  .exitCode,
              0);
    for (const std::string mode : {"--interpret", "--compile"}) {
        SCOPED_TRACE(mode);
        auto estimate = [&](std::vector<std::string> extra) {
            // Two bounded parameters, the genetic method with three trials and a fixed seed; the
            // extra options go after the shared ones.
            std::vector<std::string> args = {"estimate",
                                             model,
                                             "--data",
                                             data,
                                             "--bounds",
                                             "Binding.k=0.1:10",
                                             "--bounds",
                                             "Catalysis.k=0.01:1",
                                             "--method",
                                             "ga",
                                             "--trials",
                                             "3",
                                             "--generations",
                                             "2",
                                             "--population",
                                             "10",
                                             "--seed",
                                             "7",
                                             mode,
                                             "--quiet"};
            args.insert(args.end(), extra.begin(), extra.end());
            test::RunResult result = test::RunCli(args, &home);
            EXPECT_EQ(result.exitCode, 0) << result.err;
            return result.out;
        };
        const std::string serial = estimate({"--jobs", "1"});
        // Three trials give three newline characters in the serial output.
        EXPECT_EQ(std::count(serial.begin(), serial.end(), '\n'), 3) << serial;
        // Four workers must give the serial bytes exactly.
        EXPECT_EQ(estimate({"--jobs", "4"}), serial);
        std::vector<std::string> merge = {"merge"};
        for (int k = 1; k <= 3; ++k) {
            merge.push_back((home / ("trials" + std::to_string(k) + ".csv")).string());
            // Each part writes its share of the trials to its own file, the one just added to the
            // merge command, and merge must rebuild the serial table.
            estimate({"--part", std::to_string(k) + "/3", "--jobs", "2", "-o", merge.back()});
        }
        test::RunResult joined = test::RunCli(merge, &home);
        EXPECT_EQ(joined.exitCode, 0) << joined.err;
        EXPECT_EQ(joined.out, serial);
    }
}

} // namespace
} // namespace kr
