/*
 * Tests that build a model's generated C code into shared libraries with the compiler found on
 * PATH, load them, and compute rates, right-hand sides, algebraic rules and events with them. Each
 * test builds into a fresh work folder through Build, which calls BuildCompiledModel and keeps its
 * report; a TCompiledModelFunctions then loads from that folder for the same model and conditions,
 * and BeginRun sets up random numbers before evaluating. Whenever the compiled code cannot be used
 * or reports a mathematics error, the evaluation goes to a FakeInterpreter, whose call count and
 * marked outputs show which side computed. Other tests cover compiler failures, the time limit and
 * the compiled model cache.
 */
#include "engine/CompiledModel.h"

#include "engine/ChangeConditions.h"
#include "engine/CodeGenerator.h"
#include "engine/CompiledModelCache.h"
#include "engine/MathematicalModel.h"
#include "expression/DecimalRounding.h"
#include "platform/DynamicLibrary.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "settings/CompilerSearch.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Stands in for the interpreter: marks everything it computes with -99 so a test
// sees which side computed, or raises the error the interpreter would raise.
class FakeInterpreter : public TModelFunctions {
public:
    // Written into every output the fake fills, so a test can compare a result such as t[0] with
    // it to see that the interpreter produced it.
    static constexpr double Mark = -99.0;
    // Counts every entry into any of the four evaluations; tests compare it before and after a
    // call to see whether the compiled code handed that call over.
    int calls = 0;
    // When set, every evaluation throws, so a test can check that an interpreter error reaches the
    // caller of the compiled functions.
    bool raise = false;

    // Fills all of rates and f with Mark and ignores the state and parameters, so any leftover
    // compiled value would show as a different number.
    void Derivatives(const std::vector<double>&, std::vector<double>&, std::vector<double>& rates,
                     std::vector<double>& f, TEvaluationPlace&) override {
        Called();
        std::fill(rates.begin(), rates.end(), Mark);
        std::fill(f.begin(), f.end(), Mark);
    }
    void AlgebraicRules(const std::vector<double>&, std::vector<double>&, std::vector<double>&,
                        std::vector<double>& values, TEvaluationPlace&) override {
        Called();
        std::fill(values.begin(), values.end(), Mark);
    }
    // Marks all three outputs, triggers, assigned values and else values alike.
    void Events(const std::vector<double>&, std::vector<double>&, std::vector<double>&,
                std::vector<double>& triggers, std::vector<double>& values,
                std::vector<double>& elses) override {
        Called();
        for (auto* v : {&triggers, &values, &elses})
            std::fill(v->begin(), v->end(), Mark);
    }
    double EventValue(int, EventExpression, const std::vector<double>&, std::vector<double>&,
                      std::vector<double>&) override {
        Called();
        return Mark;
    }
    // The fake draws no random numbers, so it never takes part in the seeding checks.
    bool UsesRandomNumbers() const override { return false; }

private:
    // The count goes up before the throw, so a call that raises is still counted as one
    // interpreter call.
    void Called() {
        ++calls;
        if (raise) throw NumericError(NumericFault::InvalidOperation, "Invalid operation");
    }
};

// Gives the full path of the named program found in PATH, or an empty path when it is not found or
// PATH is unset.
fs::path ProgramOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    return FindExecutableOnPath(name, path ? path : "").value_or(fs::path());
}

// A model of `reactants` species whose right-hand sides are all "0.0"; tests set
// the rates they need.
TMathematicalModel Model(int reactants, std::vector<std::string> rates) {
    // Every rate gets trigger "1" and no else term, so each rate term always applies until a test
    // changes them; the tests size their state vectors as 7 entries for one reactant, 9 for three
    // and 14 for eight.
    TMathematicalModel model;
    model.ReactantCount = reactants;
    model.RateTermsC = std::move(rates);
    model.TriggerTermsC.assign(model.RateTermsC.size(), "1");
    model.ElseTermsC.assign(model.RateTermsC.size(), "");
    model.RightHandSides.assign(static_cast<size_t>(model.StateCount()), "0.0");
    // Only the first right-hand side is non-zero, so f[0] comes out as 1.0 in every test that
    // looks at it.
    model.RightHandSides[0] = "1.0";
    return model;
}

