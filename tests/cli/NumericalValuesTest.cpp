// Numerical values no run can use: whether they come from the document, the command line or
// the settings file, every command that calculates refuses them with the one message.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kr {
namespace {

using test::CliHome;
using test::Example;
using test::RunCli;
using test::Slurp;

struct Refused {
    const char* attribute; // in the document's NumericalCalculation element
    const char* documentValue;
    const char* option; // the same value on the command line ("" when there is none)
    const char* optionValue;
    const char* message;
};

TEST(NumericalValuesTest, EverySourceAndCommandRefusesWithOneMessage) {
    CliHome home;
    const std::string good = Slurp(Example("EnzymeReaction.krm"));
    const std::string data = (home / "data.csv").string();
    std::ofstream(data) << "Time,E,S,ES,P\n0,1,10,0,0\n1,0.9,9,0.1,0.5\n";
    const Refused cases[] = {
        {"Convergence", "2", "--convergence", "2",
         "Convergence is 2; it must be a number from 1E-15 to 1."},
        {"Convergence", "0", "--convergence", "0",
         "Convergence is 0; it must be a number from 1E-15 to 1."},
        {"MaxStepSize", "-1", "--max-step", "-1",
         "MaxStepSize is -1; it must be a number of at least 1E-12."},
        {"MaxStepSize", "1e-13", "--max-step", "1e-13",
         "MaxStepSize is 1E-13; it must be a number of at least 1E-12."},
        {"RandSeed", "-5", "", "", "RandSeed is -5; it must be a number from 0 to 2147483647."},
        {"Method", "Simpson", "", "",
         "Method is \"Simpson\"; it must be Gear, Runge-Kutta or Euler."},
    };
    for (const Refused& c : cases) {
        const std::string document = (home / "bad.krm").string();
        std::string text = good;
        const std::string attribute = std::string(" ") + c.attribute + "=\"";
        const size_t at = text.find(attribute);
        ASSERT_NE(at, std::string::npos) << c.attribute;
        const size_t end = text.find('"', at + attribute.size());
        text.replace(at + attribute.size(), end - at - attribute.size(), c.documentValue);
        std::ofstream(document, std::ios::binary) << text;
        const std::string example = Example("EnzymeReaction.krm");
        for (const char* command : {"run", "scan", "estimate"}) {
            auto arguments = [&](const std::string& input) {
                std::vector<std::string> args = {command, input, "--quiet", "--interpret"};
                if (std::string(command) == "scan")
                    args.insert(args.end(), {"--target", "Binding.k", "--scan-points", "2"});
                if (std::string(command) == "estimate")
                    args.insert(args.end(), {"--data", data, "--bounds", "Binding.k=0.1:10"});
                return args;
            };
            std::vector<std::vector<std::string>> sources = {arguments(document)};
            if (*c.option) {
                sources.push_back(arguments(example));
                sources.back().insert(sources.back().end(), {c.option, c.optionValue});
            }
            for (const auto& args : sources) {
                test::RunResult r = RunCli(args, &home);
                EXPECT_EQ(r.exitCode, 2) << command << " " << args[1] << "\n" << r.err;
                EXPECT_NE(r.err.find(c.message), std::string::npos)
                    << command << " " << args[1] << "\n"
                    << r.err;
                EXPECT_EQ(r.out, "") << command;
            }
        }
    }
}

// The settings file is held to the same limits: an unusable value is named with the same
// message and the defaults are used, instead of a value clamped unseen.
TEST(NumericalValuesTest, SettingsFileValueOutsideTheLimitsIsNamed) {
    CliHome home;
    const auto settings = home / "config" / "kinorax" / "KINORAX2.ini";
    std::ofstream(settings, std::ios::app) << "[Gear]\nMethod=Euler\nConvergence=2\n";
    test::RunResult r = RunCli(
        {"run", Example("EnzymeReaction.krm"), "--quiet", "--interpret", "--end", "1"}, &home);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Convergence is 2; it must be a number from 1E-15 to 1."),
              std::string::npos)
        << r.err;
}

} // namespace
} // namespace kr
