// The one output writer: which targets it refuses before anything is written, how it
// replaces a file, and what a stop signal leaves behind.
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/InterruptCleanup.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder of its own, removed with everything in it afterwards.
class OutputFileTest : public testing::Test {
protected:
    OutputFileTest() {
        std::string pattern = (fs::path(testing::TempDir()) / "kr-output-XXXXXX").string();
        // mkdtemp writes the unique name into pattern in place, so folder is set only after it
        // succeeded; throwing here fails the test before its body runs.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
    }
    ~OutputFileTest() override {
        ::chmod((folder / "locked").c_str(), 0755);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string Text(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names in the folder, the temporary files (".NAME.XXXXXX") among them.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Sorted, so comparison with an expected list does not depend on directory order.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path folder;
};

TEST_F(OutputFileTest, RefusesEveryTargetThatIsNoWritableFileBeforeWriting) {
    std::ofstream(folder / "input.krm") << "input";
    std::ofstream(folder / "readonly.csv") << "kept";
    ::chmod((folder / "readonly.csv").c_str(), 0444);
    ::mkfifo((folder / "fifo.csv").c_str(), 0600);
    fs::create_directory(folder / "locked");
    ::chmod((folder / "locked").c_str(), 0555);
    // A relative link target resolves against the link's own folder, so link.krm names input.krm.
    fs::create_symlink("input.krm", folder / "link.krm");
    fs::create_symlink("/dev/null", folder / "null.csv");
    struct Case {
        fs::path path;
        std::string problem;
    };
    const fs::path input = folder / "input.krm";
    // Each target is paired with the exact reason it is refused; the missing folder gets the
    // system's error text. An empty reason means accepted: names that merely contain the input's
    // name are other files.
    for (const Case& c : std::vector<Case>{
             {"/dev/null", "it is a device, not a regular file"},
             {folder / "null.csv", "it is a device, not a regular file"},
             {folder / "fifo.csv", "it is a FIFO, not a regular file"},
             {folder, "it is a folder"},
             {folder / "readonly.csv", "it is read-only"},
             {folder / "locked" / "out.csv", "its folder is read-only"},
             {folder / "missing" / "out.csv", "No such file or directory"},
             {input, "it is the input document"},
             {folder / "link.krm", "it is the input document"},
             {folder / "input.partial.krm", ""},
             {folder / "input.krm.csv", ""},
         }) {
        EXPECT_EQ(OutputTargetProblem(c.path, input), c.problem) << c.path;
        // Accepted targets are not opened, so no file is made for them and the final list of names
        // stays exact.
        if (c.problem.empty()) continue;
        try {
            TOutputFile file(c.path, input);
            ADD_FAILURE() << "accepted " << c.path;
        } catch (const Error& e) {
            // The constructor refuses with the same reason OutputTargetProblem gives, prefixed by
            // "Cannot write PATH: ".
            EXPECT_EQ(std::string(e.what()), "Cannot write " + c.path.string() + ": " + c.problem);
        }
    }
    // Nothing was replaced or left behind.
    struct stat info {};
    // /dev/null still being a character device shows it was not replaced by a regular file.
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(Text(folder / "readonly.csv"), "kept");
    EXPECT_EQ(Text(input), "input");
    EXPECT_TRUE(fs::is_empty(folder / "locked"));
    // No temporary ".NAME.XXXXXX" file or partial result is left.
    EXPECT_EQ(Names(), (std::vector<std::string>{"fifo.csv", "input.krm", "link.krm", "locked",
                                                 "null.csv", "readonly.csv"}));
}

TEST_F(OutputFileTest, PartialResultGoesBesideTheTargetOfALink) {
    fs::create_directory(folder / "real");
    fs::create_symlink("real/book.xlsx", folder / "link.xlsx");
    EXPECT_EQ(PartialPath(folder / "out.csv"), folder / "out.partial.csv");
    // The link is followed even though real/book.xlsx does not exist, and ".partial" goes before
    // the last extension, or at the end when there is none.
    EXPECT_EQ(PartialPath(folder / "link.xlsx"), folder / "real" / "book.partial.xlsx");
    EXPECT_EQ(PartialPath(folder / "README"), folder / "README.partial");
    // The partial result of an output must not replace the input either.
    std::ofstream(folder / "out.partial.csv") << "input";
    // out.partial.csv is the partial path of out.csv, so writing out.csv is refused.
    EXPECT_EQ(OutputTargetProblem(folder / "out.csv", folder / "out.partial.csv"),
              "its partial result would replace the input document");
}

TEST_F(OutputFileTest, ReplacesOnlyOnCommitKeepingModeAndLinks) {
    fs::create_directory(folder / "real");
    std::ofstream(folder / "real" / "data.csv") << "old";
    ::chmod((folder / "real" / "data.csv").c_str(), 0600);
    fs::create_symlink("real/data.csv", folder / "data.csv");
    {
        // Writes go to a temporary file in the link target's folder, so real/data.csv keeps "old"
        // until a commit.
        TOutputFile file(folder / "data.csv");
        file.Write("new");
        EXPECT_EQ(Text(folder / "data.csv"), "old");
        EXPECT_EQ(fs::path(file.TemporaryPath()).parent_path(), folder / "real");
    } // gone without a commit
    EXPECT_EQ(Text(folder / "data.csv"), "old");
    // Only data.csv is left in real: the uncommitted temporary was removed with the writer.
    EXPECT_EQ(fs::directory_iterator(folder / "real")->path().filename(), "data.csv");
    {
        TOutputFile file(folder / "data.csv");
        file.Write("partial");
        // CommitPartial keeps what was written under the partial name beside the real file and
        // leaves data.csv as it was.
        EXPECT_EQ(file.CommitPartial(), folder / "real" / "data.partial.csv");
    }
    EXPECT_EQ(Text(folder / "real" / "data.partial.csv"), "partial");
    TOutputFile file(folder / "data.csv");
    file.Write("new");
    // The replacement goes through the link, which stays a link, and the new file keeps the old
    // 0600 mode.
    file.Commit();
    EXPECT_TRUE(fs::is_symlink(folder / "data.csv"));
    EXPECT_EQ(Text(folder / "real" / "data.csv"), "new");
    struct stat info {};
    ::stat((folder / "real" / "data.csv").c_str(), &info);
    // 07777 keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A stop signal in a child that holds an output file, a work folder with files in
// subfolders and a running program: the file, the folder and the program are gone.
TEST_F(OutputFileTest, StopSignalRemovesTemporaryFilesFoldersAndChildPrograms) {
    const fs::path pidFile = folder / "sleeper.pid";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Installed before anything is made, so a SIGTERM arriving at any later point finds the
        // handlers in place.
        interrupt_cleanup::InstallDefaultHandlers();
        TOutputFile output(folder / "out.csv");
        output.Write("rows");
        TPrivateFolder work(folder, "run-");
        fs::create_directories(work.path() / "worker-1" / "run-x");
        std::ofstream(work.path() / "worker-1" / "run-x" / "SDE.c") << "int x;";
        std::ofstream(work.path() / "worker-1" / "SDE.so") << "lib";
        // The "compiler": a shell that records its process id and waits.
        const std::string script = "echo $$ > " + pidFile.string() + "; exec sleep 60";
        // Never returns normally, since the signal ends the child first; _exit(3) would show as a
        // plain exit, which the parent rejects.
        RunProcess({"/bin/sh", "-c", script}, folder); // stopped by the signal below
        ::_exit(3);
    }
    // Waits up to 500 x 10 ms for the shell to record its id; the extra 50 ms lets the write
    // finish after the file appears.
    for (int i = 0; i < 500 && !fs::exists(pidFile); ++i)
        ::usleep(10000);
    ::usleep(50000);
    ASSERT_TRUE(fs::exists(pidFile));
    const pid_t sleeper = std::stoi(Text(pidFile));
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The cleanup still ends the child by SIGTERM itself rather than by an exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // The sleeper is gone (or a zombie waiting for init to reap it).
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
        std::string pid, name, state;
        // /proc/PID/stat starts with the id, the name in parentheses and the state letter; a file
        // that cannot be read means the process is gone.
        gone = !(stat >> pid >> name >> state) || state == "Z";
        if (!gone) ::usleep(10000);
    }
    EXPECT_TRUE(gone);
    // Only the id file remains: the output's temporary file and the work folder with its
    // subfolders were removed.
    EXPECT_EQ(Names(), std::vector<std::string>{"sleeper.pid"});
}

} // namespace
} // namespace kr
