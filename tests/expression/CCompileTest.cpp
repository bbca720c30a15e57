// Compiles the C translation of IP terms with the system C compiler and checks
// that the compiled code computes what the interpreter computes.
#include "TestSupport.h"

#include "expression/CTranslator.h"
#include "expression/Interpreter.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace kr {
namespace {

// Runs a program with an argument list (no shell); returns its exit status and
// collects what it writes to standard output and standard error.
int RunProgram(const std::vector<std::string>& arguments, std::string& output) {
    // The child sends both standard output and standard error into one pipe and replaces itself
    // through execvp, which searches PATH. If exec fails, the child exits with 127.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its write end first; otherwise read would never see end of file after the
    // child exits.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t count;
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(count));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal yields -1, as does a failed pipe.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A cc that runs with --version and exits with 0 counts as available.
bool CompilerAvailable() {
    std::string output;
    return RunProgram({"cc", "--version"}, output) == 0;
}

// The terms cover precedence and associativity of ^, unary signs, NOT, MOD, logic operators,
// comparisons, FACT, ROUND and the math functions. Their indexes stay within the arrays Samples
// builds: X up to 4 of 6, k up to 32 of 33, t up to 1 of 2.
const char* const Terms[] = {
    "(k[1]*X[1])/(k[2]+X[1])",
    "(k[31] * X[1] * X[2]^2)",
    "k[1]*X[1]*X[2]^2 - k[2]*X[3]",
    "2^3^2",
    "-2^2 + 2^-1",
    "X[1]^-1",
    "X[1] ^ X[2] - X[2] ^ 2.5",
    "-X[1]^2",
    "X[1] - -X[2]",
    "- -X[1] * -X[2]",
    "2 - +X[1]",
    "1 = (1 = 1)",
    "NOT 0 + 1",
    "NOT 2 ^ 2",
    "NOT X[1] = 0",
    "NOT NOT X[1] + NOT X[4]",
    "NOT - X[1] * X[2]",
    "- NOT X[4] ^ 2",
    "7 MOD -2 + -7 MOD 2",
    "X[1] MOD 3 + X[3] MOD 0.7",
    "ROUND(-2.5) + ROUND(2.5) + ROUND(X[3])",
    "FACT(3.01) + FACT(-3) + FACT(X[2])",
    "FACT(12) * FACT(12)",
    "1/3",
    "1/2*X[1]",
    "X[1]^(1/2)",
    "999999999 * 999999999",
    "12345678901 * 3",
    "(X[1] < 1) / ((X[2] < 2) + (X[4] = 0))",
    "0 AND 0 XOR 1",
    "1 OR 0 AND 0",
    "X[1] XOR X[2]",
    "X[4] XOR X[3] < 0 XOR X[1]",
    "X[1] AND X[2] XOR X[4]",
    "0 = 1 < 2",
    "X[1] > X[2] OR X[3] <= 0 AND X[4] <> 1",
    "ABS(X[3]) + SQRT(k[1]) + EXP(X[1]) + LOG(k[2]) + LOG10(k[32])",
    "CEIL(X[3]) + FLOOR(X[3]) * 2 + CEIL(t[1])",
    "SIN(X[1]) * COS(X[2]) / TAN(k[1])",
    "ASIN(0.5) + ACOS(k[1]) + ATAN(X[1])",
    "PI * X[0] + 1.5E-3 * t[0] - 0.25e+2",
    "t[0] * t[1] - k[31] + (X[1] + X[2]) * (X[1] - X[2])",
    "X[1] / X[2] / X[3]",
};

struct Sample {
    std::vector<double> X, k, t;
};

// Three samples. Every k starts at 1+s and four entries are overwritten, e.g. for s = 1, k[1] is
// 0.25, k[2] is 5, k[31] is 0.2 and k[32] is 14. The states include zero and negative entries.
std::vector<Sample> Samples() {
    std::vector<Sample> samples;
    const double states[3][6] = {{0.25, 2.0, 3.0, -1.5, 0.0, 1.0},
                                 {10.0, 0.5, 1.25, 2.75, 1.0, 0.0},
                                 {1e3, 7.5, 0.125, -0.5, -2.0, 3.0}};
    const double rates[3][2] = {{1.25, -0.75}, {0.0, 3.5}, {-2.0, 1e-3}};
    for (int s = 0; s < 3; ++s) {
        Sample sample;
        sample.X.assign(states[s], states[s] + 6);
        sample.k.assign(33, 1.0 + s);
        sample.k[1] = 0.5 / (s + 1);
        sample.k[2] = 4.0 + s;
        sample.k[31] = 0.1 * (s + 1);
        sample.k[32] = 7.0 * (s + 1);
        sample.t.assign(rates[s], rates[s] + 2);
        samples.push_back(sample);
    }
    return samples;
}

std::string CArray(const std::vector<double>& values) {
    std::ostringstream out;
    // 17 significant digits round-trip every double, so the C program sees exactly the values the
    // interpreter gets.
    out.precision(17);
    out << "{";
    for (size_t i = 0; i < values.size(); ++i)
        out << (i ? ", " : "") << values[i];
    out << "}";
    return out.str();
}

std::string CProgram(const std::vector<Sample>& samples) {
    std::ostringstream out;
    // The prelude defines PI, fact and the two random functions that translated terms may call;
    // randu and randg return constants. fact rounds up with ceil and multiplies 1 through that
    // bound, so FACT(3.01) is 24 and a negative argument gives 1.
    out << "#include <math.h>\n#include <stdio.h>\n#include <stdlib.h>\n\n"
           "#define PI 3.141592653589793\n\n"
           "int fact(double n)\n{\n    int i, ni, nr = 1;\n    ni = ceil(n);\n"
           "    for(i = 1; i <= ni; i++) {\n        nr = nr * i;\n    }\n    return nr;\n}\n\n"
           "double randu(void) { return 0.5; }\ndouble randg(void) { return 0.0; }\n\n";
    int index = 0;
    // Each term becomes a function f0, f1 and so on over the three arrays, so index ends as the
    // term count.
    for (const char* term : Terms)
        out << "static double f" << index++
            << "(const double *X, const double *k, const double *t) { return "
            << TranslateIPTermToC(term) << "; }\n";
    out << "\nint main(void)\n{\n";
    for (size_t s = 0; s < samples.size(); ++s) {
        out << "    {\n        const double X[] = " << CArray(samples[s].X)
            << ";\n        const double k[] = " << CArray(samples[s].k)
            << ";\n        const double t[] = " << CArray(samples[s].t) << ";\n";
        // The output is sample-major: every term for sample 0, then every term for sample 1, the
        // order the reading loop in the test follows.
        for (int i = 0; i < index; ++i)
            out << "        printf(\"%.17g\\n\", f" << i << "(X, k, t));\n";
        out << "    }\n";
    }
    out << "    return 0;\n}\n";
    return out.str();
}

TEST(TranslatedC, CompilesAndAgreesWithTheInterpreter) {
    if (!CompilerAvailable()) GTEST_SKIP() << "no C compiler";
    const std::vector<Sample> samples = Samples();
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("kr-expr-c-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string source = (folder / "terms.c").string();
    const std::string program = (folder / "terms").string();
    std::ofstream(source) << CProgram(samples);

    std::string messages;
    // -lm comes after the source, so the linker resolves the math functions the program uses.
    ASSERT_EQ(RunProgram({"cc", "-std=c99", "-O1", "-o", program, source, "-lm"}, messages), 0)
        << messages;
    std::string output;
    ASSERT_EQ(RunProgram({program}, output), 0) << output;

    std::istringstream lines(output);
    const size_t termCount = std::size(Terms);
    for (size_t s = 0; s < samples.size(); ++s) {
        TEvaluationContext context;
        context.StateValues = samples[s].X;
        context.ParameterValues = samples[s].k;
        context.RateValues = samples[s].t;
        for (size_t i = 0; i < termCount; ++i) {
            std::string line;
            ASSERT_TRUE(std::getline(lines, line));
            const double compiled = std::strtod(line.c_str(), nullptr);
            double interpreted;
            try {
                interpreted = EvaluateIPTerm(Terms[i], context);
            } catch (const NumericError&) {
                continue; // a fault in the interpreter; C has no counterpart
            }
            // The tolerance is relative, 1e-13 of the interpreted value, with a tiny absolute
            // floor so that an interpreted 0 demands a compiled value within 1e-300.
            EXPECT_NEAR(compiled, interpreted, 1e-13 * std::fabs(interpreted) + 1e-300)
                << Terms[i] << " = " << TranslateIPTermToC(Terms[i]) << " on sample " << s;
        }
    }
    // The folder is only removed when no assertion failed before this line, since a failed ASSERT
    // returns from the test.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kr
