#include "analyses/Fitness.h"
#include "analyses/GeneticAlgorithm.h"
#include "analyses/LeastSquares.h"
#include "analyses/ModifiedPowell.h"
#include "cli/AnalysisSupport.h"
#include "cli/CommandOutput.h"
#include "cli/ConsoleInteraction.h"
#include "cli/EstimateParts.h"
#include "cli/PetabSupport.h"
#include "platform/NumberFormat.h"
#include "results/CalculationData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

namespace kr::cli {

namespace {

// A start point of the local methods that cannot be simulated is drawn again, at
// most this many times in all.
constexpr int StartDraws = 100;

// Runs `start` for starts 0..count-1 side by side, one worker each taking the next start
// (worker 0 on this thread). The first exception stops the others through `abort` and is
// raised again once every worker has ended.
void StartsOnWorkers(size_t workerCount, int count, std::atomic<bool>& abort,
                     const std::function<void(size_t worker, int start)>& start) {
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&](size_t w) {
        try {
            for (int i = next++; i < count && !abort; i = next++)
                start(w, i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
            abort = true;
        }
    };
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workerCount; ++w)
        threads.emplace_back(work, w);
    work(0);
    for (std::thread& t : threads)
        t.join();
    if (failure) std::rethrow_exception(failure);
}

// Progress on stderr: the start and the best objective of its generations.
class TPetabReport : public TEstimationReport {
public:
    explicit TPetabReport(bool quiet) : quiet_(quiet) {}
    void Trial(int trial, int total) override {
        if (quiet_) return;
        std::lock_guard<std::mutex> lock(lock_);
        std::cerr << "Start " << trial << " / " << total << "\n";
    }
    void Generation(int generation, const std::vector<double>&, double fitness) override {
        if (quiet_) return;
        auto now = std::chrono::steady_clock::now();
        if (generation != 0 && now - last_ < std::chrono::seconds(2)) return;
        last_ = now;
        std::cerr << "  generation " << generation << "  negative log-likelihood "
                  << FormatGeneral(fitness, 10) << "\n";
    }

private:
    bool quiet_;
    std::chrono::steady_clock::time_point last_{};
    std::mutex lock_;
};

// The parameter table with the estimates as nominal values; every other cell as it stood.
std::string EstimatedTable(const petab::TProblem& problem, const std::vector<double>& values) {
    petab::TTable table =
        petab::TTable::Read(problem.YamlFile.parent_path() / problem.ParameterFile);
    const int id = table.Column("parameterId"), nominal = table.Column("nominalValue");
    std::ostringstream out;
    for (size_t c = 0; c < table.Header.size(); ++c)
        out << (c ? "\t" : "") << table.Header[c];
    out << "\n";
    for (size_t r = 0; r < table.Rows.size(); ++r) {
        for (size_t c = 0; c < table.Header.size(); ++c) {
            std::string cell = table.Rows[r][c];
            if (static_cast<int>(c) == nominal) {
                int p = problem.ParameterIndex(table.Cell(r, id));
                if (p >= 0 && problem.Parameters[static_cast<size_t>(p)].Estimate)
                    cell = FormatGeneral(values[static_cast<size_t>(p)], 15);
            }
            out << (c ? "\t" : "") << cell;
        }
        out << "\n";
    }
    return out.str();
}

// The command as the parts of one estimation share it: without the options that choose the
// part, its output, the workers and the progress shown, and the problem file as an absolute
// path.
Arguments SharedPetabCommand(const std::string& yaml, const Arguments& options) {
    Arguments kept{"petab", std::filesystem::absolute(yaml).lexically_normal().string(),
                   "estimate"};
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string& a = options[i];
        if (a == "--part" || a == "-o" || a == "--jobs")
            ++i;
        else if (a != "--quiet")
            kept.push_back(a);
    }
    return kept;
}

