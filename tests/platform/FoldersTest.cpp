#include "platform/Folders.h"
#include "platform/InstanceFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or removes it) for the life of the object.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~TEnvironmentVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// An account without ~/Documents keeps its libraries in the data folder instead of being
// refused; ~/Documents is used where it exists.
TEST(FoldersTest, DocumentsFolderFallsBackToTheDataFolder) {
    TPrivateFolder home(fs::temp_directory_path(), "folders-test-");
    TEnvironmentVariable homeVariable("HOME", home.path().c_str());
    TEnvironmentVariable documents("XDG_DOCUMENTS_DIR", nullptr);
    TEnvironmentVariable data("XDG_DATA_HOME", nullptr);

    Folders without = Folders::FromEnvironment(home.path() / "bin" / "kinorax");
    EXPECT_EQ(without.documents, home.path() / ".local" / "share");
    EXPECT_TRUE(fs::is_directory(without.documents));

    fs::create_directory(home.path() / "Documents");
    Folders with = Folders::FromEnvironment(home.path() / "bin" / "kinorax");
    EXPECT_EQ(with.documents, home.path() / "Documents");
}

// A relative XDG base folder is invalid and gives way to the default under the home folder;
// a home folder that does not exist is never made (the password database's home, or none,
// stands in for it).
TEST(FoldersTest, IgnoresRelativeXdgFoldersAndNeverMakesAMissingHome) {
    TPrivateFolder root(fs::temp_directory_path(), "folders-test-");
    TEnvironmentVariable documents("XDG_DOCUMENTS_DIR", nullptr);
    {
        TEnvironmentVariable homeVariable("HOME", root.path().c_str());
        TEnvironmentVariable config("XDG_CONFIG_HOME", "relative-config");
        TEnvironmentVariable cache("XDG_CACHE_HOME", "relative-cache");
        TEnvironmentVariable data("XDG_DATA_HOME", "relative-data");
        Folders folders = Folders::FromEnvironment(root.path() / "bin" / "kinorax");
        EXPECT_EQ(folders.configuration, root.path() / ".config" / "kinorax");
        EXPECT_EQ(folders.cache, root.path() / ".cache" / "kinorax");
        EXPECT_EQ(folders.documents, root.path() / ".local" / "share");
        EXPECT_FALSE(fs::exists("relative-data"));
    }
    const fs::path missing = root.path() / "missing-home";
    TEnvironmentVariable homeVariable("HOME", missing.c_str());
    TEnvironmentVariable config("XDG_CONFIG_HOME", nullptr);
    TEnvironmentVariable cache("XDG_CACHE_HOME", nullptr);
    TEnvironmentVariable data("XDG_DATA_HOME", nullptr);
    Folders folders = Folders::FromEnvironment(root.path() / "bin" / "kinorax");
    for (const fs::path& folder : {folders.configuration, folders.cache, folders.documents})
        EXPECT_TRUE(folder.empty() ||
                    (folder.is_absolute() && folder.string().rfind(missing.string(), 0) != 0))
            << folder;
    EXPECT_FALSE(fs::exists(missing));
}

// The private temporary folder goes with the last folder made in it, and only then; programs
// that make and remove their folders in it at once never fail for one another (the folder
// one removes as empty is made again by the next).
TEST(FoldersTest, PrivateTemporaryFolderGoesWhenTheLastFolderInItGoes) {
    TPrivateFolder root(fs::temp_directory_path(), "folders-test-");
    const fs::path shared = root.path() / PrivateTemporaryFolderName();
    {
        auto first = std::make_unique<TPrivateFolder>(shared, "run-");
        auto instance = std::make_unique<TInstanceFolder>(shared);
        first.reset();
        EXPECT_TRUE(fs::is_directory(shared)); // the instance is still in it
        instance.reset();
        EXPECT_FALSE(fs::exists(shared));
    }

    std::atomic<int> failures{0};
    auto churn = [&] {
        for (int i = 0; i < 1000; ++i) {
            try {
                TPrivateFolder run(shared, "run-");
                if (!fs::is_directory(run.path())) ++failures;
            } catch (const std::exception&) {
                ++failures;
            }
        }
    };
    std::thread a(churn), b(churn);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(fs::exists(shared));
}

// The build helper is found beside the program (the build tree) or in ../libexec/kinorax
// (installed), through a link to the program too; a file that is not executable is no helper.
TEST(FoldersTest, BuildHelperBesideTheProgramOrInLibexec) {
    TPrivateFolder root(fs::temp_directory_path(), "folders-test-");
    const fs::path bin = root.path() / "usr" / "bin", libexec = root.path() / "usr" / "libexec";
    fs::create_directories(bin);
    fs::create_directories(libexec / "kinorax");
    std::ofstream(bin / "kinorax-cli") << "";
    fs::create_symlink(bin / "kinorax-cli", root.path() / "link");
    EXPECT_EQ(BuildHelperBeside(bin / "kinorax-cli"), fs::path());

    const fs::path installed = libexec / "kinorax" / BuildHelperName;
    std::ofstream(installed) << "";
    EXPECT_EQ(BuildHelperBeside(bin / "kinorax-cli"), fs::path()); // not executable
    fs::permissions(installed, fs::perms::owner_all);
    EXPECT_EQ(BuildHelperBeside(bin / "kinorax-cli"), installed);
    EXPECT_EQ(BuildHelperBeside(root.path() / "link"), installed);

    const fs::path beside = bin / BuildHelperName;
    std::ofstream(beside) << "";
    fs::permissions(beside, fs::perms::owner_all);
    EXPECT_EQ(BuildHelperBeside(bin / "kinorax-cli"), beside);
}

} // namespace
} // namespace kr
