// Runs the SBML semantic test cases of a folder through kinorax-cli and compares the
// simulated values with the expected ones. Each case runs in its own process with a time
// limit, so a crash or a hang costs one case and is reported as such.
//
// usage: sbml_suite_runner --cli PATH --cases DIR [--timeout SECONDS] [--required FRACTION]
//                          [--count-refusals] [--report FILE] [--work DIR] [CASE...]
// Exit code: 0 when at least the required fraction passed and nothing crashed or hung,
// 1 otherwise, 77 when the cases folder does not exist (the test is skipped). The fraction
// is taken of the cases the import accepts: a refusal is a decision of the import, listed
// with its message; --count-refusals takes it of all cases.

#include <pugixml.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int SkipExitCode = 77;

// A text of only spaces, tabs and line breaks yields an empty string.
std::string Trim(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

// Items are trimmed and empty ones dropped, so "a, ,b" splits into {"a","b"}.
std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, separator)) {
        item = Trim(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// A file that cannot be opened yields an empty string.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole trimmed text must parse. " 2.5 " gives 2.5, but "2.5x" gives nothing unless it spells
// INF, -INF or NAN in any letter case.
std::optional<double> Number(const std::string& text) {
    std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size()) {
        std::string upper;
        for (char c : t)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == "INF") return HUGE_VAL;
        if (upper == "-INF") return -HUGE_VAL;
        if (upper == "NAN") return NAN;
        return std::nullopt;
    }
    return value;
}

struct Settings {
    double start = 0, duration = 0;
    int steps = 0;
    std::vector<std::string> variables, amount, concentration;
    double absolute = 0, relative = 0;
};

// Lines have the form "key: value", and a repeated key keeps its last value. Missing or unreadable
// numbers become 0. The settings are refused unless duration and steps are positive and at least
// one variable is listed.
std::optional<Settings> ReadSettings(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    Settings s;
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        values[Trim(line.substr(0, colon))] = Trim(line.substr(colon + 1));
    }
    auto number = [&](const char* key) { return Number(values[key]).value_or(0.0); };
    s.start = number("start");
    s.duration = number("duration");
    // The cast truncates, so "50.7" gives 50 steps.
    s.steps = static_cast<int>(number("steps"));
    s.absolute = number("absolute");
    s.relative = number("relative");
    s.variables = SplitList(values["variables"], ',');
    s.amount = SplitList(values["amount"], ',');
    s.concentration = SplitList(values["concentration"], ',');
    if (s.duration <= 0 || s.steps <= 0 || s.variables.empty()) return std::nullopt;
    return s;
}

struct Table {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    // Returns the first column with that name, or -1.
    int Column(const std::string& name) const {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
};

// The first non-blank line is the header. Each later line is split at every comma, with no
// quoting, and any cell that is not a number becomes NaN.
Table ReadCsv(const std::string& text) {
    Table table;
    std::stringstream in(text);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty()) continue;
        std::vector<std::string> cells;
        std::stringstream cellsIn(line);
        std::string cell;
        while (std::getline(cellsIn, cell, ','))
            cells.push_back(Trim(cell));
        if (header) {
            table.names = cells;
            header = false;
            continue;
        }
        std::vector<double> row;
        for (const std::string& c : cells)
            row.push_back(Number(c).value_or(NAN));
        table.rows.push_back(row);
    }
    return table;
}

// What the comparison needs to know of the model: where each species lives, whether it is
// given in amounts, and the static sizes of compartments and values of parameters.
struct ModelFacts {
    struct Species {
        std::string compartment;
        bool onlySubstanceUnits = false;
    };
    std::map<std::string, Species> species;
    std::map<std::string, double> compartmentSize;
    std::map<std::string, double> spatialDimensions;
    std::map<std::string, double> parameterValue;
};

ModelFacts ReadModelFacts(const fs::path& path) {
    ModelFacts facts;
    pugi::xml_document document;
    // An unreadable model gives empty facts, so the comparison falls back to the default sizes and
    // to finding no species.
    if (!document.load_file(path.c_str())) return facts;
    pugi::xml_node model = document.child("sbml").child("model");
    for (pugi::xml_node c : model.child("listOfCompartments").children("compartment")) {
        std::string id = c.attribute("id").value();
        // Defaults: a compartment with no size is taken as 1, one with no spatialDimensions as 3,
        // and a parameter with no value as 0.
        facts.compartmentSize[id] = c.attribute("size").as_double(1.0);
        facts.spatialDimensions[id] = c.attribute("spatialDimensions").as_double(3.0);
    }
    for (pugi::xml_node s : model.child("listOfSpecies").children("species"))
        facts.species[s.attribute("id").value()] = {
            s.attribute("compartment").value(),
            std::string(s.attribute("hasOnlySubstanceUnits").value()) == "true"};
    for (pugi::xml_node p : model.child("listOfParameters").children("parameter"))
        facts.parameterValue[p.attribute("id").value()] = p.attribute("value").as_double(0.0);
    return facts;
}