// Settings, work folder and interpreter of one test; the compiler is `cc` from PATH.
class CompiledModelTest : public testing::Test {
protected:
    // A unique temporary root per test; the compiler search is limited to the folder holding cc,
    // and startup messages go to a recording interaction rather than a user.
    CompiledModelTest() {
        std::string pattern = (fs::path(testing::TempDir()) / "kr-codegen-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        folders.configuration = root / "config";
        folders.documents = root / "Documents";
        work = root / "work";
        fs::create_directories(folders.documents);
        fs::create_directories(work);
        TCompilerSearch search;
        search.searchPath = ProgramOnPath("cc").parent_path().string();
        RecordingInteraction startup;
        options = std::make_unique<TOptions>(folders, startup, search);
    }
    // The options are destroyed first, while their configuration folder still exists; as members
    // they would otherwise go only after the folder was removed.
    ~CompiledModelTest() override {
        options.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Stops each test at once when the options did not turn on the compiler, since nothing could
    // be built.
    void SetUp() override { ASSERT_TRUE(options->UseCompiler) << "no cc on PATH"; }

    // Uses the fixture's work folder and time limit, so a test can change either before building;
    // the report stays for later checks and for printing its Reason.
    bool Build(const TMathematicalModel& model, const TChangeConditions& conditions = {}) {
        report = BuildCompiledModel(model, conditions, *options, work, timeLimit);
        return report.Built;
    }
    std::set<std::string> WorkFiles() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(work))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path root, work;
    Folders folders;
    std::unique_ptr<TOptions> options;
    TCompileReport report;
    // The default limit; one test lowers it to 300 ms to see the compiler stopped.
    std::chrono::milliseconds timeLimit = DefaultCompileTimeLimit;
    FakeInterpreter interpreter;
};

// Checks each compiled value against the same expression computed here and rounded as the
// interpreter rounds, with no interpreter call at all.
TEST_F(CompiledModelTest, GivesTheNumbersOfTheExpressions) {
    TMathematicalModel model =
        Model(3, {"k[1]*X[1]*pow(X[2],2)", "k[2]*X[3]", "sqrt(X[1])+exp(-X[3])/(1+X[2])"});
    model.TriggerTermsC[1] = "X[0]>1";
    model.ElseTermsC[1] = "0.5*k[2]";
    model.RightHandSides[1] = "- t[0] + t[1]";
    model.RightHandSides[2] = "2 * t[0] - t[2]";
    model.RightHandSides[3] = "t[2] - t[1]";
    TChangeConditions conditions;
    conditions.AlgebraicRules = {{3, 2, "", "X[1]*2+k[3]", {}}, {2, 1, "", "fabs(X[3]-X[1])", {}}};
    TEventData first, second;
    first.TriggerC = "X[0]>=1";
    first.AssignmentC = "k[1]*2";
    first.Else = first.ElseC = "X[2]";
    second.TriggerC = "X[1]<1";
    second.AssignmentC = "X[3]";
    conditions.Events = {first, second};
    ASSERT_TRUE(Build(model, conditions)) << report.Reason;

    TCompiledModelFunctions compiled(interpreter);
    compiled.Load(work, model, conditions);
    ASSERT_TRUE(compiled.HasSDE() && compiled.HasARE() && compiled.HasEVE());
    compiled.BeginRun(false, 0);

    std::vector<double> k{0.0, 1.5, 0.25, -3.0};
    // The two states flip both conditions: X[0] is 0.5 then 1.5, so the second rate first takes
    // its else term 0.5 * 0.25 = 0.125 and then k[2] * X[3] = 0.25 * 4 = 1; X[1] is 2.0 then 0.25,
    // so the second event fires only for the second state.
    for (const std::vector<double>& X : std::vector<std::vector<double>>{
             {0.5, 2.0, 3.0, 0.5, 10, 0, 0, 0, 10}, {1.5, 0.25, -2.0, 4.0, 10, 0, 0, 0, 10}}) {
        // f starts at 7.0 so the comparison also proves that the trailing entries are written with
        // 0.
        std::vector<double> t(3), f(9, 7.0), values(2), triggers(2), assigned(2), elses(2);
        TEvaluationPlace place;
        compiled.Derivatives(X, k, t, f, place);
        // Every stored value is rounded to 15 digits, as the interpreter rounds it.
        const auto R = RoundTo15Digits;
        double t1 = R(X[0] > 1 ? k[2] * X[3] : 0.5 * k[2]);
        double t2 = R(std::sqrt(X[1]) + std::exp(-X[3]) / (1 + X[2]));
        EXPECT_EQ(t[0], R(k[1] * X[1] * X[2] * X[2]));
        EXPECT_EQ(t[1], t1);
        EXPECT_EQ(t[2], t2);
        EXPECT_EQ(f, (std::vector<double>{1.0, R(t[1] - t[0]), R(2 * t[0] - t[2]), R(t[2] - t[1]),
                                          0, 0, 0, 0, 0}));
        // -1 in both fields means no rate and no variable was noted as failing.
        EXPECT_EQ(place.Rate, -1);
        EXPECT_EQ(place.Variable, -1);

        compiled.AlgebraicRules(X, k, t, values, place);
        EXPECT_EQ(values, (std::vector<double>{R(X[1] * 2 + k[3]), R(std::fabs(X[3] - X[1]))}));

        compiled.Events(X, k, t, triggers, assigned, elses);
        bool fires = X[0] >= 1;
        EXPECT_EQ(triggers, (std::vector<double>{fires ? 1.0 : 0.0, X[1] < 1 ? 1.0 : 0.0}));
        // An event that fires leaves its else value 0, and one that does not fire leaves its
        // assigned value 0.
        EXPECT_EQ(assigned[0], fires ? R(k[1] * 2) : 0.0);
        EXPECT_EQ(elses[0], fires ? 0.0 : R(X[2]));
        EXPECT_EQ(assigned[1], X[1] < 1 ? R(X[3]) : 0.0);
    }
    EXPECT_EQ(interpreter.calls, 0);
}

// Values far below 1 take the rounding's slow path (digits scaled down by a power of ten
// beyond the exact ones), which the program hands to the library as its own conversion.
TEST_F(CompiledModelTest, SmallValuesRoundLikeTheInterpreter) {
    // A fixed seed makes any mismatch repeat; exponents from -70 to 3 put most products far below
    // 1, where the slow rounding path is taken.
    TMathematicalModel model = Model(1, {"X[1]*k[1]"});
    ASSERT_TRUE(Build(model)) << report.Reason;
    TCompiledModelFunctions compiled(interpreter);
    compiled.Load(work, model, {});
    ASSERT_TRUE(compiled.HasSDE());
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-70, 3);
    for (int i = 0; i < 5000; ++i) {
        std::vector<double> X{0, mantissa(random) * std::pow(10.0, exponent(random)), 10, 0, 0, 0,
                              10},
            k{0, mantissa(random)}, t(1), f(7);
        TEvaluationPlace place;
        compiled.Derivatives(X, k, t, f, place);
        // Exact equality: the compiled rounding must match the interpreter's to the last bit.
        ASSERT_EQ(t[0], RoundTo15Digits(X[1] * k[1])) << X[1] << " * " << k[1];
    }
    EXPECT_EQ(interpreter.calls, 0);
}

