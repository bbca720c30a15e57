#include "../cli/CliProcess.h"
#include "../cli/CliRunner.h"

#include "exchange/petab/PetabFormula.h"
#include "exchange/petab/PetabModel.h"
#include "expression/Interpreter.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace kr::petab {
namespace {

namespace fs = std::filesystem;

const fs::path Fixture = fs::path(KR_TEST_DATA) / "petab" / "decay";

// A copy of a problem (the decay one unless named) in a private folder, with one text of
// one file replaced.
class ProblemCopy {
public:
    explicit ProblemCopy(const std::string& name = "decay")
        : folder_(kr::test::MakeTempFolder("kr-petab-")), name_(name) {
        for (const auto& entry : fs::directory_iterator(Fixture.parent_path() / name))
            fs::copy_file(entry.path(), folder_ / entry.path().filename());
    }
    ~ProblemCopy() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    void Replace(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = kr::test::Slurp(folder_ / file);
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(folder_ / file, std::ios::binary) << text;
    }
    fs::path Yaml() const { return folder_ / (name_ + ".yaml"); }
    const fs::path& Folder() const { return folder_; }

private:
    fs::path folder_;
    std::string name_;
};

class SilentInteraction : public RecordingInteraction {};

TSimulation SimulateNominal(const fs::path& yaml, std::unique_ptr<TPetabModel>& model,
                            TConfigurationDataset& dataset) {
    model = std::make_unique<TPetabModel>(ReadProblem(yaml), dataset);
    TModelRun worker(dataset, nullptr);
    return model->Simulate(model->NominalValues(), worker);
}

// The decay A -> B at rate k1 * A has the solution A0 exp(-k1 t); the conditions set the
// rate from a parameter, refill A after a pre-equilibration, and one time is a steady state.
TEST(PetabProblem, SimulatesConditionsPreequilibrationAndSteadyStateAsTheSolution) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    std::unique_ptr<TPetabModel> model;
    TSimulation s = SimulateNominal(Fixture / "decay.yaml", model, dataset);
    ASSERT_TRUE(s.Ok) << s.Failure;
    const double expected[] = {
        20.0, 20.0 * std::exp(-0.4), 20.0 * std::exp(-0.8), 11.0, 0.0, 10.0, 10.0 * std::exp(-1.0),
        10.5};
    ASSERT_EQ(s.Values.size(), std::size(expected));
    for (size_t k = 0; k < std::size(expected); ++k)
        EXPECT_NEAR(s.Values[k], expected[k], 1e-4 * std::fabs(expected[k]) + 1e-6) << "row " << k;
    // Normal noise on the linear scale, Laplace noise on log10 with the density of the
    // measurement itself.
    const double sigmas[] = {0.5, 0.5, 0.5, 0.05, 0.5, 0.5, 0.5, 0.1};
    const double measured[] = {19, 13.5, 9, 11.2, 0.1, 9.8, 3.6, 16};
    double nll = 0.0;
    for (size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_DOUBLE_EQ(s.Sigmas[k], sigmas[k]);
        if (k == 3 || k == 7) {
            double r = std::log10(measured[k]) - std::log10(expected[k]);
            nll += std::log(2 * sigmas[k]) + std::fabs(r) / sigmas[k] +
                   std::log(measured[k] * std::numbers::ln10);
        } else {
            double r = measured[k] - expected[k];
            nll += 0.5 * std::log(2 * std::numbers::pi * sigmas[k] * sigmas[k]) +
                   0.5 * r * r / (sigmas[k] * sigmas[k]);
        }
    }
    EXPECT_NEAR(NegativeLogLikelihood(model->Problem(), s.Values, s.Sigmas), nll, 1e-3);
    EXPECT_EQ(model->ExperimentCount(), 2);
}