enum class Outcome { Passed, Mismatch, Refused, Crashed, Hung };

// Starts as Mismatch, so every early return that sets only detail counts as a mismatch.
struct CaseResult {
    std::string name;
    Outcome outcome = Outcome::Mismatch;
    std::string detail;
};

// When signalled is set, code holds the signal number. It stays -1 if the child neither exited nor
// was signalled.
struct ProcessResult {
    bool hung = false;
    bool signalled = false;
    int code = -1;
    std::string err;
};

// Runs the program with an argument list (no shell) and a time limit.
ProcessResult Execute(const std::vector<std::string>& arguments, const fs::path& errFile,
                      double timeoutSeconds) {
    // The pointers point into the strings of arguments, which outlive the child's execv call.
    // execv does not search PATH, so the first argument must be a path.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ProcessResult result;
    pid_t child = ::fork();
    if (child == 0) {
        // Standard output is discarded and standard error goes to errFile. A failed redirect or
        // exec exits with 127.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(errFile.c_str(), "w", stderr))
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // A failed fork also reports 127, which RunCase classes as a crash because 127 is not 0, 1 or
    // 2.
    if (child < 0) {
        result.code = 127;
        return result;
    }
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    while (true) {
        // WNOHANG returns 0 while the child runs, so this loop polls every 5 ms until the child
        // exits or the deadline passes.
        pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            result.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!result.hung) {
        if (WIFSIGNALED(status)) {
            result.signalled = true;
            result.code = WTERMSIG(status);
        } else if (WIFEXITED(status)) {
            result.code = WEXITSTATUS(status);
        }
    }
    // After a hang this holds whatever the child had written before it was killed.
    result.err = Slurp(errFile);
    return result;
}

// The error lines of the import, or the last line of the diagnostics.
std::string RefusalText(const std::string& err) {
    std::vector<std::string> lines = SplitList(err, '\n');
    std::string text;
    for (const std::string& line : lines)
        if (line.rfind("error: ", 0) == 0) text += (text.empty() ? "" : " / ") + line.substr(7);
    if (text.empty() && !lines.empty()) text = lines.back();
    return text;
}

std::string Format(double value) {
    std::ostringstream out;
    // Ten significant digits, used for command arguments and messages alike.
    out << std::setprecision(10) << value;
    return out.str();
}

CaseResult RunCase(const fs::path& folder, const std::string& cli, const fs::path& work,
                   double timeout) {
    CaseResult result;
    result.name = folder.filename().string();
    const std::string stem = result.name;
    // Every file of a case is named after its folder: NAME-sbml-l2v4.xml, NAME-settings.txt and
    // NAME-results.csv.
    const fs::path model = folder / (stem + "-sbml-l2v4.xml");
    std::optional<Settings> settings = ReadSettings(folder / (stem + "-settings.txt"));
    Table expected = ReadCsv(Slurp(folder / (stem + "-results.csv")));
    if (!settings || expected.rows.empty() || !fs::exists(model)) {
        result.detail = "incomplete case folder";
        return result;
    }
    // For example, duration 10 with 50 steps gives output every 0.2 time units.
    const double interval = settings->duration / settings->steps;
    const fs::path csv = work / (stem + ".csv"), err = work / (stem + ".err");
    // Removing the old output keeps a run that writes nothing from being compared against a
    // previous run's file.
    fs::remove(csv);
    std::vector<std::string> arguments = {cli,
                                          "run",
                                          model.string(),
                                          "--sbml-parameters",
                                          "all",
                                          "--end",
                                          Format(settings->duration),
                                          "--points",
                                          std::to_string(settings->steps),
                                          "--method",
                                          "Gear",
                                          "--convergence",
                                          "1e-8",
                                          "--seed",
                                          "1",
                                          "--interpret",
                                          "--quiet",
                                          "-o",
                                          csv.string()};
    ProcessResult run = Execute(arguments, err, timeout);
    if (run.hung) {
        result.outcome = Outcome::Hung;
        result.detail = "no answer within " + Format(timeout) + " s";
        return result;
    }
    // Exit codes 0, 1 and 2 count as orderly; any other code or a signal is a crash.
    if (run.signalled || (run.code != 0 && run.code != 1 && run.code != 2)) {
        result.outcome = Outcome::Crashed;
        result.detail = run.signalled ? "signal " + std::to_string(run.code)
                                      : "exit code " + std::to_string(run.code);
        return result;
    }
    // A refusal needs both exit code 2 and the import's message in the diagnostics; any other
    // failure in 1 or 2 falls through to a mismatch.
    if (run.code == 2 && run.err.find("SBML import failed") != std::string::npos) {
        result.outcome = Outcome::Refused;
        result.detail = RefusalText(run.err);
        return result;
    }
    if (run.code != 0) {
        result.detail = "run failed: " + RefusalText(run.err);
        return result;
    }

    Table simulated = ReadCsv(Slurp(csv));
    ModelFacts facts = ReadModelFacts(model);
    // A missing time column is -1, and the first row then fails the time check.
    const int timeColumn = simulated.Column("Time");
    auto isIn = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    // The compartment size at one output row: its column when it was drawn as a symbol,
    // else its static size; zero-dimensional compartments hold amounts.
    auto sizeAt = [&](const std::string& compartment, const std::vector<double>& row) {
        // A compartment with zero dimensions uses size 1, so its species convert unchanged.
        if (facts.spatialDimensions.count(compartment) &&
            facts.spatialDimensions[compartment] == 0.0)
            return 1.0;
        int c = simulated.Column(compartment);
        // A compartment written to the output as a column uses that row's value, which follows a
        // changing size; otherwise the static size is used, or 1 if the compartment is unknown.
        if (c >= 0 && c < static_cast<int>(row.size())) return row[c];
        auto it = facts.compartmentSize.find(compartment);
        return it == facts.compartmentSize.end() ? 1.0 : it->second;
    };

    // Rows are matched by index. Missing simulated rows fail the case, and extra simulated rows
    // are ignored.
    for (size_t r = 0; r < expected.rows.size(); ++r) {
        const std::vector<double>& want = expected.rows[r];
        if (r >= simulated.rows.size()) {
            result.detail = "no simulated row for t=" + Format(want[0]);
            return result;
        }
        const std::vector<double>& row = simulated.rows[r];
        double t = settings->start + interval * static_cast<double>(r);
        // For example, start 0, interval 0.2 and r = 3 give t = 0.6, which must match within 1e-9
        // times 1.6.
        if (timeColumn < 0 || std::fabs(row[timeColumn] - t) > 1e-9 * (1.0 + std::fabs(t))) {
            result.detail = "output time " + Format(timeColumn < 0 ? NAN : row[timeColumn]) +
                            " instead of " + Format(t);
            return result;
        }
        for (const std::string& variable : settings->variables) {
            int e = expected.Column(variable);
            // Variables with no expected column are not checked.
            if (e < 0 || e >= static_cast<int>(want.size())) continue;
            double value = NAN;
            int s = simulated.Column(variable);
            // The value comes from the simulated column, else the compartment's static size, else
            // the parameter's value.
            if (s >= 0 && s < static_cast<int>(row.size()))
                value = row[s];
            else if (facts.compartmentSize.count(variable))
                value = facts.compartmentSize[variable];
            else if (facts.parameterValue.count(variable))
                value = facts.parameterValue[variable];
            else {
                result.detail = "no column " + variable;
                return result;
            }
            auto species = facts.species.find(variable);
            if (species != facts.species.end()) {
                double size = sizeAt(species->second.compartment, row);
                // The value is converted only when the requested unit differs from how the species
                // is kept. For example, concentration 2 in a compartment of size 0.5, requested as
                // an amount, becomes 1.
                if (isIn(settings->amount, variable) && !species->second.onlySubstanceUnits)
                    value *= size;
                else if (isIn(settings->concentration, variable) &&
                         species->second.onlySubstanceUnits)
                    value /= size;
            }
            double target = want[e];
            bool bothNaN = std::isnan(value) && std::isnan(target);
            bool sameInfinity = std::isinf(value) && value == target;
            // For example, absolute 1e-6 and relative 1e-4 with target 2 allow a difference of
            // 2.01e-4.
            double tolerance = settings->absolute + settings->relative * std::fabs(target);
            // Because the test is written as a negated <=, a NaN value against a numeric target
            // fails. Two NaNs pass, and so do infinities of the same sign.
            if (!bothNaN && !sameInfinity && !(std::fabs(value - target) <= tolerance)) {
                result.detail = variable + " at t=" + Format(t) + ": simulated " + Format(value) +
                                ", expected " + Format(target);
                return result;
            }
        }
    }
    result.outcome = Outcome::Passed;
    return result;
}

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Passed:
        return "passed";
    case Outcome::Mismatch:
        return "mismatch";
    case Outcome::Refused:
        return "refused";
    case Outcome::Crashed:
        return "crashed";
    case Outcome::Hung:
        return "hung";
    }
    // Reached only for a value outside the listed outcomes.
    return "";
}