// Rules in a given order each see the values of those before it, passed through the
// caller's settling; a rule that fails leaves the state as it was to the interpreter
// (here one that does not evaluate in order, so the caller would make its passes).
TEST_F(CompiledModelTest, RulesInOrderSeeTheValuesBeforeThem) {
    // The order runs the second rule first: X[2] = round(log(2.25 + 0.5)) + 1, about 2.01; then
    // the first rule gives X[3] = round(log(X[2] * 2)) + 1, each passing through settle, which
    // adds 1.
    TMathematicalModel model = Model(3, {"X[1]"});
    TChangeConditions conditions;
    conditions.AlgebraicRules = {{3, 2, "", "log(X[2]*2)", {}}, {2, 1, "", "log(k[1]+X[1])", {}}};
    ASSERT_TRUE(Build(model, conditions)) << report.Reason;
    TCompiledModelFunctions compiled(interpreter);
    compiled.Load(work, model, conditions);
    ASSERT_TRUE(compiled.HasARE());
    compiled.BeginRun(false, 0);
    const std::vector<int> order{1, 0}, targets{3, 2};
    const auto settle = [](double value) { return value + 1.0; };
    std::vector<double> X{0, 0.5, 7, 7, 10, 0, 0, 0, 10}, k{0, 2.25}, t(1);
    TEvaluationPlace place;
    ASSERT_TRUE(compiled.AlgebraicRulesInOrder(X, k, t, order, targets, settle, place));
    const double second = RoundTo15Digits(std::log(2.75)) + 1.0;
    EXPECT_EQ(X[2], second);
    EXPECT_EQ(X[3], RoundTo15Digits(std::log(second * 2)) + 1.0);
    EXPECT_EQ(place.Rule, -1);

    // The first rule in the order gives log(0.25) + 1 < 0, of which the second has no logarithm.
    std::vector<double> failing{0, -2, 7, 7, 10, 0, 0, 0, 10};
    const std::vector<double> before = failing;
    // With X[1] = -2 the first rule gives log(0.25) + 1, about -0.39, so the second rule's log of
    // a negative fails; the call returns false, the already written X[2] is undone, and the
    // interpreter is not called.
    EXPECT_FALSE(compiled.AlgebraicRulesInOrder(failing, k, t, order, targets, settle, place));
    EXPECT_EQ(failing, before);
    EXPECT_EQ(interpreter.calls, 0);
}

