/*
 * Simulates every problem of a PEtab benchmark collection at its nominal parameters and compares
 * the result with the simulation table shipped beside it. For each problem folder the test finds
 * the YAML file and the shipped table, simulates through TPetabModel, and lines the shipped rows
 * up with the measurements through ShippedSimulation. CountDifferences and a check of the negative
 * log-likelihood then set a status. KnownDifferences names problems that are expected to differ
 * and, where it can, how to undo the difference. Each outcome is printed as soon as it is known
 * and written to a markdown report; only mismatches fail the test, while refusals and problems
 * that are not compared do not.
 */
#include "exchange/petab/PetabModel.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace kr::petab {
namespace {

namespace fs = std::filesystem;

// The environment variable is used when it is set and not empty; otherwise the folder given to the
// build is used.
fs::path ProblemsFolder() {
    const char* folder = std::getenv("KR_PETAB_PROBLEMS");
    return folder && *folder ? fs::path(folder) : fs::path(KR_PETAB_PROBLEMS);
}

// A problem that is simulated but cannot be compared with a shipped simulation.
class TNotCompared : public Error {
public:
    using Error::Error;
};

// The shipped simulation in the order of the measurements: rows are matched by
// observable, conditions and time, each row used once; when that fails (some tables write
// other condition ids or rounded times), a table of the same length is read row by row.
// `conditionIds` names, for a condition, the id its rows carry in the shipped table.
std::vector<double> ShippedSimulation(const TProblem& problem, const fs::path& file,
                                      const std::map<std::string, std::string>& conditionIds = {}) {
    TTable t = TTable::Read(file);
    // The first name is looked up first, then the older one; if both are absent, the result is
    // whatever Column returns for the older name.
    auto column = [&t](const char* name, const char* older) {
        int c = t.Column(name);
        return c >= 0 ? c : t.Column(older);
    };
    const int observable = t.RequiredColumn("observableId"),
              preequilibration = column("preequilibrationConditionId", "preequilibrationCondition"),
              condition = column("simulationConditionId", "simulationCondition"),
              simulation = t.RequiredColumn("simulation"), time = t.RequiredColumn("time");
    const auto& measurements = problem.Measurements;
    // A simulation cell that does not parse becomes NaN, and CountDifferences accepts a NaN only
    // against another NaN.
    auto value = [&](size_t r) {
        auto v = ParseTableNumber(t.Cell(r, simulation));
        return v ? *v : std::numeric_limits<double>::quiet_NaN();
    };
    // Each shipped row can match only one measurement, so measurements with the same observable,
    // conditions and time take rows in turn.
    std::vector<bool> used(t.Rows.size(), false);
    std::vector<double> values;
    // The search first tries the row just after the previous match, so a table written in
    // measurement order is matched one step per measurement; only when that row fails does the
    // loop scan the whole table and take the first free row that matches.
    size_t next = 0;
    for (const TMeasurement& m : measurements) {
        const auto renamed = conditionIds.find(m.ConditionId);
        const std::string& conditionId =
            renamed != conditionIds.end() ? renamed->second : m.ConditionId;
        auto matches = [&](size_t r) {
            auto rowTime = ParseTableNumber(t.Cell(r, time));
            // Times match when they are equal or within 1e-6 relative. For example 100 and
            // 100.00005 match, since 5e-5 <= 1e-4; at time 0 only an exact 0 matches.
            return !used[r] && t.Cell(r, observable) == m.ObservableId &&
                   t.Cell(r, preequilibration) == m.PreequilibrationId &&
                   t.Cell(r, condition) == conditionId && rowTime &&
                   (*rowTime == m.Time || std::fabs(*rowTime - m.Time) <= 1e-6 * std::fabs(m.Time));
        };
        size_t r = next < t.Rows.size() && matches(next) ? next : t.Rows.size();
        for (size_t j = 0; r == t.Rows.size() && j < t.Rows.size(); ++j)
            if (matches(j)) r = j;
        // The search stops at the first measurement with no row, so values.size() is then that
        // measurement's index and is used in the error message.
        if (r == t.Rows.size()) break;
        used[r] = true;
        next = r + 1;
        values.push_back(value(r));
    }
    if (values.size() == measurements.size()) return values;
    // Reading row by row is the fallback only without renamed ids and only when the table has
    // exactly one row per measurement. A failed match with renamed ids is therefore reported, not
    // hidden by reading by position.
    if (!conditionIds.empty() || t.Rows.size() != measurements.size())
        throw TNotCompared(file.filename().string() + ": no simulation of measurement row " +
                           std::to_string(measurements[values.size()].Row));
    values.clear();
    for (size_t k = 0; k < measurements.size(); ++k) {
        // When reading by position, only the observable id of each row is checked.
        if (t.Cell(k, observable) != measurements[k].ObservableId)
            throw TNotCompared(file.filename().string() + ": row " + std::to_string(t.Lines[k]) +
                               " simulates another observable than measurement row " +
                               std::to_string(measurements[k].Row));
        values.push_back(value(k));
    }
    return values;
}

// Problems whose shipped simulation differs from ours for a reason outside this program's
// reading of the problem; each is checked to differ still, so that the list stays true.
// Where the reason is known well enough to undo, the shipped simulation is also checked to
// match once it is undone: read with other condition ids, or simulated at other parameter
// values (the SBML file's own values, then `Values`).
struct TKnownDifference {
    // The explanation shown as the outcome's detail for as long as the problem still differs.
    std::string Reason;
    // Maps a measurement's condition id to the id its rows carry in the shipped table;
    // Sneyd_PNAS2002 maps in both directions to swap two conditions.
    std::map<std::string, std::string> ShippedConditionIds;
    // When set, the undo check starts from the SBML file's own parameter values in place of the
    // table's nominal ones.
    bool SBMLValues = false;
    // Values set by parameter id after the SBML values. They are applied only inside the undo
    // check, which runs only when condition ids or SBMLValues are given.
    std::map<std::string, double> Values;
};

const std::map<std::string, TKnownDifference>& KnownDifferences() {
    // Built once on first use and shared by every later lookup.
    static const std::map<std::string, TKnownDifference> known = {
        {"Perelson_Science1996",
         {"the shipped simulation does not follow from the model's equations at the nominal "
          "values: dV/dt is 0 at the start, the shipped V rises by 6 % in 0.1 days (a separate "
          "Runge-Kutta integration of the reactions agrees with ours)",
          {},
          false,
          {}}},
        {"Fujita_SciSignal2010",
         {"the shipped simulation was made at other parameter values: the SBML file's own "
          "values (not the table's nominal ones) with the scalings 335 (pAkt), 9.61e-8 "
          "(pEGFR) and 3.80e5 (pS6); at those values ours meets it, and at the nominal values "
          "a separate integration agrees with ours within 5e-7",
          {},
          true,
          {{"scaling_pAkt_tot", 334.97894},
           {"scaling_pEGFR_tot", 9.6090997e-08},
           {"scaling_pS6_tot", 380224.86}}}},
        {"Sneyd_PNAS2002",
         {"the shipped simulation swaps two conditions: its rows for Ca_dose_response__5 (3 "
          "uM Ca) hold the model at 10 uM and those for Ca_dose_response__6 (10 uM) the model "
          "at 3 uM; read so, it meets ours, and a separate integration agrees with ours within "
          "4e-9 in all nine conditions",
          {{"Ca_dose_response__5", "Ca_dose_response__6"},
           {"Ca_dose_response__6", "Ca_dose_response__5"}},
          false,
          {}}},
    };
    return known;
}

// The values of the parameter table's entries that the SBML file gives its own value.
std::vector<double> SBMLValues(const TProblem& problem, std::vector<double> values) {
    pugi::xml_document document;
    if (!document.load_file(problem.SBMLFile.c_str()))
        throw Error(problem.SBMLFile.string() + " cannot be read");
    // The local-name test finds parameter elements whatever namespace prefix the file uses. An id
    // that is not in the parameter table, or a parameter without a value attribute, leaves the
    // given value unchanged.
    for (const pugi::xpath_node& node : document.select_nodes("//*[local-name()='parameter']")) {
        const int k = problem.ParameterIndex(node.node().attribute("id").value());
        const pugi::xml_attribute value = node.node().attribute("value");
        if (k >= 0 && value) values[static_cast<size_t>(k)] = value.as_double();
    }
    return values;
}

// The number of values outside 1e-3 relative or 1e-6 absolute of the expected ones, and
// the index of the worst.
std::pair<int, size_t> CountDifferences(const std::vector<double>& values,
                                        const std::vector<double>& expected) {
    size_t worst = 0;
    double worstExcess = 0;
    int wrong = 0;
    for (size_t k = 0; k < expected.size(); ++k) {
        double d = std::fabs(values[k] - expected[k]);
        // For example, an expected 2.0 allows 0.002, so 2.003 is wrong by an excess of 1.5;
        // expected values near 0 are held to 1e-6 absolute.
        double allowed = std::max(1e-3 * std::fabs(expected[k]), 1e-6);
        bool bothNaN = std::isnan(values[k]) && std::isnan(expected[k]);
        // A value that is NaN on only one side counts as wrong, because every comparison with NaN
        // fails.
        if (!bothNaN && !(d <= allowed)) {
            ++wrong;
            if (!(d / allowed <= worstExcess)) {
                worstExcess = d / allowed;
                worst = k;
            }
        }
    }
    return {wrong, worst};
}

// One line of the printed log and one row of the report for each problem folder.
struct Outcome {
    std::string Name, Status, Detail;
    double Seconds = 0;
};

// Every problem of the benchmark collection: at the nominal parameters each simulated
// observable meets the shipped simulation within 1e-3 relative or 1e-6 absolute, and the
// likelihood of the measurements is the same with either (and, with normal noise, half the
// sum of squares of the residuals and their constant); a problem the program refuses names
// its reason.
TEST(PetabBenchmarks, NominalSimulationsMeetTheShippedOnes) {
    const fs::path folder = ProblemsFolder();
    if (!fs::is_directory(folder)) GTEST_SKIP() << folder << " is missing";
    std::vector<fs::path> problems;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_directory()) problems.push_back(entry.path());
    std::sort(problems.begin(), problems.end());
    std::vector<Outcome> outcomes;
    int mismatches = 0;
    for (const fs::path& dir : problems) {
        Outcome o{dir.filename().string(), "", "", 0};
        const auto start = std::chrono::steady_clock::now();
        fs::path yaml = dir / (o.Name + ".yaml");
        fs::path shipped;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            // The YAML file named after the folder is preferred; without it, the last .yaml the
            // directory iteration yields is used.
            if (entry.path().extension() == ".yaml" && !fs::exists(yaml)) yaml = entry.path();
            // If several files qualify, the last one the iteration yields becomes the shipped
            // table.
            if ((name.rfind("simulatedData_", 0) == 0 && entry.path().extension() == ".tsv") ||
                name == "simulations.tsv")
                shipped = entry.path();
        }
        try {
            RecordingInteraction ui;
            TConfigurationDataset dataset(ui);
            TPetabModel model(ReadProblem(yaml), dataset);
            TModelRun worker(dataset, nullptr);
            TSimulation s = model.Simulate(model.NominalValues(), worker);
            // A failed simulation is thrown as a plain Error, so the problem is listed as refused.
            if (!s.Ok) throw Error(s.Failure);
            if (shipped.empty())
                throw TNotCompared("simulated, but no simulation is shipped to compare with");
            std::vector<double> expected = ShippedSimulation(model.Problem(), shipped);
            const auto [wrong, worst] = CountDifferences(s.Values, expected);
            // Both likelihoods use our sigmas, so they differ only through the simulated values.
            const double nll = NegativeLogLikelihood(model.Problem(), s.Values, s.Sigmas);
            const double shippedNll = NegativeLogLikelihood(model.Problem(), expected, s.Sigmas);
            // A shipped table that equals the measurements within 1e-9 relative (plus 1e-12) holds
            // the data, not a simulation, so it gives no basis for comparison.
            bool repeatsMeasurements = true;
            for (size_t k = 0; k < expected.size(); ++k) {
                double y = model.Problem().Measurements[k].Value;
                repeatsMeasurements = repeatsMeasurements &&
                                      std::fabs(expected[k] - y) <= 1e-9 * std::fabs(y) + 1e-12;
            }
            // With normal noise the objective is half a sum of squares and a constant.
            std::string residualFault;
            // An empty refusal means the objective has the sum-of-squares form. Half the squared
            // residuals plus the constant must then equal the likelihood; residuals 1 and 2 with
            // constant 0.5 give 0.5 + 0.5 + 2 = 3.
            if (SumOfSquaresRefusal(model.Problem()).empty()) {
                std::vector<double> r;
                double constant = 0.0;
                if (!Residuals(model.Problem(), s.Values, s.Sigmas, model.NoiseVaries(), r,
                               constant)) {
                    residualFault = "a residual is not finite at the nominal parameters";
                } else {
                    double half = constant;
                    for (double v : r)
                        half += 0.5 * v * v;
                    if (!(std::fabs(half - nll) <= 1e-9 * std::max(1.0, std::fabs(nll))))
                        residualFault = "the residuals give " + std::to_string(half) +
                                        " against the negative log-likelihood " +
                                        std::to_string(nll);
                }
            }
            // The checks run in a fixed order: the residual form, then a table that repeats the
            // measurements, then a listed difference, then differing values, then the likelihood
            // alone.
            const auto known = KnownDifferences().find(o.Name);
            if (!residualFault.empty()) {
                o.Status = "mismatch";
                o.Detail = residualFault;
                ++mismatches;
            } else if (repeatsMeasurements) {
                o.Status = "not compared";
                o.Detail = "the shipped simulation repeats the measurements";
            } else if (known != KnownDifferences().end()) {
                // A listed problem keeps its status only while it still differs, either in some
                // value or in a likelihood more than 1e-3 relative apart. If it now matches, the
                // entry is stale and counts as a mismatch.
                o.Status = wrong > 0 || !(std::fabs(nll - shippedNll) <=
                                          1e-3 * std::max(1.0, std::fabs(shippedNll)))
                               ? "known difference"
                               : "mismatch";
                o.Detail = known->second.Reason;
                if (o.Status == "mismatch") {
                    o.Detail = "listed as differing, but matches now";
                    ++mismatches;
                }
                const TKnownDifference& cause = known->second;
                // Only entries with a recipe for undoing are simulated again. Perelson_Science1996
                // has none, so for it only the check that it still differs applies.
                if (o.Status != "mismatch" &&
                    (!cause.ShippedConditionIds.empty() || cause.SBMLValues)) {
                    auto explains = [&]() {
                        std::vector<double> values = model.NominalValues();
                        if (cause.SBMLValues) values = SBMLValues(model.Problem(), values);
                        for (const auto& [id, value] : cause.Values) {
                            const int k = model.Problem().ParameterIndex(id);
                            // A parameter id that is missing from the table means the listed cause
                            // cannot be applied, so it does not explain the difference.
                            if (k < 0) return false;
                            values[static_cast<size_t>(k)] = value;
                        }
                        const TSimulation undone = model.Simulate(values, worker);
                        try {
                            return undone.Ok &&
                                   CountDifferences(undone.Values,
                                                    ShippedSimulation(model.Problem(), shipped,
                                                                      cause.ShippedConditionIds))
                                           .first == 0;
                        } catch (const TNotCompared&) {
                            return false;
                        }
                    };
                    if (!explains()) {
                        o.Status = "mismatch";
                        o.Detail = "the listed cause no longer explains the difference";
                        ++mismatches;
                    }
                }
            } else if (wrong > 0) {
                const TMeasurement& m = model.Problem().Measurements[worst];
                std::ostringstream d;
                d << wrong << " of " << expected.size()
                  << " values differ; worst: " << m.ObservableId << " in " << m.ConditionId
                  << " at t = " << m.Time << ": " << s.Values[worst] << " against "
                  << expected[worst];
                o.Status = "mismatch";
                o.Detail = d.str();
                ++mismatches;
            } else if (!(std::fabs(nll - shippedNll) <=
                         1e-3 * std::max(1.0, std::fabs(shippedNll)))) {
                o.Status = "mismatch";
                o.Detail = "negative log-likelihood " + std::to_string(nll) + " against " +
                           std::to_string(shippedNll);
                ++mismatches;
            } else {
                o.Status = "matches";
                std::ostringstream d;
                d << expected.size() << " values, negative log-likelihood " << nll;
                o.Detail = d.str();
            }
        } catch (const TNotCompared& e) {
            o.Status = "not compared";
            o.Detail = e.what();
        } catch (const std::exception& e) {
            o.Status = "refused";
            // The message box text on one line.
            std::string text;
            // Line breaks and tabs become single spaces, with none at the start, so that the text
            // stays in one cell of one report row.
            for (char c : std::string(e.what()))
                if (c == '\r' || c == '\n' || c == '\t') {
                    if (!text.empty() && text.back() != ' ') text += ' ';
                } else {
                    text += c;
                }
            o.Detail = text;
        }
        // The time covers reading, every simulation and the comparisons for the problem.
        o.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << o.Name << ": " << o.Status << " (" << o.Seconds << " s): " << o.Detail
                  << std::endl;
        outcomes.push_back(o);
    }
    std::ofstream report(fs::path(KR_BIN_DIR).parent_path() / "petab-benchmarks-report.md");
    report << "| problem | outcome | seconds | detail |\n|---|---|---|---|\n";
    for (const Outcome& o : outcomes)
        report << "| " << o.Name << " | " << o.Status << " | " << static_cast<int>(o.Seconds + 0.5)
               << " | " << o.Detail << " |\n";
    // Refusals and problems that are not compared are only reported; only mismatches fail the
    // test.
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace kr::petab