int Usage() {
    std::cerr << "usage: sbml_suite_runner --cli PATH --cases DIR [--timeout SECONDS]\n"
                 "                         [--required FRACTION] [--count-refusals]"
                 " [--report FILE] [--work DIR] [CASE...]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string cli, report;
    fs::path cases, work;
    double timeout = 60.0, required = 0.9;
    bool countRefusals = false;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option with no value gets "". An empty --cli is then refused, and an empty --timeout
        // parses to 0, which is refused too.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--cli")
            cli = next();
        else if (a == "--cases")
            cases = next();
        else if (a == "--timeout")
            timeout = Number(next()).value_or(0.0);
        else if (a == "--required")
            required = Number(next()).value_or(-1.0);
        else if (a == "--count-refusals")
            countRefusals = true;
        else if (a == "--report")
            report = next();
        else if (a == "--work")
            work = next();
        else if (!a.empty() && a[0] != '-')
            only.push_back(a);
        else
            return Usage();
    }
    if (cli.empty() || cases.empty() || timeout <= 0 || required < 0 || required > 1)
        return Usage();
    std::error_code ec;
    // A missing folder or a failed check both skip the test rather than fail it.
    if (!fs::is_directory(cases, ec)) {
        std::cout << "SBML cases folder " << cases << " not found; skipped\n";
        return SkipExitCode;
    }
    if (work.empty())
        work = fs::temp_directory_path() / ("kr-sbml-suite-" + std::to_string(::getpid()));
    fs::create_directories(work, ec);

    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(cases, ec)) {
        if (!entry.is_directory()) continue;
        std::string name = entry.path().filename().string();
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
        // Only subfolders that hold a settings file are cases. Incomplete cases among them still
        // run and are reported as mismatches.
        if (fs::exists(entry.path() / (name + "-settings.txt"))) folders.push_back(entry.path());
    }
    // Sorting gives a stable order for the log and the report.
    std::sort(folders.begin(), folders.end());

    std::vector<CaseResult> results;
    std::map<Outcome, int> counts;
    for (const fs::path& folder : folders) {
        auto started = std::chrono::steady_clock::now();
        CaseResult result = RunCase(folder, cli, work, timeout);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ++counts[result.outcome];
        std::cout << result.name << " " << OutcomeName(result.outcome)
                  << (result.detail.empty() ? "" : ": " + result.detail) << " (" << std::fixed
                  << std::setprecision(1) << seconds << " s)" << std::defaultfloat << std::endl;
        results.push_back(result);
    }
    // The work folder is deleted even when it was named with --work.
    fs::remove_all(work, ec);

    const int total = static_cast<int>(results.size());
    std::ostringstream summary;
    summary << "| outcome | cases |\n|---|---|\n";
    for (Outcome o :
         {Outcome::Passed, Outcome::Mismatch, Outcome::Refused, Outcome::Crashed, Outcome::Hung})
        summary << "| " << OutcomeName(o) << " | " << counts[o] << " |\n";
    summary << "| total | " << total << " |\n";
    const int accepted = total - counts[Outcome::Refused];
    auto percent = [&](int part, int whole) {
        std::ostringstream text;
        // A zero whole prints 0.0% instead of dividing by zero.
        text << std::fixed << std::setprecision(1) << (whole ? 100.0 * part / whole : 0.0) << "%";
        return text.str();
    };
    summary << "\npassed: " << percent(counts[Outcome::Passed], total) << " of all cases, "
            << percent(counts[Outcome::Passed], accepted) << " of the " << accepted
            << " cases the import accepts\n";
    const int base = countRefusals ? total : accepted;
    double fraction = base ? static_cast<double>(counts[Outcome::Passed]) / base : 0.0;
    std::cout << "\n"
              << summary.str() << "required: " << percent(static_cast<int>(required * 1000), 1000)
              << " of " << (countRefusals ? "all cases" : "the accepted cases") << "\n";
    if (!report.empty()) {
        std::ofstream out(report);
        out << summary.str() << "\n";
        // The report holds the summary table followed by one line for each case that did not pass.
        for (const CaseResult& r : results)
            if (r.outcome != Outcome::Passed)
                out << "- " << r.name << " " << OutcomeName(r.outcome) << ": " << r.detail << "\n";
    }
    bool sound = counts[Outcome::Crashed] == 0 && counts[Outcome::Hung] == 0;
    // For example, with 10 cases, 2 refused and 7 passed, the fraction is 7/8 = 0.875. That fails
    // the default 0.9, and with --count-refusals it is 7/10. With no countable cases the exit is
    // always 1.
    return base > 0 && fraction >= required && sound ? 0 : 1;
}