// Powers with a fractional exponent are kept by their operands: the same operands give the
// same value again, other operands their own, and a power that fails fails every time.
TEST_F(CompiledModelTest, RepeatedPowersGiveTheSameValuesAndFaults) {
    // Exponent 1.5; the inputs repeat 2.0 to hit a kept value, while -2.0 (no real power) and
    // 1e300 (overflow) each fail twice, and each failure costs one interpreter call, the repeated
    // one included.
    TMathematicalModel model = Model(1, {"pow(X[1],k[1])"});
    ASSERT_TRUE(Build(model)) << report.Reason;
    TCompiledModelFunctions compiled(interpreter);
    compiled.Load(work, model, {});
    ASSERT_TRUE(compiled.HasSDE());
    std::vector<double> k{0, 1.5}, t(1), f(7);
    TEvaluationPlace place;
    for (double x : {2.0, 2.0, 3.0, 2.0, -2.0, -2.0, 1e300, 1e300, 2.0}) {
        std::vector<double> X{0, x, 10, 0, 0, 0, 10};
        const int before = interpreter.calls;
        compiled.Derivatives(X, k, t, f, place);
        if (x < 0 || x > 1e200) {
            EXPECT_EQ(interpreter.calls, before + 1) << x;
            continue;
        }
        // The expected value goes through long double exp and log; the compiled power must equal
        // it after rounding.
        const double power =
            static_cast<double>(std::exp(1.5L * std::log(static_cast<long double>(x))));
        EXPECT_EQ(t[0], RoundTo15Digits(power)) << x;
        EXPECT_EQ(interpreter.calls, before) << x;
    }
}

// One library with a rate per kind of mathematics error; each case spoils one input.
struct MathCase {
    const char* what;
    // Index into X of the value the case spoils.
    int variable;
    double value;
    // Whether CalcSDE must return -1 for this value rather than 0.
    bool fails;
};

class MathErrorTest : public CompiledModelTest, public testing::WithParamInterface<MathCase> {};

