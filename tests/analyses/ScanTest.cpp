/*
 * Tests the parameter-scan path. ComputeScanValues turns a range into the values to try, and
 * AcceptScanConditions checks a user request and fills TScanConditions. ScanCalculation runs one
 * time course per value, and ScanRunLabel names each run. The fixture builds the chain with R1 = 1
 * and R2 = 0.5, derives the model and fills the scan targets, so its tests call Accept, then
 * ComputeScanValues, then ScanCalculation, in that order. Further tests cover a run that fails
 * partway through and a scan of a compartment's size.
 */
#include "AnalysisTestSupport.h"

#include "analyses/ScanCalculation.h"
#include "analyses/TimeCourse.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

struct ScanValuesCase {
    ScanRange Range;
    double Min, Max;
    int Points;
    double Base;
    std::vector<double> Expected;
};

TEST(ScanValues, Table) {
    // Sensitivity reads Min and Max as percentages of the base. For base 2.0, -10 to 10 over 11
    // points steps by 2% of 2.0, which is 0.04, from 1.8 to 2.2, and a base of 0 gives eleven
    // zeros. Value uses Min and Max directly and ignores the base.
    const std::vector<ScanValuesCase> cases = {
        {ScanRange::Sensitivity,
         -10,
         10,
         11,
         2.0,
         {1.8, 1.84, 1.88, 1.92, 1.96, 2.0, 2.04, 2.08, 2.12, 2.16, 2.2}},
        {ScanRange::Sensitivity, -10, 10, 11, 0.0, std::vector<double>(11, 0.0)},
        {ScanRange::Value, 0.0, 1.0, 2, 5.0, {0.0, 1.0}},
        // A computed point below 1e-300 in magnitude is exactly 0; 1e-17 stays.
        {ScanRange::Value, -1.0, 1.0 + 1e-310, 3, 0.0, {-1.0, 0.0, 1.0}},
        {ScanRange::Value, -1e-17, 3e-17, 3, 0.0, {-1e-17, 1e-17, 3e-17}},
    };
    for (const auto& c : cases) {
        TScanConditions conditions;
        conditions.RangeType = c.Range;
        conditions.RangeMin = c.Min;
        conditions.RangeMax = c.Max;
        conditions.ScanPointCount = c.Points;
        // Fills conditions.ScanValues from the range fields and the base value passed here.
        ComputeScanValues(conditions, c.Base);
        ASSERT_EQ(conditions.ScanValues.size(), c.Expected.size());
        // The index k is streamed into a failure message so the wrong point can be found.
        for (size_t k = 0; k < c.Expected.size(); ++k)
            EXPECT_NEAR(conditions.ScanValues[k], c.Expected[k], 1e-12) << k;
    }
}

class ScanFixture : public testing::Test {
protected:
    RecordingInteraction ui;
    TConfigurationDataset dataset{ui};
    TScanConditions conditions;

    void SetUp() override {
        test::BuildChain(dataset, "1", "0.5");
        ASSERT_TRUE(test::Derive(dataset));
        // Targets come from the derived model; a fatal ASSERT in SetUp means the test body is not
        // run.
        FillScanTargets(dataset.Model, conditions);
        // End 2.0 with 20 plot points, matching the {2.0, 20} time course that a scan run is later
        // compared with.
        dataset.CalcData.SetEndTime(2.0);
        dataset.CalcData.SetPlotPoints(20);
    }
    // Packs the texts into a TScanRequest and returns the verdict; on acceptance the fixture's
    // conditions are updated, and later steps read them.
    TScanCheck Accept(ScanTarget kind, const std::string& target, ScanRange range,
                      const std::string& min, const std::string& max,
                      const std::string& specify = "") {
        TScanRequest request;
        request.Kind = kind;
        request.Target = target;
        request.RangeType = range;
        request.MinText = min;
        request.MaxText = max;
        request.SpecifyText = specify;
        return AcceptScanConditions(request, dataset.Model, conditions);
    }
};