// With normal noise the negative log-likelihood is half the sum of squared residuals and a
// constant, also where a noise parameter is estimated (one more residual per measurement
// whose noise it sets) and at a point away from the nominal one.
TEST(PetabProblem, ResidualsGiveTheNegativeLogLikelihood) {
    for (const bool noiseEstimated : {false, true}) {
        ProblemCopy copy;
        copy.Replace("observables_decay.tsv", "laplace", "normal");
        if (noiseEstimated)
            copy.Replace("parameters_decay.tsv", "sd_A\t\tlin\t0.01\t10\t0.5\t0",
                         "sd_A\t\tlin\t0.01\t10\t0.5\t1");
        RecordingInteraction ui;
        TConfigurationDataset dataset(ui);
        TPetabModel model(ReadProblem(copy.Yaml()), dataset);
        EXPECT_EQ(SumOfSquaresRefusal(model.Problem()), "");
        const std::vector<bool> varies = model.NoiseVaries();
        for (size_t k = 0; k < varies.size(); ++k)
            EXPECT_EQ(varies[k],
                      noiseEstimated && model.Problem().Measurements[k].ObservableId == "obs_A")
                << k;
        TModelRun worker(dataset, nullptr);
        std::vector<double> values = model.NominalValues();
        for (int point = 0; point < 2; ++point) {
            if (point == 1) values = {1.3, 0.2, 1.7, 0.03, 1};
            TSimulation s = model.Simulate(values, worker);
            ASSERT_TRUE(s.Ok) << s.Failure;
            std::vector<double> r;
            double constant = 0.0;
            ASSERT_TRUE(Residuals(model.Problem(), s.Values, s.Sigmas, varies, r, constant));
            EXPECT_EQ(r.size(), 8u + (noiseEstimated ? 6u : 0u));
            double half = 0.0;
            for (double v : r)
                half += 0.5 * v * v;
            const double nll = NegativeLogLikelihood(model.Problem(), s.Values, s.Sigmas);
            EXPECT_NEAR(half + constant, nll, 1e-9 * std::fabs(nll)) << noiseEstimated << point;
        }
    }
    ProblemCopy laplace;
    RecordingInteraction ui;
    EXPECT_NE(SumOfSquaresRefusal(ReadProblem(laplace.Yaml())).find("'obs_total' has Laplace"),
              std::string::npos);
}

struct Refusal {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    const char* message; // the place and reason the error names
};

class PetabRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(PetabRefusal, NamesFileRowAndColumn) {
    const Refusal& r = GetParam();
    ProblemCopy copy;
    copy.Replace(r.file, r.from, r.to);
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    try {
        TPetabModel model(ReadProblem(copy.Yaml()), dataset);
        FAIL() << "accepted";
    } catch (const TPetabError& e) {
        EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PetabRefusal,
    testing::Values(
        Refusal{"MissingFile", "decay.yaml", "measurements_decay.tsv", "gone.tsv",
                "decay.yaml, 'measurement_files': "},
        Refusal{"MissingTable", "decay.yaml", "conditions_decay.tsv", "gone.tsv",
                "decay.yaml, 'condition_files': "},
        Refusal{"UnknownObservable", "measurements_decay.tsv", "obs_A\t\tslow\t13.5",
                "obs_C\t\tslow\t13.5", "measurements_decay.tsv, row 3, column observableId"},
        Refusal{"UnknownCondition", "measurements_decay.tsv", "obs_A\t\tslow\t9",
                "obs_A\t\tfast\t9", "measurements_decay.tsv, row 4, column simulationConditionId"},
        Refusal{"UnknownNoiseParameter", "measurements_decay.tsv", "0.5\t0.1", "0.5\tsd_X",
                "measurements_decay.tsv, row 9, column noiseParameters"},
        Refusal{"UnknownConditionParameter", "conditions_decay.tsv", "k_slow", "k_fast",
                "conditions_decay.tsv, row 2, column k1"},
        Refusal{"BoundNotANumber", "parameters_decay.tsv", "0.1\t10\t2", "0.1\tten\t2",
                "parameters_decay.tsv, row 4, column upperBound"},
        Refusal{"NominalNotANumber", "parameters_decay.tsv", "0.5\t1", "0,5\t1",
                "parameters_decay.tsv, row 2, column nominalValue"},
        Refusal{"NegativeNominalOnLogScale", "parameters_decay.tsv", "100\t0.5", "100\t-0.5",
                "parameters_decay.tsv, row 2, column nominalValue"},
        Refusal{"ZeroBoundOnLogScale", "parameters_decay.tsv", "log10\t0.01", "log10\t0",
                "parameters_decay.tsv, row 2, column lowerBound"},
        Refusal{"BoundsReversed", "parameters_decay.tsv", "0.001\t1\t0.2", "1\t0.001\t0.2",
                "parameters_decay.tsv, row 3, column upperBound"},
        Refusal{"NegativeTime", "measurements_decay.tsv", "13.5\t2", "13.5\t-2",
                "measurements_decay.tsv, row 3, column time"},
        Refusal{"ColumnNamesNothing", "conditions_decay.tsv", "\tA\n", "\tC\n",
                "conditions_decay.tsv, row 1, column C"},
        Refusal{"UnsupportedFunction", "observables_decay.tsv", "scale * A", "max(scale, A)",
                "observables_decay.tsv, row 2, column observableFormula: the function 'max'"},
        Refusal{"UnknownFormulaId", "observables_decay.tsv", "\tsd_A\t", "\tsd_Z\t",
                "observables_decay.tsv, row 2, column noiseFormula: 'sd_Z'"},
        Refusal{"PlaceholderCount", "measurements_decay.tsv", "2.5\toffset", "2.5\toffset;1",
                "measurements_decay.tsv, row 5, column observableParameters"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Legal values that look odd: a nominal value outside its bounds, and 0 on a log scale (minus
// infinity there, a reaction switched off, as published problems write it).
TEST(PetabProblem, AcceptsNominalValuesOutsideTheBoundsAndZeroOnLogScale) {
    for (const char* nominal : {"500", "0"}) {
        ProblemCopy copy;
        copy.Replace("parameters_decay.tsv", "100\t0.5", std::string("100\t") + nominal);
        RecordingInteraction ui;
        TConfigurationDataset dataset(ui);
        std::unique_ptr<TPetabModel> model;
        EXPECT_NO_THROW(SimulateNominal(copy.Yaml(), model, dataset)) << nominal;
    }
}

// Formulas as PEtab writes them, in the program's expression language.
TEST(PetabFormula, TranslatesThePetabFunctions) {
    struct Case {
        const char* formula;
        double value; // with a = 2, b = 3
    } cases[] = {{"a + b * 2", 8},
                 {"-a^2", -4},
                 {"a^-1", 0.5},
                 {"2 ** 3 ** 2", 512},
                 {"pow(a, b)", 8},
                 {"exp(log(b))", 3},
                 {"ln(b) / log(b)", 1},
                 {"log10(100)", 2},
                 {"log2(8)", 3},
                 {"log(8, a)", 3},
                 {"sqrt(abs(-a - 2))", 2},
                 {"(a < b) && !(a == b)", 1},
                 {"a >= b || a != b", 1},
                 {".5e1 + 1.", 6},
                 {"arctan(0) + floor(b/a)", 1}};
    TEvaluationContext context;
    context.StateValues = {0.0, 2.0, 3.0};
    auto resolve = [](const std::string& id) -> std::optional<int> {
        if (id == "a") return 1;
        if (id == "b") return 2;
        return std::nullopt;
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Evaluate(Compile(TranslateFormula(c.formula, resolve)), context), c.value,
                    1e-12)
            << c.formula;
    for (const char* bad : {"a +", "min(a, b)", "a $ b", "(a", "exp(a, b)", "c * a"})
        EXPECT_THROW(TranslateFormula(bad, resolve), Error) << bad;
}

// The command line: the simulation table, the objective, and a faulty problem refused with
// exit 2 and nothing written.
TEST(PetabCommand, WritesTablesAndRefusesFaultyProblemsWithoutWriting) {
    ProblemCopy copy;
    const std::string table = (copy.Folder() / "simulation.tsv").string();
    auto r = kr::test::RunCli({"petab", copy.Yaml().string(), "simulate", "-o", table});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string text = kr::test::Slurp(table);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "observableId\tpreequilibrationConditionId\tsimulationConditionId\tsimulation\ttime"
              "\tobservableParameters\tnoiseParameters\tdatasetId\treplicateId");
    EXPECT_NE(text.find("obs_A\t\tslow\t20\t0\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\tinf\t"), std::string::npos) << text;

    r = kr::test::RunCli({"petab", copy.Yaml().string(), "objective"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("negativeLogLikelihood\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sumOfSquaredResiduals\t"), std::string::npos) << r.out;

    // Another parameter table replaces the values it names.
    std::ofstream(copy.Folder() / "other.tsv")
        << "parameterId\tparameterScale\tlowerBound\tupperBound\tnominalValue\testimate\n"
           "scale\tlin\t0.1\t10\t1\t1\n";
    r = kr::test::RunCli({"petab", copy.Yaml().string(), "simulate", "--parameters",
                          (copy.Folder() / "other.tsv").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("obs_A\t\tslow\t10\t0\t"), std::string::npos) << r.out;

    const std::string refused = (copy.Folder() / "refused.tsv").string();
    copy.Replace("measurements_decay.tsv", "13.5\t2", "13.5\t-2");
    for (const char* task : {"simulate", "objective", "estimate"}) {
        r = kr::test::RunCli({"petab", copy.Yaml().string(), task, "-o", refused});
        EXPECT_EQ(r.exitCode, 2) << task;
        EXPECT_NE(r.err.find("measurements_decay.tsv, row 3, column time"), std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(refused)) << task;
    }

    // A measurement table of its header alone leaves nothing to fit.
    ProblemCopy unmeasured;
    {
        std::ifstream in(unmeasured.Folder() / "measurements_decay.tsv");
        std::string header;
        std::getline(in, header);
        in.close();
        std::ofstream(unmeasured.Folder() / "measurements_decay.tsv") << header << "\n";
    }
    r = kr::test::RunCli({"petab", unmeasured.Yaml().string(), "estimate", "-o", refused});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("has no measurement"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(refused));

    // A model the SBML import refuses: the reason, and no word of an open scheme.
    ProblemCopy unsupported;
    unsupported.Replace("model_decay.xml", "level=\"2\"", "level=\"1\"");
    r = kr::test::RunCli({"petab", unsupported.Yaml().string(), "simulate"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("the SBML import refuses the model"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("scheme is kept"), std::string::npos) << r.err;
}

// Stopped after some starts have finished, the estimation writes nothing and exits 1, but
// shows the objective each finished start reached, as the finished estimation would.
TEST(PetabCommand, StoppedEstimationShowsTheFinishedStarts) {
    ProblemCopy copy;
    kr::test::CliHome home;
    const fs::path out = copy.Folder() / "out.tsv";
    for (const char* method : {"powell", "ga", "least-squares"}) {
        // The least-squares method takes normal noise only.
        if (std::string(method) == "least-squares")
            copy.Replace("observables_decay.tsv", "laplace", "normal");
        kr::test::CliStart start;
        start.signal = SIGINT;
        // The third start begins when the first two are over (one worker).
        start.signalWhen = [&home] {
            for (const auto& entry : fs::directory_iterator(home / "."))
                if (entry.path().filename().string().rfind("stderr-", 0) == 0 &&
                    kr::test::Slurp(entry.path()).find("Start 3 / ") != std::string::npos)
                    return true;
            return false;
        };
        kr::test::CliEnd end = kr::test::RunCliWith(
            {"petab", copy.Yaml().string(), "estimate", "--method", method, "--starts", "40",
             "--seed", "5", "--jobs", "1", "--generations", "2", "--population", "8",
             "--iterations", "3", "-o", out.string()},
            home, start);
        EXPECT_EQ(end.exitCode, 1) << method << "\n" << end.err;
        EXPECT_FALSE(fs::exists(out)) << method;
        const size_t aborted = end.err.find("Estimation has been aborted !!\n");
        ASSERT_NE(aborted, std::string::npos) << end.err;
        const std::string after = end.err.substr(aborted);
        for (const char* line :
             {"\nStart 1: negative log-likelihood ", "\nStart 2: negative log-likelihood "})
            EXPECT_NE(after.find(line), std::string::npos) << method << "\n" << end.err;
        EXPECT_EQ(after.find("\nStart 40: "), std::string::npos) << method << "\n" << end.err;
    }
}

} // namespace
} // namespace kr::petab

namespace kr::petab {
namespace {

double ObjectiveOf(const kr::test::RunResult& r) {
    size_t at = r.out.find("negativeLogLikelihood\t");
    return at == std::string::npos ? NAN : std::stod(r.out.substr(at + 22));
}

// The estimate lowers the objective below the nominal values', prints the best of each
// start, and the table it writes gives that objective again.
TEST(PetabCommand, EstimateWritesATableThatReproducesTheBestObjective) {
    ProblemCopy copy;
    const std::string yaml = copy.Yaml().string();
    const std::string table = (copy.Folder() / "estimated.tsv").string();
    auto nominal = kr::test::RunCli({"petab", yaml, "objective"});
    ASSERT_EQ(nominal.exitCode, 0) << nominal.err;
    for (const char* method : {"powell", "hybrid"}) {
        auto r = kr::test::RunCli({"petab", yaml, "estimate", "--method", method, "--starts", "2",
                                   "--seed", "7", "--generations", "3", "--population", "8",
                                   "--jobs", "2", "-o", table});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("Start 1: negative log-likelihood"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Start 2: negative log-likelihood"), std::string::npos) << r.err;
        size_t at = r.err.find("Best negative log-likelihood: ");
        ASSERT_NE(at, std::string::npos) << r.err;
        const double best = std::stod(r.err.substr(at + 30));
        EXPECT_LT(best, ObjectiveOf(nominal)) << method;
        // The modified Powell method evaluates no point outside the bounds; the best of a
        // start is never worse than the best of its first generation.
        if (std::string(method) == "powell") {
            EXPECT_NE(r.err.find("(0 evaluations failed)"), std::string::npos) << r.err;
        }
        const std::string first = "generation 0  negative log-likelihood ";
        for (size_t g = r.err.find(first); g != std::string::npos; g = r.err.find(first, g + 1))
            EXPECT_LE(best, std::stod(r.err.substr(g + first.size())) + 1e-9 * std::fabs(best))
                << r.err;
        // Parameters not estimated keep their row as it was.
        std::string text = kr::test::Slurp(table);
        EXPECT_NE(text.find("k_slow\t\tlin\t0.001\t1\t0.2\t0\n"), std::string::npos) << text;
        auto again = kr::test::RunCli({"petab", yaml, "objective", "--parameters", table});
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_NEAR(ObjectiveOf(again), best, 1e-6 * std::fabs(best)) << method;
    }
}

// The starts split over parts, made apart and merged in any order, give the table of the
// whole estimation byte for byte.
TEST(PetabCommand, PartsMergeIntoTheWholeEstimation) {
    ProblemCopy copy;
    const std::string yaml = copy.Yaml().string();
    const fs::path folder = copy.Folder();
    for (const char* method : {"ga", "powell", "least-squares"}) {
        // The least-squares method takes normal noise only.
        if (std::string(method) == "least-squares")
            copy.Replace("observables_decay.tsv", "laplace", "normal");
        const std::vector<std::string> common = {
            "estimate", "--method",      method, "--starts",     "3", "--seed",
            "11",       "--generations", "2",    "--population", "8", "--iterations",
            "3"};
        auto command = [&](std::vector<std::string> extra) {
            std::vector<std::string> a = {"petab", yaml};
            a.insert(a.end(), common.begin(), common.end());
            a.insert(a.end(), extra.begin(), extra.end());
            return a;
        };
        auto whole =
            kr::test::RunCli(command({"--jobs", "2", "-o", (folder / "whole.tsv").string()}));
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        long long partRuns = 0;
        for (const char* k : {"1/2", "2/2"}) {
            auto part = kr::test::RunCli(
                command({"--part", k, "--jobs", "1", "-o",
                         (folder / ("part" + std::string(k, 1) + ".csv")).string()}));
            ASSERT_EQ(part.exitCode, 0) << part.err;
            const size_t at = part.err.find("model runs: ");
            ASSERT_NE(at, std::string::npos) << part.err;
            partRuns += std::stoll(part.err.substr(at + 12));
        }
        auto merged = kr::test::RunCli({"merge", (folder / "part2.csv").string(),
                                        (folder / "part1.csv").string(), "-o",
                                        (folder / "merged.tsv").string()});
        ASSERT_EQ(merged.exitCode, 0) << merged.err;
        EXPECT_EQ(kr::test::Slurp(folder / "merged.tsv"), kr::test::Slurp(folder / "whole.tsv"))
            << method;
        // The merge reports the model runs its parts made besides its own few.
        const size_t at = merged.err.find("Model runs: ");
        ASSERT_NE(at, std::string::npos) << merged.err;
        EXPECT_GE(std::stoll(merged.err.substr(at + 12)), partRuns) << method << "\n" << merged.err;
    }
    auto unseeded = kr::test::RunCli({"petab", yaml, "estimate", "--part", "1/2"});
    EXPECT_EQ(unseeded.exitCode, 2);
}

} // namespace
} // namespace kr::petab

namespace kr::petab {
namespace {

// The value after `label` in the text, NaN when it is missing.
double NumberAfter(const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    return at == std::string::npos ? NAN : std::stod(text.substr(at + label.size()));
}

// The conversion A -> B -> C was measured from k1 = 0.3 and Vmax = 1.5 (Km known): every
// start of the least-squares method finds that optimum, in fewer model runs than the
// modified Powell method takes for a worse approach to it; with the bound on Vmax below it,
// the estimate stays on the bound. Laplace noise is refused, nothing written.
TEST(PetabCommand, LeastSquaresFindsTheOptimumWithinTheBounds) {
    struct Case {
        const char* upper;    // upper bound of Vmax
        double k1, vmax, nll; // NaN: not checked
    };
    for (const Case& c : {Case{"10", 0.3, 1.5, -22.138326}, Case{"1.2", NAN, 1.2, NAN}}) {
        ProblemCopy copy("conversion");
        copy.Replace("parameters_conversion.tsv", "0.1\t10\t1\t1",
                     std::string("0.1\t") + c.upper + "\t1\t1");
        const fs::path table = copy.Folder() / "estimated.tsv";
        std::map<std::string, std::pair<double, long long>> outcome; // best NLL, model runs
        for (const char* method : {"least-squares", "powell"}) {
            auto r = kr::test::RunCli({"petab", copy.Yaml().string(), "estimate", "--method",
                                       method, "--starts", "3", "--seed", "3", "--jobs", "2", "-o",
                                       table.string()});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            outcome[method] = {NumberAfter(r.err, "Best negative log-likelihood: "),
                               static_cast<long long>(NumberAfter(r.err, "Model runs: "))};
            if (std::string(method) != "least-squares") continue;
            for (const char* start : {"Start 1: ", "Start 2: ", "Start 3: "})
                EXPECT_NEAR(NumberAfter(r.err, std::string(start) + "negative log-likelihood "),
                            outcome[method].first, 1e-6)
                    << r.err;
            EXPECT_NE(r.err.find("(0 evaluations failed)"), std::string::npos) << r.err;
            const std::string text = kr::test::Slurp(table);
            const double k1 = NumberAfter(text, "k1\t\tlog10\t0.01\t10\t");
            const double vmax =
                NumberAfter(text, std::string("Vmax\t\tlin\t0.1\t") + c.upper + "\t");
            if (!std::isnan(c.k1)) {
                EXPECT_NEAR(k1, c.k1, 1e-4) << text;
            }
            EXPECT_NEAR(vmax, c.vmax, 1e-4) << text;
            EXPECT_LE(vmax, std::stod(c.upper)) << text;
            if (!std::isnan(c.nll)) {
                EXPECT_NEAR(outcome[method].first, c.nll, 1e-5);
            }
        }
        EXPECT_LE(outcome["least-squares"].first, outcome["powell"].first + 1e-9) << c.upper;
        EXPECT_LT(outcome["least-squares"].second, outcome["powell"].second) << c.upper;
    }
    ProblemCopy laplace;
    const fs::path out = laplace.Folder() / "out.tsv";
    auto refused = kr::test::RunCli({"petab", laplace.Yaml().string(), "estimate", "--method",
                                     "least-squares", "-o", out.string()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("needs normal noise: the observable 'obs_total' has Laplace"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
} // namespace kr::petab