TEST_P(MathErrorTest, ReportsTheErrorAndLeavesTheEvaluationToTheInterpreter) {
    // Each rate reads its own variables, and with all of X at 1.0 none of them fails; exp(1000)
    // overflows, while exp(-1000) only underflows and must not count as an error.
    TMathematicalModel model = Model(8, {"log(X[1])", "sqrt(X[2])", "X[4]/X[3]", "exp(X[5])",
                                         "fmod(X[6],X[7])", "pow(X[8],-1)"});
    ASSERT_TRUE(Build(model));
    std::vector<double> X(14, 1.0), k(1, 0.0), t(6), f(14);
    X[GetParam().variable] = GetParam().value;

    // Opens the built SDE library directly, so CalcSDE's own return code is checked without any
    // fallback.
    DynamicLibrary library;
    ASSERT_TRUE(library.Open(work / SDELibraryName)) << library.ErrorText();
    auto* calcSDE = library.Function<TCompiledModelFunctions::CalcSDEFunction>("CalcSDE");
    ASSERT_NE(calcSDE, nullptr);
    int c[3] = {-1, 0, 1}, d[1] = {-1};
    EXPECT_EQ(calcSDE(c, d, t.data(), f.data(), X.data(), k.data()), GetParam().fails ? -1 : 0);
    // The function starts afresh: a clean state after a failed one reports no error.
    if (GetParam().fails) {
        std::vector<double> clean(14, 1.0);
        EXPECT_EQ(calcSDE(c, d, t.data(), f.data(), clean.data(), k.data()), 0);
    }

    // Through the loaded functions the same input either costs exactly one interpreter call, whose
    // Mark lands in t[0], or none.
    TCompiledModelFunctions compiled(interpreter);
    compiled.Load(work, model, {});
    TEvaluationPlace place;
    compiled.Derivatives(X, k, t, f, place);
    EXPECT_EQ(interpreter.calls, GetParam().fails ? 1 : 0);
    EXPECT_EQ(t[0] == FakeInterpreter::Mark, GetParam().fails);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MathErrorTest,
    testing::Values(MathCase{"LogOfNegative", 1, -1.0, true}, MathCase{"LogOfZero", 1, 0.0, true},
                    MathCase{"SqrtOfNegative", 2, -1.0, true},
                    MathCase{"DivisionByZero", 3, 0.0, true}, MathCase{"Overflow", 5, 1000.0, true},
                    MathCase{"ModuloByZero", 7, 0.0, true}, MathCase{"PoleOfPower", 8, 0.0, true},
                    MathCase{"UnderflowIsNoError", 5, -1000.0, false},
                    MathCase{"NoError", 0, 1.0, false}),
    [](const auto& info) { return std::string(info.param.what); });

// With X[1] = 1 the compiled log succeeds and the raising interpreter is never reached; with X[1]
// = -1 the compiled code hands over and the interpreter's NumericError propagates out of
// Derivatives.
TEST_F(CompiledModelTest, InterpreterErrorReachesTheCaller) {
    TMathematicalModel model = Model(1, {"log(X[1])"});
    ASSERT_TRUE(Build(model));
    TCompiledModelFunctions compiled(interpreter);
    compiled.Load(work, model, {});
    interpreter.raise = true;
    std::vector<double> X(7, 1.0), k(1), t(1), f(7);
    TEvaluationPlace place;
    EXPECT_NO_THROW(compiled.Derivatives(X, k, t, f, place));
    X[1] = -1.0;
    EXPECT_THROW(compiled.Derivatives(X, k, t, f, place), NumericError);
}

// 13! does not fit the generated integer factorial: the evaluation goes to the
// interpreter, which raises the overflow, as an interpreted run does.
TEST_F(CompiledModelTest, FactorialAboveTwelveIsLeftToTheInterpreter) {
    // 12! = 479001600 still fits a 32-bit int; 13! = 6227020800 exceeds 2147483647, so that
    // evaluation goes to the interpreter.
    TMathematicalModel model = Model(1, {"fact(X[1])"});
    ASSERT_TRUE(Build(model));
    TCompiledModelFunctions compiled(interpreter);
    compiled.Load(work, model, {});
    ASSERT_TRUE(compiled.HasSDE());
    std::vector<double> X(7, 1.0), k(1), t(1), f(7);
    TEvaluationPlace place;
    X[1] = 12.0;
    compiled.Derivatives(X, k, t, f, place);
    EXPECT_EQ(t[0], 479001600.0);
    EXPECT_EQ(interpreter.calls, 0);
    X[1] = 13.0;
    compiled.Derivatives(X, k, t, f, place);
    EXPECT_EQ(interpreter.calls, 1);
}

