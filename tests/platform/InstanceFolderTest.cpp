#include "platform/InstanceFolder.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kr {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// Ends like a crashed program: the folder stays, the system releases the lock.
void LeaveInstanceWithFile(const fs::path& base, const std::string& text) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* instance = new TInstanceFolder(base);
        WriteFile(instance->path() / "Autosave.krm", text);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
}

TEST(InstanceFolderTest, RunningInstancesKeepTheirFilesAndLeftOnesAreAdopted) {
    TPrivateFolder base(fs::temp_directory_path(), "instance-test-");
    auto running = std::make_unique<TInstanceFolder>(base.path());
    WriteFile(running->path() / "Autosave.krm", "live");

    TInstanceFolder second(base.path());
    EXPECT_NE(second.path(), running->path());
    // The file of a running instance is never taken.
    EXPECT_FALSE(second.AdoptLeftFile("Autosave.krm"));
    EXPECT_TRUE(fs::exists(running->path() / "Autosave.krm"));

    LeaveInstanceWithFile(base.path(), "left");
    EXPECT_TRUE(second.AdoptLeftFile("Autosave.krm"));
    std::ifstream in(second.path() / "Autosave.krm");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "left");
    EXPECT_FALSE(second.AdoptLeftFile("Autosave.krm")); // the left folder is gone

    // A closed instance leaves nothing behind.
    const fs::path gone = running->path();
    running.reset();
    EXPECT_FALSE(fs::exists(gone));

    // One kept at exit leaves its file for the next start, like a crashed one.
    auto kept = std::make_unique<TInstanceFolder>(base.path());
    WriteFile(kept->path() / "Autosave.krm", "kept");
    kept->KeepAtExit();
    kept.reset();
    TInstanceFolder next(base.path());
    EXPECT_TRUE(next.AdoptLeftFile("Autosave.krm"));
}

} // namespace
} // namespace kr