// An estimation or its part (`joined` null), or the merge of its parts.
int Estimate(const std::string& yaml, const Arguments& arguments, const TEstimatePart* joined,
             const std::string& joinedOutput) {
    Arguments args = arguments;
    auto jobs = TakeJobsOption(args, PetabUsage);
    if (!jobs) return 2;
    std::vector<std::string> method, starts, seed, generations, iterations, population, output,
        part;
    for (auto [name, list] : {std::pair{"--method", &method},
                              {"--starts", &starts},
                              {"--seed", &seed},
                              {"--generations", &generations},
                              {"--iterations", &iterations},
                              {"--population", &population},
                              {"--part", &part},
                              {"-o", &output}})
        if (!TakeOption(args, name, *list, PetabUsage)) return 2;
    TRunOptions run;
    bool quiet = joined != nullptr;
    for (const std::string& a : args) {
        if (a == "--quiet")
            quiet = true;
        else if (a == "--compile")
            run.Compile = true;
        else if (a == "--interpret")
            run.Compile = false;
        else
            return UsageError("unknown option '" + a + "'", PetabUsage);
    }
    std::string outputPath = joined ? joinedOutput : output.empty() ? "" : output.back();

    TOptConditions c;
    // The modified Powell method by default: from the same starts it reached the optima of
    // the benchmark problems in a fraction of the model runs the hybrid method took.
    c.EstimationMethod = EstimationMethodKind::ModifiedPowell;
    bool leastSquares = false;
    if (!method.empty()) {
        std::string m = ToLowerAscii(method.back());
        if (m == "powell")
            c.EstimationMethod = EstimationMethodKind::ModifiedPowell;
        else if (m == "least-squares")
            leastSquares = true;
        else if (m == "ga")
            c.EstimationMethod = EstimationMethodKind::GeneticAlgorithm;
        else if (m != "hybrid")
            return UsageError("unknown method '" + method.back() +
                                  "' (powell, least-squares, ga or hybrid)",
                              PetabUsage);
    }
    auto integer = [&](const std::vector<std::string>& list, const char* name, long low, long high,
                       auto& target) {
        if (list.empty()) return true;
        auto v = ParseNumber(list.back());
        if (!v || *v < low || *v > high || *v != std::floor(*v)) {
            UsageError(std::string("invalid value '") + list.back() + "' for " + name, PetabUsage);
            return false;
        }
        target = static_cast<std::remove_reference_t<decltype(target)>>(*v);
        return true;
    };
    int startCount = 1;
    long seedValue = 1;
    c.MaxGeneration = 100;
    TPowellRules rules;
    rules.Iterations = 100;
    rules.Tolerance = 1e-6;
    // Five halvings of the bracket before the parabolic finish: as near the minimum as ten
    // on these objectives once the iterations have converged, at two thirds of the model runs.
    rules.BracketedSteps = 5;
    if (!integer(starts, "--starts", 1, 100000, startCount) ||
        !integer(seed, "--seed", 0, 4294967295L, seedValue) ||
        !integer(generations, "--generations", 0, 10000000, c.MaxGeneration) ||
        !integer(iterations, "--iterations", 1, 10000000, rules.Iterations) ||
        !integer(population, "--population", 4, 1000000, c.PopulationSize))
        return 2;
    // A part makes a slice of the starts, each drawn from the shared seed.
    int partK = 1, partN = 1;
    if (!TakePartOption(part, PetabUsage, partK, partN)) return 2;
    if (!part.empty() && seed.empty())
        return UsageError("--part needs --seed N, so that every part draws from one seed",
                          PetabUsage);
    const int firstStart = SliceStart(partK, partN, startCount);
    const int endStart = SliceStart(partK + 1, partN, startCount);

    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    std::unique_ptr<petab::TPetabModel> model = LoadPetabProblem(yaml, dataset);
    if (!model) return 2;
    const petab::TProblem& problem = model->Problem();
    std::vector<int> estimated;
    std::vector<std::string> names;
    for (size_t p = 0; p < problem.Parameters.size(); ++p)
        if (problem.Parameters[p].Estimate) {
            estimated.push_back(static_cast<int>(p));
            names.push_back(problem.Parameters[p].Id);
        }
    if (estimated.empty()) {
        std::cerr << "kinorax-cli: no parameter of the problem is estimated\n";
        return 2;
    }
    // Without measurements every point has the same objective: nothing would be fitted.
    if (problem.Measurements.empty()) {
        std::cerr << "kinorax-cli: the measurement table of the problem has no measurement\n";
        return 2;
    }
    if (leastSquares) {
        if (std::string refusal = petab::SumOfSquaresRefusal(problem); !refusal.empty()) {
            std::cerr << "kinorax-cli: the least-squares method needs normal noise: " << refusal
                      << "; use --method powell\n";
            return 2;
        }
    }
    std::vector<std::string> inputs, data;
    for (const auto& f : problem.Files) {
        inputs.push_back(f.string());
        if (f != problem.YamlFile) data.push_back(f.string());
    }
    const std::string identity =
        EstimateIdentity(yaml, data, NumbersMode(dataset, run.Compile != false),
                         SharedPetabCommand(yaml, arguments));
    if (joined &&
        (EstimateIdentityKey(identity, false) != EstimateIdentityKey(joined->Identity, false) ||
         names != joined->Names)) {
        std::cerr << "kinorax-cli: the problem files changed since the parts were made\n";
        return 2;
    }
    // A part is a CSV file for merge, the estimation a table of the problem's own kind.
    auto out = TCommandOutput::Open(outputPath, inputs, "estimation",
                                    part.empty() ? OutputFormat::Tsv : OutputFormat::Csv);
    if (!out) return 2;

    // The unknowns hold the bounds of the parameters' values, a bound of 0 moved just inside
    // (a log scale has none); the methods search coordinates mapped from them (below).
    for (int p : estimated) {
        const petab::TParameter& parameter = problem.Parameters[static_cast<size_t>(p)];
        TUnknownKineticVariable u;
        u.Name = parameter.Id;
        std::tie(u.Minimum, u.Maximum) = parameter.SearchBounds();
        u.AllowMinusQuantity = u.Minimum < 0;
        c.Unknowns.push_back(u);
    }
    c.Allowance = -1e299; // no target: every start runs its generations or iterations
    c.TrialCount = startCount;
    c.FirstTrial = firstStart;
    c.EndTrial = endStart;

    // The modified Powell method searches coordinates z in [0, 1]: each parameter on its
    // scale (lin, log or log10), from the lower bound at 0 to the upper at 1, with every
    // trial point inside the box.
    std::vector<double> scaledLow, scaledHigh;
    for (size_t k = 0; k < estimated.size(); ++k) {
        const petab::TScale scale = problem.Parameters[static_cast<size_t>(estimated[k])].Scale;
        scaledLow.push_back(petab::ToScale(scale, c.Unknowns[k].Minimum));
        scaledHigh.push_back(petab::ToScale(scale, c.Unknowns[k].Maximum));
    }
    auto fromBox = [&](const std::vector<double>& z) {
        std::vector<double> x(z.size());
        for (size_t k = 0; k < z.size(); ++k) {
            const petab::TScale scale = problem.Parameters[static_cast<size_t>(estimated[k])].Scale;
            x[k] = std::clamp(
                petab::FromScale(scale, scaledLow[k] + (scaledHigh[k] - scaledLow[k]) * z[k]),
                c.Unknowns[k].Minimum, c.Unknowns[k].Maximum);
        }
        return x;
    };
    rules.Lower.assign(estimated.size(), 0.0);
    rules.Upper.assign(estimated.size(), 1.0);

    const std::vector<double> nominal = model->NominalValues();
    auto pointValues = [&](const std::vector<double>& x) {
        std::vector<double> values = nominal;
        for (size_t k = 0; k < estimated.size(); ++k)
            values[static_cast<size_t>(estimated[k])] = x[k];
        return values;
    };
    std::atomic<bool>& abort = InstallAbortOnInterrupt();
    TPetabReport report(quiet);
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::vector<double>> bests;
    std::vector<double> bestObjectives;
    // The objective each start reached when its search ended (NaN: not ended), shown when the
    // user stops the estimation.
    std::vector<double> reached;
    int runs = 0, failures = 0;
    // A stop by the user leaves unfinished starts and evaluations that count as failed:
    // nothing of it is the result, but the finished starts show what was reached, and the
    // table of the best of them goes to NAME.partial.tsv (the output file is left alone). A
    // part writes nothing, so that no part file is ever short of starts.
    auto stopped = [&] {
        if (!abort) return false;
        std::cerr << "Estimation has been aborted !!\n";
        size_t best = reached.size();
        for (size_t s = 0; s < reached.size(); ++s)
            if (!std::isnan(reached[s]) && reached[s] != c.FailureFitness) {
                std::cerr << "Start " << firstStart + 1 + static_cast<int>(s)
                          << ": negative log-likelihood " << FormatGeneral(reached[s], 10) << "\n";
                if (s < bests.size() && !bests[s].empty() &&
                    (best == reached.size() || reached[s] < reached[best]))
                    best = s;
            }
        if (best < reached.size() && part.empty()) {
            std::cerr << "Best negative log-likelihood so far: " << FormatGeneral(reached[best], 10)
                      << " (start " << firstStart + 1 + static_cast<int>(best) << ")\n";
            out->Write(EstimatedTable(problem, pointValues(bests[best])));
            out->Finish(false);
        }
        return true;
    };
    try {
        TWorkerSources sources(run, ui);
        auto workers = MakeModelRuns(dataset, *jobs, sources.Factory());
        TFitnessEvaluator fitness(dataset, c, workers, &abort);
        fitness.Objective = [&](TModelRun& worker, const std::vector<double>& x, TOptLog& log) {
            for (size_t k = 0; k < x.size(); ++k)
                if (x[k] < c.Unknowns[k].Minimum || x[k] > c.Unknowns[k].Maximum) {
                    ++log.Failures;
                    return c.FailureFitness;
                }
            petab::TSimulation s = model->Simulate(pointValues(x), worker);
            log.Evaluations += s.Runs;
            if (!s.Ok) {
                ++log.Failures;
                return c.FailureFitness;
            }
            double nll = petab::NegativeLogLikelihood(problem, s.Values, s.Sigmas);
            if (!std::isfinite(nll)) {
                ++log.Failures;
                return c.FailureFitness;
            }
            return nll;
        };
        TRandomGenerator random(static_cast<std::uint32_t>(seedValue));
        c.Log = TOptLog();
        if (joined) {
            bests = joined->Elites;
        } else if (leastSquares) {
            // The Levenberg-Marquardt method on the parameters' scales within the bounds,
            // one start per worker as for the modified Powell method and from the same
            // points: the first of the start's draws that can be evaluated.
            const int count = endStart - firstStart;
            bests.assign(static_cast<size_t>(count), {});
            reached.assign(static_cast<size_t>(count), std::nan(""));
            const std::vector<bool> noiseVaries = model->NoiseVaries();
            TLeastSquaresRules lsq;
            lsq.Lower = scaledLow;
            lsq.Upper = scaledHigh;
            lsq.Iterations = rules.Iterations;
            // The simulations meet a convergence criterion of 1e-10: their objective is
            // good to about that, and a relative step of its square root balances the
            // truncation of the differences against that noise.
            lsq.DifferenceStep = 1e-5;
            for (size_t k = 0; k < estimated.size(); ++k) {
                const petab::TScale scale =
                    problem.Parameters[static_cast<size_t>(estimated[k])].Scale;
                lsq.Typical.push_back(
                    scale == petab::TScale::Lin ? 1e-3 * (scaledHigh[k] - scaledLow[k]) : 1.0);
            }
            auto fromScaled = [&](const std::vector<double>& y) {
                std::vector<double> x(y.size());
                for (size_t k = 0; k < y.size(); ++k)
                    x[k] = std::clamp(
                        petab::FromScale(
                            problem.Parameters[static_cast<size_t>(estimated[k])].Scale, y[k]),
                        c.Unknowns[k].Minimum, c.Unknowns[k].Maximum);
                return x;
            };
            std::vector<TOptLog> logs(workers.size());
            StartsOnWorkers(workers.size(), count, abort, [&](size_t w, int i) {
                TModelRun& worker = *workers[w];
                TOptLog& log = logs[w];
                // The objective less half the sum of squares, the same at every point.
                double constant = 0.0;
                auto residuals = [&](const std::vector<double>& y, std::vector<double>& r) {
                    if (abort) return false;
                    petab::TSimulation s = model->Simulate(pointValues(fromScaled(y)), worker);
                    log.Evaluations += s.Runs;
                    if (!s.Ok ||
                        !petab::Residuals(problem, s.Values, s.Sigmas, noiseVaries, r, constant)) {
                        ++log.Failures;
                        return false;
                    }
                    return true;
                };
                const int start = firstStart + 1 + i;
                report.Trial(start, startCount);
                TRandomGenerator draw(TrialSeed(static_cast<std::uint32_t>(seedValue), start));
                TLeastSquaresResult found;
                for (int attempt = 0; attempt < StartDraws && !found.Ok && !abort; ++attempt) {
                    std::vector<double> y(estimated.size());
                    for (size_t k = 0; k < y.size(); ++k)
                        y[k] = scaledLow[k] + (scaledHigh[k] - scaledLow[k]) * draw.NextUniform();
                    found = MinimizeLeastSquares(residuals, y, lsq, &abort);
                }
                bests[static_cast<size_t>(i)] = fromScaled(found.X);
                if (!abort && found.Ok) reached[static_cast<size_t>(i)] = found.Cost + constant;
            });
            for (const TOptLog& log : logs)
                c.Log.Add(log);
        } else if (c.EstimationMethod == EstimationMethodKind::ModifiedPowell) {
            // The method evaluates one point after another, so the starts run side by side,
            // one per worker, each from a point drawn uniformly within the bounds on the
            // parameters' scales from its own seed: the result does not depend on the
            // workers.
            const int count = endStart - firstStart;
            bests.assign(static_cast<size_t>(count), {});
            reached.assign(static_cast<size_t>(count), std::nan(""));
            std::vector<TOptLog> logs(workers.size());
            StartsOnWorkers(workers.size(), count, abort, [&](size_t w, int i) {
                // The start's evaluator takes the worker and gives it back, whatever happens.
                std::vector<std::unique_ptr<TModelRun>> own;
                own.push_back(std::move(workers[w]));
                auto giveBack = [&] { workers[w] = std::move(own.front()); };
                try {
                    const int start = firstStart + 1 + i;
                    report.Trial(start, startCount);
                    TOptConditions own_conditions = c;
                    TRandomGenerator draw(TrialSeed(static_cast<std::uint32_t>(seedValue), start));
                    TFitnessEvaluator evaluator(dataset, own_conditions, own, &abort);
                    evaluator.Objective = [&](TModelRun& worker, const std::vector<double>& z,
                                              TOptLog& log) {
                        return fitness.Objective(worker, fromBox(z), log);
                    };
                    // A start whose point cannot be simulated could not move: it is drawn
                    // again from the start's own generator.
                    std::vector<double> z(estimated.size());
                    for (int attempt = 0; attempt < StartDraws; ++attempt) {
                        for (double& v : z)
                            v = draw.NextUniform();
                        if (evaluator.Evaluate(z) != c.FailureFitness) break;
                    }
                    for (size_t k = 0; k < z.size(); ++k)
                        own_conditions.Unknowns[k].Value = z[k];
                    TRandomGenerator methodRandom(
                        TrialSeed(static_cast<std::uint32_t>(seedValue), start));
                    TEstimationReport silent;
                    TEstimationContext startContext{own_conditions, evaluator, methodRandom,
                                                    silent};
                    TModifiedPowell powell(startContext, false, &rules);
                    std::vector<double> best;
                    double bestFitness = MissingValue;
                    powell.Run(best, bestFitness);
                    bests[static_cast<size_t>(i)] = fromBox(best);
                    if (!abort && bestFitness != c.FailureFitness)
                        reached[static_cast<size_t>(i)] = bestFitness;
                    logs[w].Add(own_conditions.Log);
                } catch (...) {
                    giveBack();
                    throw;
                }
                giveBack();
            });
            for (const TOptLog& log : logs)
                c.Log.Add(log);
        } else {
            // The genetic algorithm searches the same coordinates moved to [1, 2], as it
            // takes no bound of 0: it draws them evenly and crosses them over nearly
            // linearly, so each parameter evenly on its scale; the local searches of the
            // hybrid method keep to the box as the modified Powell method does.
            TOptConditions box = c;
            for (TUnknownKineticVariable& u : box.Unknowns) {
                u.Minimum = 1.0;
                u.Maximum = 2.0;
                u.AllowMinusQuantity = false;
            }
            auto fromShifted = [&](std::vector<double> z) {
                for (double& v : z)
                    v -= 1.0;
                return fromBox(z);
            };
            TFitnessEvaluator boxFitness(dataset, box, workers, &abort);
            boxFitness.Objective = [&](TModelRun& worker, const std::vector<double>& z,
                                       TOptLog& log) {
                return fitness.Objective(worker, fromShifted(z), log);
            };
            TPowellRules local = rules;
            local.Lower.assign(estimated.size(), 1.0);
            local.Upper.assign(estimated.size(), 2.0);
            TEstimationContext boxContext{box, boxFitness, random, report};
            TGeneticAlgorithm ga(boxContext, c.EstimationMethod == EstimationMethodKind::Hybrid,
                                 &local);
            std::vector<double> best;
            double bestFitness = MissingValue;
            try {
                ga.Run(best, bestFitness);
            } catch (const Error&) {
                // A stop fails every evaluation, which ends the next trial at its first
                // population.
                reached = box.TrialBestFitness;
                for (const std::vector<double>& z : box.TrialBests)
                    bests.push_back(fromShifted(z));
                if (stopped()) return 1;
                throw;
            }
            reached = box.TrialBestFitness;
            // Each start reports the best individual it ever held: the population's elite
            // can be replaced by a worse one.
            for (const std::vector<double>& z : box.TrialBests)
                bests.push_back(fromShifted(z));
            c.Log = box.Log;
        }
        if (stopped()) return 1;
        if (part.empty()) bestObjectives = fitness.EvaluateAll(bests);
        if (stopped()) return 1;
        runs = c.Log.Evaluations;
        failures = c.Log.Failures;
    } catch (const Error& e) {
        std::cerr << "kinorax-cli: " << TConsoleInteraction::PlainText(e.what()) << "\n";
        return 1;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (joined) {
        // A merge reports what its parts cost beside its own evaluations.
        runs += joined->Runs;
        failures += joined->Failures;
        seconds += joined->Seconds;
    }
    if (!part.empty()) {
        // A part writes the best point of each of its starts for merge.
        TEstimatePart slice{
            partK,    partN, firstStart, endStart, startCount,
            identity, {},    names,      bests,    std::vector<bool>(bests.size(), true)};
        slice.Runs = runs;
        slice.Failures = failures;
        slice.Seconds = seconds;
        out->Write(EstimatePartText(slice));
        if (!out->Finish(true)) return 2;
        if (!quiet)
            std::cerr << "Starts " << firstStart + 1 << " to " << endStart << " of " << startCount
                      << " have completed; model runs: " << runs << "\n";
        return 0;
    }
    size_t bestStart = 0;
    for (size_t s = 0; s < bestObjectives.size(); ++s) {
        std::cerr << "Start " << s + 1 << ": negative log-likelihood "
                  << FormatGeneral(bestObjectives[s], 10) << "\n";
        if (bestObjectives[s] < bestObjectives[bestStart]) bestStart = s;
    }
    std::cerr << "Best negative log-likelihood: " << FormatGeneral(bestObjectives[bestStart], 10)
              << " (start " << bestStart + 1 << ")\n"
              << "Model runs: " << runs << " (" << failures << " evaluations failed)\n"
              << "Calculation time: " << FormatFixed(seconds, 3) << " sec\n";
    out->Write(EstimatedTable(problem, pointValues(bests[bestStart])));
    return out->Finish(true) ? 0 : 2;
}

} // namespace

int PetabEstimate(const std::string& yaml, Arguments args) {
    return Estimate(yaml, args, nullptr, "");
}

int PetabJoinedEstimate(const TEstimatePart& joined, const std::string& output) {
    const Arguments& command = joined.Command;
    if (command.size() < 3) return 2;
    return Estimate(command[1], Arguments(command.begin() + 3, command.end()), &joined, output);
}

} // namespace kr::cli