// Before any build Load finds no library and every call goes to the interpreter; after building, a
// k shorter than the highest index the rate reads is also handed over rather than read past its
// end.
TEST_F(CompiledModelTest, MissingLibraryOrShortArraysUseTheInterpreter) {
    TMathematicalModel model = Model(1, {"k[5]*X[1]"});
    TCompiledModelFunctions compiled(interpreter);
    std::vector<double> X(7, 1.0), k(6, 1.0), t(1), f(7);
    TEvaluationPlace place;
    compiled.Load(work, model, {}); // nothing built yet
    EXPECT_FALSE(compiled.HasSDE());
    compiled.Derivatives(X, k, t, f, place);
    EXPECT_EQ(interpreter.calls, 1);

    ASSERT_TRUE(Build(model));
    compiled.Load(work, model, {});
    ASSERT_TRUE(compiled.HasSDE());
    compiled.Derivatives(X, k, t, f, place);
    EXPECT_EQ(interpreter.calls, 1);
    k.resize(5); // k[5] would be read past the end
    compiled.Derivatives(X, k, t, f, place);
    EXPECT_EQ(interpreter.calls, 2);
}

// randu values must lie in [0, 1); both rates' 20 draws are collected, and only the same fixed
// seed may give the same sequence.
TEST_F(CompiledModelTest, FixedSeedRepeatsTheRandomNumbers) {
    TMathematicalModel model = Model(1, {"randu()", "randg()"});
    ASSERT_TRUE(Build(model));
    TCompiledModelFunctions compiled(interpreter);
    compiled.Load(work, model, {});
    std::vector<double> X(7, 1.0), k(1), t(2), f(7);
    auto draws = [&](bool fixed, int seed) {
        compiled.BeginRun(fixed, seed);
        std::vector<double> values;
        for (int i = 0; i < 20; ++i) {
            TEvaluationPlace place;
            compiled.Derivatives(X, k, t, f, place);
            EXPECT_GE(t[0], 0.0);
            EXPECT_LT(t[0], 1.0);
            values.insert(values.end(), t.begin(), t.end());
        }
        return values;
    };
    auto first = draws(true, 7);
    EXPECT_EQ(draws(true, 7), first);
    EXPECT_NE(draws(true, 8), first);
    EXPECT_NE(draws(false, 7), first);
    EXPECT_EQ(interpreter.calls, 0);
}

// Two instances share one work folder: rebuilding replaces the files, yet the older instance keeps
// computing with the library it loaded until it is unloaded and loads again.
TEST_F(CompiledModelTest, RebuiltLibraryIsLoadedAnew) {
    TMathematicalModel model = Model(1, {"1.0"});
    ASSERT_TRUE(Build(model));
    TCompiledModelFunctions old(interpreter), fresh(interpreter);
    old.Load(work, model, {});
    std::vector<double> X(7, 1.0), k(1), t(1), f(7);
    TEvaluationPlace place;
    old.Derivatives(X, k, t, f, place);
    EXPECT_EQ(t[0], 1.0);

    // The old library stays loaded while the new one is built and loaded.
    model.RateTermsC[0] = "2.0";
    ASSERT_TRUE(Build(model));
    fresh.Load(work, model, {});
    fresh.Derivatives(X, k, t, f, place);
    EXPECT_EQ(t[0], 2.0);
    old.Derivatives(X, k, t, f, place);
    EXPECT_EQ(t[0], 1.0);

    old.Unload();
    model.RateTermsC[0] = "3.0";
    ASSERT_TRUE(Build(model));
    old.Load(work, model, {});
    old.Derivatives(X, k, t, f, place);
    EXPECT_EQ(t[0], 3.0);
    EXPECT_EQ(interpreter.calls, 0);
}

// Rules without events build ARE and SDE only; an old EVE.c left in the folder is neither used nor
// rewritten, and no EVE.so appears.
TEST_F(CompiledModelTest, RulesWithoutEventsBuildSdeAndAreOnly) {
    TChangeConditions conditions;
    conditions.AlgebraicRules = {{1, 0, "", "X[0]*2", {}}};
    WriteFileAtomically(work / "EVE.c", "stale");
    EXPECT_TRUE(Build(Model(1, {"X[1]"}), conditions)) << report.Reason;
    EXPECT_EQ(WorkFiles(), (std::set<std::string>{"ARE.c", "ARE.so", "EVE.c", "SDE.c", "SDE.so"}));
    EXPECT_EQ(ReadWholeFile(work / "EVE.c"), "stale");
}

