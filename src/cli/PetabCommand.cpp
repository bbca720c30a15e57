/*
 * Runs the petab command: PetabCommand takes the problem file and a task and hands estimate to
 * PetabEstimate, while simulate and objective go to SimulateOrObjective. That function strips its
 * options, loads the PEtab problem into a fresh dataset, and takes the nominal parameter values,
 * overwritten from a --parameters table if one is given. It then opens the output, runs one
 * simulation with a single model run, and writes either a simulation table or a two-row objective
 * table. Exit codes are 2 for usage, loading or output errors, 1 for a failed simulation and 0 on
 * success.
 */
#include "cli/AnalysisSupport.h"
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/ConsoleInteraction.h"
#include "cli/Help.h"
#include "cli/PetabSupport.h"
#include "exchange/petab/PetabModel.h"
#include "platform/NumberFormat.h"

#include <cmath>
#include <iostream>
#include <sstream>

namespace kr::cli {

// Shown by help requests and after every usage error of the command.
const char* const PetabUsage =
    "usage: kinorax-cli petab PROBLEM.yaml simulate [--parameters TABLE.tsv] [-o FILE.tsv]\n"
    "       kinorax-cli petab PROBLEM.yaml objective [--parameters TABLE.tsv] [-o FILE.tsv]\n"
    "       kinorax-cli petab PROBLEM.yaml estimate [--method M] [--starts N]\n"
    "           [--seed N] [--jobs N] [--generations N] [--population N] [--iterations N]\n"
    "           [--part K/N] [--compile|--interpret] [--quiet] [-o FILE.tsv (a part: .csv)]\n"
    "\n"
    "An estimation problem in the PEtab format (version 1): the YAML file names the SBML\n"
    "model and the tables of conditions, observables, measurements and parameters.\n"
    "  simulate   the observables at the nominal parameter values (or those of --parameters)\n"
    "             for every measurement, as a PEtab simulation table\n"
    "  objective  the negative log-likelihood and the sum of squared residuals there\n"
    "  estimate   fits every parameter with estimate = 1 on its scale within its bounds and\n"
    "             writes the parameter table with the estimates as nominal values;\n"
    "             --method powell (default; one modified Powell search per start: on the\n"
    "             benchmark problems it reaches the optima the hybrid and ga miss),\n"
    "             least-squares (one Levenberg-Marquardt search per start, for normal\n"
    "             noise only), ga or hybrid\n"
    "             --iterations N caps the iterations per start of powell and least-squares\n"
    "             (default 100; they stop earlier when an iteration gains too little)\n"
    "             --part K/N makes a slice of the starts for merge (with --seed)\n";

namespace {

// NaN and the infinities are spelled out, so -INFINITY becomes "-inf"; finite values keep 15
// significant digits.
std::string NumberText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return FormatGeneral(v, 15);
}

// Row k pairs measurement k with s.Values[k], so the simulation must hold one value per
// measurement in the table's order.
std::string SimulationTable(const petab::TProblem& problem, const petab::TSimulation& s) {
    std::ostringstream out;
    out << "observableId\tpreequilibrationConditionId\tsimulationConditionId\tsimulation\ttime"
           "\tobservableParameters\tnoiseParameters\tdatasetId\treplicateId\n";
    for (size_t k = 0; k < problem.Measurements.size(); ++k) {
        const petab::TMeasurement& m = problem.Measurements[k];
        out << m.ObservableId << "\t" << m.PreequilibrationId << "\t" << m.ConditionId << "\t"
            << NumberText(s.Values[k]) << "\t" << NumberText(m.Time) << "\t"
            << m.ObservableParametersText << "\t" << m.NoiseParametersText << "\t" << m.DatasetId
            << "\t" << m.ReplicateId << "\n";
    }
    return out.str();
}

int SimulateOrObjective(const std::string& yaml, bool objective, Arguments args) {
    std::vector<std::string> parameters, output;
    // TakeOption takes the options out of args; only the last value given for each is used,
    // through back().
    if (!TakeOption(args, "--parameters", parameters, PetabUsage) ||
        !TakeOption(args, "-o", output, PetabUsage))
        return 2;
    // Anything still left after the known options is refused, so a misspelt option never passes
    // silently.
    if (!args.empty()) return UsageError("unknown option '" + args.front() + "'", PetabUsage);
    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    std::unique_ptr<petab::TPetabModel> model = LoadPetabProblem(yaml, dataset);
    if (!model) return 2;
    std::vector<double> values = model->NominalValues();
    if (!parameters.empty() && !ReadParameterValues(*model, parameters.back(), values)) return 2;

    // The problem's files and any parameter table are handed to the output as its inputs, along
    // with the kind of table.
    std::vector<std::string> inputs;
    for (const auto& f : model->Problem().Files)
        inputs.push_back(f.string());
    if (!parameters.empty()) inputs.push_back(parameters.back());
    auto out = TCommandOutput::Open(output.empty() ? "" : output.back(), inputs,
                                    objective ? "objective" : "simulation", OutputFormat::Tsv);
    if (!out) return 2;

    petab::TSimulation s;
    try {
        TModelRun worker(dataset, nullptr);
        s = model->Simulate(values, worker);
    } catch (const Error& e) {
        std::cerr << "kinorax-cli: " << TConsoleInteraction::PlainText(e.what()) << "\n";
        return 1;
    }
    // A simulation can also fail without throwing; its Failure text is printed instead.
    if (!s.Ok) {
        std::cerr << "kinorax-cli: " << s.Failure << "\n";
        return 1;
    }
    if (objective) {
        const petab::TProblem& p = model->Problem();
        // Both objectives come from the same simulated values; the negative log-likelihood also
        // uses the simulated sigmas.
        out->Write("objective\tvalue\nnegativeLogLikelihood\t" +
                   NumberText(petab::NegativeLogLikelihood(p, s.Values, s.Sigmas)) +
                   "\nsumOfSquaredResiduals\t" +
                   NumberText(petab::SumOfSquaredResiduals(p, s.Values)) + "\n");
    } else {
        out->Write(SimulationTable(model->Problem(), s));
    }
    // A failure in finishing the output counts as an output error (2), not as a calculation error.
    return out->Finish(true) ? 0 : 2;
}

} // namespace

int PetabCommand(const Arguments& arguments) {
    if (WantsHelp(arguments)) return ShowHelp(PetabUsage);
    // The first two arguments are the problem file and the task; everything after them is passed
    // on as the task's options.
    if (arguments.size() < 2) return UsageError("a problem file and a task are needed", PetabUsage);
    const std::string& yaml = arguments[0];
    const std::string& task = arguments[1];
    Arguments rest(arguments.begin() + 2, arguments.end());
    if (task == "simulate") return SimulateOrObjective(yaml, false, rest);
    if (task == "objective") return SimulateOrObjective(yaml, true, rest);
    if (task == "estimate") return PetabEstimate(yaml, rest);
    return UsageError("unknown task '" + task + "' (simulate, objective or estimate)", PetabUsage);
}

} // namespace kr::cli
