#include "platform/Process.h"
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kr {
namespace {

namespace fs = std::filesystem;

fs::path ProgramOnPath(const std::string& name) {
    std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (!folder.empty() && ::access((fs::path(folder) / name).c_str(), X_OK) == 0)
            return fs::path(folder) / name;
    return {};
}

class ProcessTest : public testing::Test {
protected:
    ProcessTest() {
        std::string pattern = (fs::path(testing::TempDir()) / "kr-process-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
    }
    ~ProcessTest() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    ProcessResult Shell(const std::string& script) {
        return RunProcess({ProgramOnPath("sh").string(), "-c", script}, folder);
    }
    fs::path folder;
};

TEST_F(ProcessTest, RunsInTheFolderAndCapturesBothOutputs) {
    ProcessResult result = Shell("pwd; echo oops >&2; cat; exit 3");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_FALSE(result.succeeded());
    // cat reads nothing: the child's input is not ours.
    EXPECT_EQ(result.output, fs::canonical(folder).string() + "\noops\n");
}

// A compiler keeps its temporary files where TMPDIR says: a folder given for them is its
// TMPDIR, and the rest of the environment is passed on.
TEST_F(ProcessTest, TemporariesFolderIsTheProgramsTmpdir) {
    ::setenv("KR_PROCESS_TEST_MARK", "kept", 1);
    ProcessResult result =
        RunProcess({ProgramOnPath("sh").string(), "-c", "echo \"$TMPDIR $KR_PROCESS_TEST_MARK\""},
                   folder, std::nullopt, nullptr, folder);
    ::unsetenv("KR_PROCESS_TEST_MARK");
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, fs::absolute(folder).string() + " kept\n");
}

// A program past its time limit is stopped with everything it started, even a child
// that still holds the output pipe.
TEST_F(ProcessTest, TimeLimitStopsTheProgramAndItsChildren) {
    auto start = std::chrono::steady_clock::now();
    ProcessResult result = RunProcess({ProgramOnPath("sh").string(), "-c", "sleep 30 & sleep 30"},
                                      folder, std::chrono::milliseconds(300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_TRUE(
        RunProcess({ProgramOnPath("true").string()}, folder, std::chrono::seconds(30)).succeeded());
}

TEST_F(ProcessTest, ArgumentsReachTheProgramUnchanged) {
    ProcessResult result = RunProcess({ProgramOnPath("sh").string(), "-c", "printf '%s|' \"$@\"",
                                       "sh", "a b", "$HOME", "; rm x", "*"},
                                      folder);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, "a b|$HOME|; rm x|*|");
}

TEST_F(ProcessTest, ProgramKilledBySignalHasNoExitCode) {
    ProcessResult result = Shell("kill -9 $$");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, -1);
}

TEST_F(ProcessTest, LargeOutputDoesNotBlockAndIsCut) {
    ProcessResult result = Shell("head -c 1000000 /dev/zero");
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.output.size(), 64u * 1024u);
}

TEST_F(ProcessTest, UnstartableProgramsAreReported) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {"sh", "-c", "exit 0"}, // no search of PATH
                                               {(folder / "missing").string()},
                                               {folder.string()}}) {
        ProcessResult result = RunProcess(arguments, folder);
        EXPECT_FALSE(result.started) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_FALSE(result.succeeded());
    }
    EXPECT_FALSE(RunProcess({ProgramOnPath("true").string()}, folder / "missing").started);
}

// A program started in the background leads a session of its own, reads /dev/null, works in
// "/" and has of the starter's open files only the one it was given, as descriptor 3; one that
// cannot be started is reported.
TEST_F(ProcessTest, BackgroundProgramKeepsOnlyWhatItIsGiven) {
    const fs::path report = folder / "report";
    // Given first, so that it is likely descriptor 3 already and the held one another.
    const int given = ::open((folder / "given").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int open = ::open((folder / "held").c_str(), O_WRONLY | O_CREAT, 0600); // no CLOEXEC
    ASSERT_GE(given, 3);
    ASSERT_GT(open, 3);
    const std::string script =
        "p=$$; s=$(cut -d' ' -f6 /proc/$p/stat); c=$(readlink /proc/$p/cwd); "
        "i=$(readlink /proc/$p/fd/0); f=closed; [ -e /proc/$p/fd/$1 ] && f=open; "
        "g=$(readlink /proc/$p/fd/3); "
        "echo \"$p $s $c $i $f $g\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"";
    const pid_t child = StartBackground(
        {ProgramOnPath("sh").string(), "-c", script, "sh", std::to_string(open), report.string()},
        given);
    ::close(open);
    ::close(given);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(report);
    std::string pid, session, cwd, input, held, third;
    ASSERT_TRUE(in >> pid >> session >> cwd >> input >> held >> third);
    EXPECT_EQ(pid, std::to_string(child));
    EXPECT_EQ(session, pid);
    EXPECT_EQ(cwd, "/");
    EXPECT_EQ(input, "/dev/null");
    EXPECT_EQ(held, "closed");
    EXPECT_TRUE(fs::equivalent(third, folder / "given")) << third;

    EXPECT_EQ(StartBackground({(folder / "missing").string()}), -1);
    EXPECT_EQ(StartBackground({"relative"}), -1);
}

// The compiler run by RunProcess makes a library that DynamicLibrary loads, and a
// rebuilt library under the same name is loaded anew through a copy.
TEST_F(ProcessTest, BuiltLibraryIsLoadedAndReloaded) {
    fs::path cc = ProgramOnPath("cc");
    ASSERT_FALSE(cc.empty()) << "no cc on PATH";
    auto build = [&](int value) {
        std::ofstream(folder / "lib.c") << "int Value(void) { return " << value << "; }\n";
        return RunProcess({cc.string(), "-shared", "-fPIC", "-o", "lib.so", "lib.c"}, folder);
    };
    ASSERT_TRUE(build(1).succeeded());
    DynamicLibrary first;
    ASSERT_TRUE(first.Open(folder / "lib.so")) << first.ErrorText();
    auto* value = first.Function<int()>("Value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 1);
    EXPECT_EQ(first.Function<int()>("Missing"), nullptr);

    fs::remove(folder / "lib.so");
    ASSERT_TRUE(build(2).succeeded());
    DynamicLibrary second;
    ASSERT_TRUE(second.OpenCopy(folder / "lib.so")) << second.ErrorText();
    EXPECT_EQ(second.Function<int()>("Value")(), 2);
    EXPECT_EQ(value(), 1);
    // The private copy is gone once it is loaded.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    DynamicLibrary moved = std::move(second);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(moved.Function<int()>("Value")(), 2);
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_FALSE(moved.Open(folder / "missing.so"));
    EXPECT_FALSE(moved.ErrorText().empty());
}

} // namespace
} // namespace kr