TEST_F(ScanFixture, AcceptanceMessagesInOrder) {
    struct Case {
        ScanTarget Kind;
        std::string Target;
        ScanRange Range;
        std::string Min, Max, Specify, Message;
    };
    // Messages carry a leading CR LF and a trailing tab, so the exact comparison checks the full
    // text.
    const std::string incorrect = "\r\nIncorrect value.\t";
    // Cases in checking order: an empty target, a list with one value, a non-number in the list, a
    // negative initial value, a sensitivity below -100%, and a max not above its min. Then come a
    // negative kinetic-parameter range and finally an accepted one with an empty message.
    const std::vector<Case> cases = {
        {ScanTarget::InitialValue, "", ScanRange::Value, "0", "1", "",
         "\r\nSelect a scan target !\t"},
        {ScanTarget::InitialValue, "A", ScanRange::Specify, "", "", "1", incorrect},
        {ScanTarget::InitialValue, "A", ScanRange::Specify, "", "", "1, x", incorrect},
        {ScanTarget::InitialValue, "A", ScanRange::Value, "-1", "1", "", incorrect},
        {ScanTarget::InitialValue, "A", ScanRange::Sensitivity, "-101", "10", "",
         "\r\nThe minimum range must be set to equal to or larger than -100% !\t"},
        {ScanTarget::InitialValue, "A", ScanRange::Value, "2", "1", "",
         "\r\nThe maximum range must be set to larger than the minimum one !\t"},
        {ScanTarget::KineticParameter, "R1", ScanRange::Value, "-1", "1", "", incorrect},
        {ScanTarget::KineticParameter, "R1", ScanRange::Value, "0", "1", "", ""},
    };
    // Target, Min and Specify are streamed into a failure message to tell the cases apart.
    for (const auto& c : cases)
        EXPECT_EQ(Accept(c.Kind, c.Target, c.Range, c.Min, c.Max, c.Specify).Message, c.Message)
            << c.Target << " " << c.Min << " " << c.Specify;
}

TEST_F(ScanFixture, SpecifiedValuesAreSortedWithoutDuplicates) {
    // Commas, spaces or both separate the values: "3, 1 2,2" yields the sorted, unique texts 1, 2
    // and 3, three points, and min 1 and max 3.
    ASSERT_TRUE(Accept(ScanTarget::KineticParameter, "R2", ScanRange::Specify, "", "", "3, 1 2,2")
                    .Accepted());
    EXPECT_EQ(conditions.SpecifiedValues, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(conditions.ScanPointCount, 3);
    EXPECT_EQ(conditions.RangeMin, 1.0);
    EXPECT_EQ(conditions.RangeMax, 3.0);
    // TargetIndex must equal the index that the model lists for R2.
    for (const TScannableParameter& p : dataset.Model.ScannableParameters)
        if (p.Name == "R2") {
            EXPECT_EQ(conditions.TargetIndex, p.Index);
        }
}

TEST_F(ScanFixture, EachRunEqualsATimeCourseAndWorkerCountDoesNotMatter) {
    ASSERT_TRUE(Accept(ScanTarget::KineticParameter, "R1", ScanRange::Specify, "", "", "0.5 1 2 4")
                    .Accepted());
    // Specified values need no base, so 0 is passed.
    ComputeScanValues(conditions, 0);
    std::vector<std::vector<double>> results;
    // The same scan with one and then two workers; every run, state column and row is collected so
    // the two can be compared exactly.
    for (int jobs : {1, 2}) {
        auto workers = test::Workers(dataset, jobs);
        TScanOutcome outcome = ScanCalculation(dataset, conditions, workers);
        EXPECT_EQ(outcome.FailedRun, -1);
        std::vector<double> all;
        const TCalculationData& d = dataset.CalcData;
        for (int r = 0; r < d.RunCount; ++r)
            for (int c = 0; c < d.StateCount(); ++c)
                for (int row = 0; row < d.RowCount; ++row)
                    all.push_back(d.GetCalcValue(r, c, row));
        results.push_back(all);
    }
    // Exact equality: the number of workers must not change any value.
    EXPECT_EQ(results[0], results[1]);

    // Run 1 (R1 = 1, the document's value) is the plain time course.
    const TCalculationData scan = dataset.CalcData;
    RecordingInteraction other;
    TConfigurationDataset single(other);
    test::BuildChain(single, "1", "0.5");
    RunTimeCourse(single, {2.0, 20});
    // Run 1 uses the second specified value, 1, which equals the document's R1, so every column
    // and row must match the plain time course exactly.
    for (int c = 0; c < scan.ColumnCount; ++c)
        for (int row = 0; row < scan.RowCount; ++row)
            EXPECT_EQ(scan.GetCalcValue(1, c, row), single.CalcData.GetCalcValue(0, c, row));
}

TEST(ScanCalculationFailure, AFailedRunStopsTheScan) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    test::SchemeBuilder build(dataset.Scheme);
    TReactant& a = build.Reactant("A", "1");
    // The rate SA/(k-2) divides by zero at k = 2, the third of the five specified values.
    build.Equation("Inverse", "E1", EquationKind::ReactionStep, "SA/(k-2)", {{"k", "1", false}},
                   {&a}, {}, {});
    build.Encode();
    dataset.Numerical.UseRandSeed = true;
    ASSERT_TRUE(test::Derive(dataset));
    dataset.CalcData.SetEndTime(1.0);
    dataset.CalcData.SetPlotPoints(10);
    TScanConditions conditions;
    FillScanTargets(dataset.Model, conditions);
    TScanRequest request;
    request.Kind = ScanTarget::KineticParameter;
    request.Target = "E1:k";
    request.RangeType = ScanRange::Specify;
    request.SpecifyText = "1 1.5 2 3 4";
    ASSERT_TRUE(AcceptScanConditions(request, dataset.Model, conditions).Accepted());
    ComputeScanValues(conditions, 0);
    auto workers = test::Workers(dataset, 2);
    TScanOutcome outcome = ScanCalculation(dataset, conditions, workers);
    // Run 2 fails. RunStatus is expected to read 0 for the two runs before it, 1 for the failed
    // run and -1 for the runs after it.
    EXPECT_EQ(outcome.FailedRun, 2);
    EXPECT_EQ(outcome.Status, CalcStatusKind::CalculationError);
    EXPECT_EQ(outcome.RunStatus, (std::vector<int>{0, 0, 1, -1, -1}));
    const TCalculationData& d = dataset.CalcData;
    // Run 1 keeps a value in its last row (10), and run 2 has none from row 1 on. Runs 3 and 4
    // hold only A's initial 1.0 in row 0.
    EXPECT_NE(d.GetCalcValue(1, 1, 10), MissingValue);
    EXPECT_EQ(d.GetCalcValue(2, 1, 1), MissingValue);
    for (int r : {3, 4}) {
        EXPECT_EQ(d.GetCalcValue(r, 1, 0), 1.0);
        for (int row = 1; row < d.RowCount; ++row)
            EXPECT_EQ(d.GetCalcValue(r, 1, row), MissingValue);
    }
}

