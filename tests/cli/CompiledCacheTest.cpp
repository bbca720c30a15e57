#include "CliRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kr {
namespace {

using test::CliHome;
using test::Example;
using test::RunCli;
namespace fs = std::filesystem;

// The files of the home's cache folder: whole libraries and temporary files.
struct CacheFiles {
    int libraries = 0, temporaries = 0;
};
CacheFiles Files(const CliHome& home) {
    CacheFiles files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home / "cache/kinorax", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".tmp-", 0) == 0)
            ++files.temporaries;
        else if (entry.path().extension() == ".so")
            ++files.libraries;
    }
    return files;
}

TEST(CompiledCacheTest, TwoProcessesBuildOneUncachedModelAtOnce) {
    CliHome home;
    const std::string model = Example("AlgebraicEvent.krm"); // SDE, ARE and EVE
    test::RunResult results[2];
    {
        std::thread first([&] {
            results[0] = RunCli({"run", model, "--end", "20", "--points", "50", "--compile", "-o",
                                 (home / "first.csv").string()},
                                &home);
        });
        results[1] = RunCli({"run", model, "--end", "20", "--points", "50", "--compile", "-o",
                             (home / "second.csv").string()},
                            &home);
        first.join();
    }
    for (const test::RunResult& result : results) {
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find("Compile time:"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("could not be compiled"), std::string::npos) << result.err;
    }
    EXPECT_EQ(test::Slurp(home / "first.csv"), test::Slurp(home / "second.csv"));
    CacheFiles files = Files(home);
    EXPECT_EQ(files.libraries, 3);
    EXPECT_EQ(files.temporaries, 0);

    // A third run takes all three from the cache.
    test::RunResult third = RunCli({"run", model, "--end", "20", "--points", "50", "--compile",
                                    "-o", (home / "third.csv").string()},
                                   &home);
    ASSERT_EQ(third.exitCode, 0) << third.err;
    EXPECT_NE(third.err.find("(from the cache)"), std::string::npos) << third.err;
    EXPECT_EQ(test::Slurp(home / "third.csv"), test::Slurp(home / "first.csv"));
}

// The default run (compiler on, nothing cached: interpreted, switched when the build is ready
// or interpreted to the end, its build stopped), the run that waits for the compiler and fills
// the cache, the default run taking the model from the cache, and the interpreted run all
// write the same bytes.
TEST(CompiledCacheTest, DefaultRunsGiveTheInterpretedRunsBytes) {
    CliHome home;
    // No compiler settings yet: the first start takes cc from PATH and switches compiling on.
    std::ofstream(home / "config/kinorax/KINORAX2.ini", std::ios::trunc) << "";
    for (const char* example : {"EnzymeReaction.krm", "AlgebraicEvent.krm"}) {
        const std::vector<std::string> run = {"run", Example(example), "--end", "200", "--points",
                                              "400", "--convergence",  "1e-8"};
        const char* modes[4] = {"", "--compile", "", "--interpret"};
        std::string bytes[4];
        for (int m = 0; m < 4; ++m) {
            std::vector<std::string> arguments = run;
            if (*modes[m]) arguments.push_back(modes[m]);
            test::RunResult result = RunCli(arguments, &home);
            ASSERT_EQ(result.exitCode, 0) << example << " " << m << ": " << result.err;
            if (m == 2) {
                EXPECT_NE(result.err.find("(from the cache)"), std::string::npos) << result.err;
            }
            bytes[m] = result.out;
        }
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(bytes[m], bytes[3]) << example << " " << m;
    }
}

} // namespace
} // namespace kr
