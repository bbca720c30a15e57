/*
 * Tests the estimator's separate pieces against hand-worked values, most as tables looped with the
 * inputs streamed on failure. Simulated and Measured build the smallest one-run, two-column time
 * course and one-sheet conditions for the deviation check. The last test replaces the simulation
 * with a known function so that a bounded modified Powell run can be judged exactly.
 */
#include "AnalysisTestSupport.h"

#include "analyses/Estimation.h"
#include "analyses/Fitness.h"
#include "analyses/GeneticAlgorithm.h"
#include "analyses/ModifiedPowell.h"
#include "results/CalculationData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace kr {
namespace {

// A simulated time course: times 0, 1, 2, 3 and one variable y = 1, 2, 3, 4... as given.
TCalculationData Simulated(std::vector<double> times, std::vector<double> values) {
    TCalculationData d;
    d.RunCount = 1;
    d.ColumnCount = 2;
    // One less than the number of times passed, which matches rows 0 to size - 1 written below.
    d.SetPlotPoints(static_cast<int>(times.size()) - 1);
    d.AllocateCalcData();
    for (size_t r = 0; r < times.size(); ++r) {
        // Arguments are run, column, value and row: time goes in column 0 and the variable in
        // column 1 of run 0.
        d.SetCalcValue(0, 0, times[r], static_cast<int>(r));
        d.SetCalcValue(0, 1, values[r], static_cast<int>(r));
    }
    return d;
}

TOptConditions Measured(std::vector<double> times, std::vector<double> values) {
    TOptConditions c;
    // ExpValues is indexed by sheet and then by column: one sheet holding a time row and a value
    // row.
    c.ExpValues = {{times, values}};
    c.ExpRowCounts = {static_cast<int>(times.size())};
    c.ExpEndTimes = {times.back()};
    return c;
}

TEST(Fitness, HandComputedDeviations) {
    const TCalculationData sim = Simulated({0, 1, 2, 3}, {1, 2, 2.4, 4});
    struct Case {
        std::vector<double> Times, Values;
        double Expected;
    };
    const std::vector<Case> cases = {
        // Measured 2.0 where the simulation gives 2.2 (halfway from 2 to 2.4): 10 %.
        {{0, 1.5}, {1, 2.0}, 10.0},
        // A measured 0 and an empty cell leave the average unchanged.
        {{0, 1.5, 2.5, 2.6}, {1, 2.0, 0.0, MissingValue}, 10.0},
        // A time on a simulated row gives that row's value: 2.4 against 2.4.
        {{0, 2.0}, {1, 2.4}, 0.0},
        // Relative to the measurement itself: 2 against 4 is 50 %, 4 against 2 is 100 %.
        {{0, 1, 3}, {1, 4, 2}, 75.0},
        // A time after the last row follows the line through the last two rows.
        {{0, 3.5}, {1, 4.8}, 0.0},
    };
    for (const auto& c : cases) {
        TOptConditions conditions = Measured(c.Times, c.Values);
        double sum = 0;
        int count = 0;
        // Adds each point's relative deviation |simulated - measured| / measured and counts it.
        // Row 0 holds initial values and is not counted. In the first case only 2.2 against 2.0
        // counts, giving 0.2 / 2 = 0.1 over a count of 1.
        AccumulateDeviation(conditions, 0, sim, 0, sum, count);
        // Mean deviation as a percentage. The last time identifies a failing case.
        EXPECT_NEAR(sum / count * 100.0, c.Expected, 1e-9) << c.Times.back();
    }
}

TEST(ParabolicMinimum, Table) {
    struct Case {
        double lo, flo, mid, fmid, hi, fhi, expected;
    };
    // The vertex of the parabola through three points, e.g. (0,2), (1,1), (2,2) gives 1. When the
    // points are collinear or the middle one is highest, these cases expect the lower end, with lo
    // on a tie.
    for (const Case& c : std::vector<Case>{
             {0, 2, 1, 1, 2, 2, 1.0},
             {0, 1, 1, 2, 2, 3, 0.0}, // collinear: lo
             {0, 1, 1, 3, 2, 1, 0.0}, // middle highest, equal ends: lo
             {0, 3, 1, 4, 2, 1, 2.0}, // middle highest, lower hi: hi
             {0, 4, 1, 1, 3, 1, 2.0}, // through (0,4), (1,1), (3,1): vertex at 2
         })
        EXPECT_NEAR(ParabolicMinimum(c.lo, c.flo, c.mid, c.fmid, c.hi, c.fhi), c.expected, 1e-12)
            << c.lo << c.flo << c.mid << c.fmid << c.hi << c.fhi;
}

TEST(InitialSampling, ExponentsAndValuesStayInTheSpace) {
    struct Case {
        double L, U;
        int T, Umin;
    };
    for (const Case& c : std::vector<Case>{{0.001, 1000, 3, -3},
                                           {-1, 10, 1, -3},
                                           {0.5, 50, 2, 0},
                                           {0.001, 0.1, -1, -3},
                                           {-100, -0.01, -2, 2}}) {
        TSamplingExponents e = SamplingExponents(c.L, c.U);
        EXPECT_EQ(e.T, c.T) << c.L << " " << c.U;
        EXPECT_EQ(e.U, c.Umin) << c.L << " " << c.U;
        // A fixed seed makes the 2000 draws, and any failure, repeat exactly.
        TRandomGenerator random(12345);
        bool negative = false, positive = false;
        for (int i = 0; i < 2000; ++i) {
            // Every draw must lie strictly inside (L, U), never on a bound.
            double v = SampleInitialValue(c.L, c.U, random);
            ASSERT_GT(v, c.L);
            ASSERT_LT(v, c.U);
            negative = negative || v < 0;
            positive = positive || v > 0;
        }
        // Both signs appear only in a space that holds both.
        EXPECT_EQ(negative && positive, c.L < 0 && c.U > 0) << c.L << " " << c.U;
    }
    // 0.001 .. 1000 reaches every decade from 1e-3 to 1e3.
    TRandomGenerator random(1);
    // Slot d is floor(log10 v) + 4, so [0.001, 0.01) falls in slot 1 and [100, 1000) in slot 6.
    // The range check drops anything outside slots 0 to 7.
    std::vector<int> decades(8, 0);
    for (int i = 0; i < 20000; ++i) {
        double v = SampleInitialValue(0.001, 1000, random);
        int d = static_cast<int>(std::floor(std::log10(v))) + 4;
        if (d >= 0 && d < 8) ++decades[d];
    }
    for (int d = 1; d <= 6; ++d)
        EXPECT_GT(decades[d], 0) << d - 4;
}

TEST(ExpansionRate, NeverBelowOne) {
    // With n = 1 and no spread the factor is sqrt(0.8): 1 would become 0.89 and sqrt(0.8)
    // would become 0.8; both stay at 1.
    EXPECT_EQ(UpdateExpansionRate(1.0, 1, 0.0, 1.0), 1.0);
    EXPECT_EQ(UpdateExpansionRate(0.8 / std::sqrt(0.8), 1, 0.0, 1.0), 1.0);
    // Above 1 the factor is applied without clamping: 2 becomes about 1.79.
    EXPECT_NEAR(UpdateExpansionRate(2.0, 1, 0.0, 1.0), 2.0 * std::sqrt(0.8), 1e-15);
    // With n = 2 and a spread of 3 the factor becomes sqrt(1.2), so the rate grows.
    EXPECT_NEAR(UpdateExpansionRate(1.0, 2, 3.0, 1.0), std::sqrt(1.2), 1e-15);
}

TEST(TrialStatistics, MeanAndSampleDeviation) {
    std::vector<double> mean, deviation;
    // The deviation divides by n - 1, so 1, 2, 3 gives sqrt(2 / 2) = 1. The constant second value
    // gives 0.
    TrialStatistics({{1.0, 5.0}, {2.0, 5.0}, {3.0, 5.0}}, mean, deviation);
    EXPECT_EQ(mean, (std::vector<double>{2.0, 5.0}));
    EXPECT_EQ(deviation, (std::vector<double>{1.0, 0.0}));
    // A single trial gives deviation 0, where n - 1 would be zero.
    TrialStatistics({{4.0}}, mean, deviation);
    EXPECT_EQ(mean, std::vector<double>{4.0});
    EXPECT_EQ(deviation, std::vector<double>{0.0});
}

TEST(Ranking, ExchangeSortAndLastBestOnTies) {
    std::vector<double> f = {3, 1, 2, 1, 5};
    // Lowest fitness wins, and on the tie between indices 1 and 3 the later one is returned.
    EXPECT_EQ(IndexOfBest(f, 5), 3);
    std::vector<int> rank = RankByFitness(f, 5);
    ASSERT_EQ(rank.size(), 5u);
    // The two 1s may come in either order. After them come 2, 3 and 5 at indices 2, 0 and 4.
    EXPECT_EQ(f[rank[0]], 1);
    EXPECT_EQ(f[rank[1]], 1);
    EXPECT_EQ(rank[2], 2);
    EXPECT_EQ(rank[3], 0);
    EXPECT_EQ(rank[4], 4);
}

TEST(EstimationConditions, SearchSpaceAndGuessMessages) {
    std::vector<TUnknownKineticVariable> unknowns(2);
    unknowns[0].Name = "R1";
    unknowns[1].Name = "GA";
    struct Case {
        std::vector<TBoundsTexts> Rows;
        std::string Message;
    };
    // Each row is a (minimum, maximum) text for one unknown, and the first failure's message is
    // returned. A non-number, a negative minimum, a zero or a minimum above its maximum is
    // refused.
    for (const Case& c : std::vector<Case>{
             {{{"x", "1"}, {"1", "2"}}, "\r\nMinimum range of R1 is an invalid value !!\t"},
             {{{"-1", "1"}, {"1", "2"}}, "\r\nMinimum range of R1 is an invalid value !!\t"},
             {{{"0", "1"}, {"1", "2"}}, "\r\nMinimum range can not set 0 !!\t"},
             {{{"1", ""}, {"1", "2"}}, "\r\nMaximum range of R1 is an invalid value !!\t"},
             {{{"1", "0"}, {"1", "2"}}, "\r\nMaximum range can not set 0 !!\t"},
             {{{"1", "2"}, {"3", "2"}},
              "\r\nGA of maximum range must be larger than minimum one !!\t"},
             {{{"0.1", "10"}, {"1", "2"}}, ""},
         })
        EXPECT_EQ(AcceptSearchSpace(c.Rows, unknowns).Message, c.Message);
    // The accepting case runs last, and accepted bounds are written into the unknowns.
    EXPECT_EQ(unknowns[0].Minimum, 0.1);
    EXPECT_EQ(unknowns[1].Maximum, 2.0);
    EXPECT_EQ(AcceptInitialGuesses({"1", "abc"}, unknowns).Message,
              "\r\nInitial Guess of GA is an incorrect value !!\t");
    EXPECT_EQ(AcceptInitialGuesses({"0", "1"}, unknowns).Message,
              "\r\nInitial Guess can not set 0 !!\t");
    // Once the unknown allows negative values, a negative guess passes and is stored as its value.
    unknowns[0].AllowMinusQuantity = true;
    EXPECT_TRUE(AcceptInitialGuesses({"-1", "1"}, unknowns).Accepted());
    EXPECT_EQ(unknowns[0].Value, -1.0);
}

TEST(EstimationTexts, OutcomeAndFitnessForms) {
    TOptConditions c;
    c.EstimationOutcome = 1;
    EXPECT_EQ(EstimationOutcomeText(c), "Estimation has completed.");
    c.EstimationOutcome = 3;
    EXPECT_EQ(EstimationOutcomeText(c), "Estimation has been aborted !!");
    // For the genetic algorithm, outcome 0 reports successful trials against all trials.
    c.EstimationMethod = EstimationMethodKind::GeneticAlgorithm;
    c.EstimationOutcome = 0;
    c.TrialCount = 3;
    c.SuccessCount = 2;
    EXPECT_EQ(EstimationOutcomeText(c), "Estimation has completed (2 / 3).");
    EXPECT_EQ(FitnessText(12.5), "12.5");
    // With 4 as the second argument the exponent is written with four digits and the mantissa is
    // rounded to 1.2345679.
    EXPECT_EQ(FitnessText(1.23456789e-7, 4), "1.2345679E-0007");
    EXPECT_EQ(FitnessText(1e300), "1E300");
}

// Under rules of its own the method evaluates no point outside the box, ends on the face
// where the minimum lies beyond it, and stops on convergence long before its iteration cap;
// fewer halvings of a bracketed minimum reach the same point with fewer evaluations.
TEST(ModifiedPowell, RulesKeepTheSearchInTheBoxAndStopOnConvergence) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    test::BuildChain(dataset, "1", "1");
    ASSERT_TRUE(test::Derive(dataset));
    auto workers = test::Workers(dataset, 1);
    std::map<int, int> evaluations; // per number of halvings
    for (int halvings : {10, 5}) {
        SCOPED_TRACE(halvings);
        TOptConditions c;
        c.Unknowns.resize(2);
        c.Unknowns[0].Value = 0.1;
        c.Unknowns[1].Value = 0.9;
        // Allowance far below the objective, which is a sum of squares, so reaching it cannot end
        // the run early.
        c.Allowance = -1e299;
        int outside = 0;
        TFitnessEvaluator fitness(dataset, c, workers);
        // The minimum (2, 0.7) lies beyond the face z0 = 1; inside, it is at (1, 0.5).
        fitness.Objective = [&](TModelRun&, const std::vector<double>& z, TOptLog& log) {
            ++log.Evaluations;
            if (z[0] < 0 || z[0] > 1 || z[1] < 0 || z[1] > 1) ++outside;
            // Inside the box the first term is least on the face z0 = 1, where it is 1. There v =
            // 0 gives z1 = 0.3 + 0.2 = 0.5, so the fitness is 1.
            const double v = z[1] - 0.3 - 0.2 * z[0];
            return (z[0] - 2) * (z[0] - 2) + 4 * v * v;
        };
        struct Iterations : TEstimationReport {
            int Count = 0;
            // Counts Generation calls, to show the run stops long before its 1000 iterations.
            void Generation(int, const std::vector<double>&, double) override { ++Count; }
        } report;
        TRandomGenerator random(1);
        TEstimationContext context{c, fitness, random, report};
        TPowellRules rules;
        rules.Lower = {0, 0};
        rules.Upper = {1, 1};
        rules.Iterations = 1000;
        rules.Tolerance = 1e-10;
        rules.BracketedSteps = halvings;
        TModifiedPowell powell(context, false, &rules);
        std::vector<double> best;
        double bestFitness = 0;
        powell.Run(best, bestFitness);
        EXPECT_EQ(outside, 0);
        // Exactly 1.0: the search ends on the face itself.
        EXPECT_EQ(best[0], 1.0);
        EXPECT_NEAR(best[1], 0.5, 1e-4);
        // The run also stores its best point into the conditions.
        EXPECT_EQ(c.EstimatedValues, best);
        EXPECT_NEAR(bestFitness, 1.0, 1e-7);
        EXPECT_LT(report.Count, 50);
        EXPECT_LT(c.Log.Evaluations, 2000);
        evaluations[halvings] = c.Log.Evaluations;
    }
    // Both settings pass the same checks, but 5 halvings must cost fewer evaluations than 10.
    EXPECT_LT(evaluations[5], evaluations[10]);
}

} // namespace
} // namespace kr