TEST(ScanCalculationCompartment, ScanningTheSizeKeepsAmounts) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    test::SchemeBuilder build(dataset.Scheme);
    build.Reactant("V", "1", "Compartment");
    TReactant& a = build.Reactant("A", "4");
    a.Compartment = "V";
    build.Equation("Decay", "D1", EquationKind::ReactionStep, "k*SA", {{"k", "1", false}}, {&a}, {},
                   {});
    build.Encode();
    ASSERT_TRUE(test::Derive(dataset)) << (ui.errors.empty() ? "" : ui.errors.front());
    dataset.CalcData.SetEndTime(0.1);
    dataset.CalcData.SetPlotPoints(2);
    TScanConditions conditions;
    FillScanTargets(dataset.Model, conditions);
    TScanRequest request;
    request.Kind = ScanTarget::InitialValue;
    request.Target = "V";
    request.RangeType = ScanRange::Value;
    request.MinText = "1";
    request.MaxText = "2";
    // A Value range of 1 to 2 with PointCount 2 gives the scan values 1 and 2.
    request.PointCount = 2;
    ASSERT_TRUE(AcceptScanConditions(request, dataset.Model, conditions).Accepted());
    ComputeScanValues(conditions, 0);
    auto workers = test::Workers(dataset, 1);
    ScanCalculation(dataset, conditions, workers);
    const auto& names = dataset.CalcData.ColumnNames;
    int column = static_cast<int>(std::find(names.begin(), names.end(), "A") - names.begin());
    // A's amount of 4 is kept while V changes, so its recorded concentration halves: 4/1 = 4 at V
    // = 1 and 4/2 = 2 at V = 2.
    EXPECT_EQ(dataset.CalcData.GetCalcValue(0, column, 0), 4.0);
    EXPECT_EQ(dataset.CalcData.GetCalcValue(1, column, 0), 2.0);
}

TEST(ScanRunLabel, NamesTargetAndValue) {
    TScanConditions conditions;
    conditions.TargetName = "R1";
    conditions.ScanValues = {0.5, 2};
    // The label is the target name, " = ", then the value in its shortest text, so 2 prints
    // without a decimal part.
    EXPECT_EQ(ScanRunLabel(conditions, 0), "R1 = 0.5");
    EXPECT_EQ(ScanRunLabel(conditions, 1), "R1 = 2");
}

} // namespace
} // namespace kr