// A library in the folder that was built for another model is not used.
TEST_F(CompiledModelTest, LibraryOfAnotherModelIsNotLoaded) {
    // The folder still holds the library built for rate X[1] when the rate becomes 2*X[1], so Load
    // must refuse it until the model is built again.
    TMathematicalModel model = Model(1, {"X[1]"});
    ASSERT_TRUE(Build(model)) << report.Reason;
    model.RateTermsC[0] = "2*X[1]";
    TCompiledModelFunctions compiled(interpreter);
    compiled.Load(work, model, {});
    EXPECT_FALSE(compiled.HasSDE());
    ASSERT_TRUE(Build(model)) << report.Reason;
    compiled.Load(work, model, {});
    EXPECT_TRUE(compiled.HasSDE());
}

// A compiler that is missing, fails, makes no library or takes too long leaves the
// settings alone and reports why; what that means is the front end's decision.
struct FailureCase {
    const char* what;
    // An empty path keeps the cc the options found.
    fs::path compiler; // empty: cc
    const char* rate;
    // A piece of text that report.Reason must contain.
    const char* reason;
};

class CompileFailureTest : public CompiledModelTest,
                           public testing::WithParamInterface<FailureCase> {};

TEST_P(CompileFailureTest, ReportsTheReasonAndChangesNoSetting) {
    // Flushing once here makes the saved configuration include any compiler set by the case, so
    // the second flush after the failed build can be compared with it byte for byte.
    if (!GetParam().compiler.empty()) options->BCCBinFile = GetParam().compiler.string();
    options->Flush();
    const std::string before = ReadWholeFile(folders.configuration / TOptions::FileName);
    TChangeConditions conditions;
    // One event means an EVE library would be built, which shows that EVE is not attempted once
    // SDE fails.
    conditions.Events.resize(1);
    conditions.Events[0].TriggerC = "1";
    conditions.Events[0].AssignmentC = "0";
    EXPECT_FALSE(Build(Model(2, {GetParam().rate}), conditions));
    EXPECT_TRUE(report.Attempted);
    EXPECT_NE(report.Reason.find(GetParam().reason), std::string::npos) << report.Reason;
    // SDE fails, so EVE is not even tried.
    EXPECT_FALSE(WorkFiles().count("EVE.c"));
    EXPECT_TRUE(options->UseCompiler);
    options->Flush();
    EXPECT_EQ(ReadWholeFile(folders.configuration / TOptions::FileName), before);
}

// false exits with failure, true exits with success but writes nothing, and ^ between double
// operands is not valid C, so cc itself rejects the source.
INSTANTIATE_TEST_SUITE_P(
    Table, CompileFailureTest,
    testing::Values(
        FailureCase{"MissingCompiler", "/nonexistent/bin/cc", "X[1]", "cannot be started"},
        FailureCase{"FailingCompiler", ProgramOnPath("false"), "X[1]", "failed on SDE.c"},
        FailureCase{"NoLibraryMade", ProgramOnPath("true"), "X[1]", "made no SDE.so"},
        FailureCase{"SourceRejectedByCompiler", {}, "X[1]^X[2]", "error"}),
    [](const auto& info) { return std::string(info.param.what); });

// The script sleeps 30 s against a 300 ms limit; requiring a return within 10 s shows that the
// compiler is stopped rather than waited for.
TEST_F(CompiledModelTest, CompilerPastItsTimeLimitIsStopped) {
    const fs::path compiler = root / "sleeping-cc";
    WriteFileAtomically(compiler, "#!/bin/sh\nsleep 30\n");
    ::chmod(compiler.c_str(), 0755);
    options->BCCBinFile = compiler.string();
    timeLimit = std::chrono::milliseconds(300);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Build(Model(1, {"X[1]"})));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(report.Reason.find("did not finish SDE.c within"), std::string::npos)
        << report.Reason;
}

