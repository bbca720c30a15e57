// A stop signal while the model is compiled: the compiler is ended and no work folder is
// left, however many workers and signals there are, also when the build runs beside the run in
// a process of its own.
#include "CliProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace kr {
namespace {

using test::CliHome;
using test::Example;
using test::RunCli;
using test::Slurp;
namespace fs = std::filesystem;

// A home whose settings name a "compiler" that records its process id and waits.
void UseSleepingCompiler(const CliHome& home) {
    const fs::path compiler = home / "sleeping-cc";
    std::ofstream(compiler) << "#!/bin/sh\necho $$ >> " << (home / "cc.pids").string()
                            << "\nexec sleep 60\n";
    ::chmod(compiler.c_str(), 0755);
    fs::create_directories(home / "cc-include");
    fs::create_directories(home / "cc-lib");
    std::ofstream(home / "config" / "kinorax" / "KINORAX2.ini")
        << "[Compiler]\nUseCompiler=1\nBCCBinFile=" << compiler.string()
        << "\nBCCIncPath=" << (home / "cc-include").string()
        << "\nBCCLibPath=" << (home / "cc-lib").string() << "\n";
}

std::vector<pid_t> CompilerIds(const CliHome& home) {
    std::vector<pid_t> ids;
    std::ifstream in(home / "cc.pids");
    for (pid_t id; in >> id;)
        ids.push_back(id);
    return ids;
}

// Gone, or a zombie waiting for init to reap it. A build beside a run runs at idle
// priority, and so does its compiler: on a machine kept busy by other work they get a
// processor only now and then, so the stop can take them half a minute and more.
bool Ended(pid_t id) {
    for (int i = 0; i < 12000; ++i) {
        std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
        std::string pid, name, state;
        if (!(stat >> pid >> name >> state) || state == "Z") return true;
        ::usleep(10000);
    }
    return false;
}

std::vector<std::string> WorkFolders(const CliHome& home) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(home / "tmp"))
        if (entry.is_directory()) found.push_back(entry.path().string());
    // The private temporary folder itself stays.
    std::erase_if(found, [](const std::string& p) {
        return p.find("/kinorax-") != p.npos && p.rfind('/') == p.find("/kinorax-");
    });
    return found;
}

struct InterruptCase {
    const char* what;
    std::vector<std::string> arguments; // after the model
    int signals;
};

void PrintTo(const InterruptCase& c, std::ostream* out) {
    *out << c.what;
}

class CompileInterruptTest : public testing::TestWithParam<InterruptCase> {};

TEST_P(CompileInterruptTest, EndsTheCompilerAndLeavesNoWorkFolder) {
    const InterruptCase& c = GetParam();
    CliHome home;
    UseSleepingCompiler(home);
    const std::string model = (home / "model.krm").string();
    fs::copy_file(Example("EnzymeReaction.krm"), model);
    std::vector<std::string> arguments = {c.arguments.front(), model};
    for (size_t i = 1; i < c.arguments.size(); ++i)
        arguments.push_back(c.arguments[i] == "OUT"    ? (home / "out.csv").string()
                            : c.arguments[i] == "DATA" ? (home / "data.csv").string()
                                                       : c.arguments[i]);
    if (c.arguments.front() == "estimate") {
        ASSERT_EQ(RunCli({"run", model, "--interpret", "--quiet", "--end", "5", "--points", "5",
                          "-o", (home / "data.csv").string()},
                         &home)
                      .exitCode,
                  0);
    }
    test::CliStart start;
    start.signalCount = c.signals;
    start.signalWhen = [&home] { return !CompilerIds(home).empty(); };
    test::CliEnd end = test::RunCliWith(arguments, home, start);
    ASSERT_TRUE(end.signalled) << end.err;
    EXPECT_NE(end.exitCode, 0) << end.err;
    const std::vector<pid_t> ids = CompilerIds(home);
    EXPECT_EQ(ids.size(), 1u) << "no compile starts after the signal";
    for (pid_t id : ids)
        EXPECT_TRUE(Ended(id)) << id;
    EXPECT_EQ(WorkFolders(home), std::vector<std::string>{}) << end.err;
    EXPECT_FALSE(fs::exists(home / "out.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompileInterruptTest,
    testing::Values(
        // Runs that wait for their compiler.
        InterruptCase{"Run", {"run", "--compile", "--end", "5", "-o", "OUT"}, 1},
        InterruptCase{"RunTwice", {"run", "--compile", "--end", "5"}, 2},
        InterruptCase{
            "ScanWithWorkers",
            {"scan", "--compile", "--target", "S", "--scan-points", "8", "--jobs", "4", "--quiet"},
            1},
        InterruptCase{"EstimateWithManyWorkers",
                      {"estimate", "--compile", "--data", "DATA", "--bounds", "Binding.k=0.1:10",
                       "--method", "ga", "--jobs", "64", "--quiet"},
                      1},
        InterruptCase{"EstimateTwice",
                      {"estimate", "--compile", "--data", "DATA", "--bounds", "Binding.k=0.1:10",
                       "--method", "ga", "--jobs", "64", "--quiet"},
                      2},
        // A run that never waits, long enough (a minute) to be stopped while the build
        // beside it, in a process of its own, asks the compiler its version.
        InterruptCase{"RunBesideItsBuild",
                      {"run", "--end", "1000000", "--points", "1000000", "-o", "OUT"},
                      1}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace kr
