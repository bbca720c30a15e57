// Results do not depend on units: a model and its copies with concentrations and
// compartment sizes rescaled by 1e-12 and 1e12 (rate constants following) give the same
// time courses, rescaled; and very stiff models run.
#include "SBMLTestSupport.h"

#include "analyses/TimeCourse.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kr {
namespace {

using namespace kr::test;

// A + B -> P (mass action), P -> Q (Michaelis-Menten), Q -> A (first order) in a
// compartment of size `volume`; concentrations in units `s` (k1 ~ 1/s, Vm and Km ~ s).
std::string CycleModel(double s, double volume) {
    auto number = [](double v) { return FormatGeneral(v); };
    auto species = [&](const char* id, double concentration) {
        return "<species id=\"" + std::string(id) + "\" compartment=\"C\" initialConcentration=\"" +
               number(concentration * s) + "\"/>";
    };
    auto parameter = [&](const char* id, double value) {
        return "<parameter id=\"" + std::string(id) + "\" value=\"" + number(value) + "\"/>";
    };
    return SBMLDocument(
        "<listOfCompartments><compartment id=\"C\" size=\"" + number(volume) +
        "\"/></listOfCompartments><listOfSpecies>" + species("A", 1.0) + species("B", 0.5) +
        species("P", 0.0) + species("Q", 0.0) + "</listOfSpecies><listOfParameters>" +
        parameter("k1", 2.0 / s) + parameter("Vm", 0.3 * s) + parameter("Km", 0.2 * s) +
        parameter("k3", 0.1) + "</listOfParameters><listOfReactions>" +
        Reaction("R1", "A B", "P", Apply("times", Ci("k1") + Ci("A") + Ci("B") + Ci("C"))) +
        Reaction("R2", "P", "Q",
                 Apply("times", Apply("divide", Apply("times", Ci("Vm") + Ci("P")) +
                                                    Apply("plus", Ci("Km") + Ci("P"))) +
                                    Ci("C"))) +
        Reaction("R3", "Q", "A", Apply("times", Ci("k3") + Ci("Q") + Ci("C"))) +
        "</listOfReactions>");
}

struct TRun {
    RecordingInteraction ui;
    TConfigurationDataset dataset{ui};

    // At convergence 1e-10, or at the default settings when `defaults` is set.
    void Calculate(const std::string& document, double end, int points, bool defaults = false) {
        TSBMLInformation information;
        TRandomGenerator random(3);
        TSBMLImportResult result =
            ImportSBMLText(document, "model.xml", SBMLParameterMode::AllParameters, dataset.Scheme,
                           information, random);
        ASSERT_TRUE(result.Ok) << information.LastError();
        if (!defaults) dataset.Numerical.Convergence = 1e-10;
        TTimeCourseOutcome outcome = RunTimeCourse(dataset, {end, points});
        ASSERT_TRUE(outcome.Ran);
        ASSERT_EQ(outcome.Status, CalcStatusKind::Completed) << outcome.Text;
    }
    std::vector<double> Column(const std::string& name) const {
        std::vector<double> values;
        for (int row = 0; row < dataset.CalcData.RowCount; ++row)
            values.push_back(ValueOf(dataset.CalcData, name, row));
        return values;
    }
};

TEST(SBMLScaleTest, RescaledCopiesGiveRescaledTimeCourses) {
    const double end = 20.0;
    const int points = 20;
    TRun reference;
    reference.Calculate(CycleModel(1.0, 1.0), end, points);
    struct Scale {
        double concentration, volume;
    };
    const Scale scales[] = {{1e-12, 1.0}, {1e12, 1.0}, {1.0, 1e-12}, {1.0, 1e12}, {1e-12, 1e-16}};
    for (const Scale& scale : scales) {
        SCOPED_TRACE("concentrations x " + FormatGeneral(scale.concentration) + ", volume x " +
                     FormatGeneral(scale.volume));
        TRun copy;
        copy.Calculate(CycleModel(scale.concentration, scale.volume), end, points);
        for (const char* name : {"A", "B", "P", "Q"}) {
            std::vector<double> expected = reference.Column(name), actual = copy.Column(name);
            double largest = 0.0;
            for (double v : expected)
                largest = std::max(largest, std::fabs(v));
            for (size_t row = 0; row < expected.size(); ++row)
                EXPECT_NEAR(actual[row] / scale.concentration, expected[row], 1e-9 * largest)
                    << name << " row " << row;
        }
    }
}

// A very stiff model runs at the default settings: A -> B at 1e22 per second empties A
// at once, B -> D at 1 per second then gives B = exp(-t), D = 1 - exp(-t).
TEST(SBMLScaleTest, VeryStiffModelRunsAtDefaultSettings) {
    TRun run;
    run.Calculate(
        SBMLDocument(
            OneCompartment() +
            "<listOfSpecies><species id=\"A\" compartment=\"C\" initialConcentration=\"1\"/>"
            "<species id=\"B\" compartment=\"C\" initialConcentration=\"0\"/>"
            "<species id=\"D\" compartment=\"C\" initialConcentration=\"0\"/>"
            "</listOfSpecies><listOfParameters><parameter id=\"kf\" value=\"1e22\"/>"
            "<parameter id=\"ks\" value=\"1\"/></listOfParameters><listOfReactions>" +
            Reaction("R1", "A", "B", Apply("times", Ci("kf") + Ci("A"))) +
            Reaction("R2", "B", "D", Apply("times", Ci("ks") + Ci("B"))) + "</listOfReactions>"),
        10.0, 10, true);
    std::vector<double> a = run.Column("A"), b = run.Column("B"), d = run.Column("D");
    for (size_t row = 1; row < b.size(); ++row) {
        double t = static_cast<double>(row);
        EXPECT_NEAR(a[row], 0.0, 1e-9) << row;
        EXPECT_NEAR(b[row], std::exp(-t), 1e-5) << row;
        EXPECT_NEAR(d[row], 1.0 - std::exp(-t), 1e-5) << row;
    }
}

} // namespace
} // namespace kr
