#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kr {
namespace {

namespace fs = std::filesystem;

// An account without ~/Documents keeps its libraries in the data folder instead of being
// refused; ~/Documents is used where it exists. Each test runs in a process of its own, so
// the environment can be set for it.
TEST(FoldersTest, DocumentsFolderFallsBackToTheDataFolder) {
    TPrivateFolder home(fs::temp_directory_path(), "folders-test-");
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("TMPDIR", home.path().c_str(), 1);

    Folders without = Folders::FromEnvironment(home.path() / "bin" / "kinorax");
    EXPECT_EQ(without.documents, home.path() / ".local" / "share");
    EXPECT_TRUE(fs::is_directory(without.documents));

    fs::create_directory(home.path() / "Documents");
    Folders with = Folders::FromEnvironment(home.path() / "bin" / "kinorax");
    EXPECT_EQ(with.documents, home.path() / "Documents");
}

} // namespace
} // namespace kr