TEST_F(CompiledModelTest, UnwritableSourceIsReported) {
    // A folder that is never created, so writing the source file fails before any compiler run.
    work = root / "missing";
    EXPECT_FALSE(Build(Model(1, {"X[1]"})));
    EXPECT_NE(report.Reason.find("Cannot write"), std::string::npos) << report.Reason;
    EXPECT_TRUE(options->UseCompiler);
}

// Each build empties the work folder, so the library there comes either from the cache or from a
// new compiler run, as the report's counts tell.
TEST_F(CompiledModelTest, CacheServesTheLibraryAndRebuildsADamagedOne) {
    TCompiledModelCache cache(root / "cache", 1 << 20);
    TMathematicalModel model = Model(1, {"k[1]*X[1]"});
    model.RightHandSides[1] = "- t[0]";
    auto build = [&] {
        fs::remove_all(work);
        fs::create_directories(work);
        report = BuildCompiledModel(model, {}, *options, work, timeLimit, {&cache, nullptr});
        EXPECT_TRUE(report.Built) << report.Reason;
    };
    auto entries = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(root / "cache"))
            if (entry.path().extension() == ".so") found.push_back(entry.path());
        return found;
    };
    // The library built from the cache computes the model.
    auto computes = [&] {
        TCompiledModelFunctions functions(interpreter);
        functions.Load(work, model, {});
        ASSERT_TRUE(functions.HasSDE());
        // With k[1] = 2 and X[1] = 3 the rate is 6, and the right-hand side "- t[0]" gives f[1] =
        // -6.
        std::vector<double> state{0, 3, 10, 0, 0, 0, 10}, params{0, 2}, rates(1), f(7);
        TEvaluationPlace place;
        functions.Derivatives(state, params, rates, f, place);
        EXPECT_EQ(f[1], -6.0);
    };

    build();
    EXPECT_EQ(report.CompilerRuns, 1);
    ASSERT_EQ(entries().size(), 1u);
    build();
    EXPECT_EQ(report.CompilerRuns, 0);
    EXPECT_EQ(report.CacheHits, 1);
    computes();

    // Damaged in the middle of its code, and cut short: built again, never loaded.
    const fs::path entry = entries()[0];
    // 64 bytes from a third of the way in are overwritten, and a second copy is cut to half; each
    // damaged entry must lead to one compiler run and then a cache hit again.
    std::string bytes = ReadWholeFile(entry);
    for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
        bytes[i] = '\xcc';
    for (const std::string& damaged : {bytes, bytes.substr(0, bytes.size() / 2)}) {
        WriteFileAtomically(entry, damaged);
        build();
        EXPECT_EQ(report.CompilerRuns, 1);
        EXPECT_EQ(report.CacheHits, 0);
        computes();
        build();
        EXPECT_EQ(report.CacheHits, 1);
        computes();
    }
    // Every rebuilt library replaced the damaged entry, so the cache still holds a single one.
    EXPECT_EQ(entries().size(), 1u);
}

// The key depends on the source, on the compiler arguments and on the compiler program; the same
// inputs give the same key again.
TEST_F(CompiledModelTest, OtherCompilerArgumentsOrSourceMakeAnotherEntry) {
    TCompiledModelCache cache(root / "cache", 1 << 20);
    std::vector<std::string> arguments = options->CompileArguments("SDE.c", "SDE.so");
    const std::string key = cache.Key("source", arguments);
    EXPECT_EQ(cache.Key("source", arguments), key);
    EXPECT_NE(cache.Key("source2", arguments), key);
    // An extra flag just after the compiler path changes the arguments only.
    arguments.insert(arguments.begin() + 1, "-ffast-math");
    EXPECT_NE(cache.Key("source", arguments), key);
    // Another compiler (same flags) is another entry too.
    const fs::path other = root / "other-cc";
    // A second compiler script; with the same flags its path alone sets the key apart.
    WriteFileAtomically(other, "#!/bin/sh\necho other compiler 1.0\n");
    ::chmod(other.c_str(), 0755);
    arguments = options->CompileArguments("SDE.c", "SDE.so");
    arguments[0] = other.string();
    EXPECT_NE(cache.Key("source", arguments), key);
}

} // namespace
} // namespace kr
