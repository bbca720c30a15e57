#include "engine/CompiledModelCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string KeyOf(char c) {
    return std::string(32, c);
}

// A cache folder of one test, removed afterwards.
class CompiledModelCacheTest : public testing::Test {
protected:
    CompiledModelCacheTest() {
        std::string pattern = (fs::path(testing::TempDir()) / "kr-cache-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        folder = root / "cache" / "kinorax";
    }
    ~CompiledModelCacheTest() override {
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    std::uintmax_t FolderSize() const {
        std::uintmax_t total = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            total += entry.file_size();
        return total;
    }

    fs::path root, folder;
};

TEST_F(CompiledModelCacheTest, DamagedEntriesAreNotFoundAndGo) {
    const std::string library(4000, 'L');
    const struct Damage {
        const char* what;
        std::function<std::string(std::string)> apply;
    } damages[] = {
        {"byte of the library changed", [](std::string s) { return s.replace(100, 1, "M"); }},
        {"byte of the trailer changed",
         [](std::string s) { return s.replace(s.size() - 3, 1, "g"); }},
        {"cut short", [](std::string s) { return s.substr(0, s.size() / 2); }},
        {"trailer cut off", [&](std::string s) { return s.substr(0, library.size()); }},
        {"empty", [](std::string) { return std::string(); }},
        {"grown", [](std::string s) { return s + "x"; }},
    };
    for (const Damage& damage : damages) {
        TCompiledModelCache cache(folder, 1 << 20);
        ASSERT_TRUE(cache.Store(KeyOf('a'), library));
        EXPECT_EQ(cache.Find(KeyOf('a')), library);
        const fs::path entry = cache.EntryPath(KeyOf('a'));
        Write(entry, damage.apply(Slurp(entry)));
        EXPECT_FALSE(cache.Find(KeyOf('a'))) << damage.what;
        EXPECT_FALSE(fs::exists(entry)) << damage.what;
    }
}

TEST_F(CompiledModelCacheTest, LeastRecentlyUsedGoFirstBeyondTheLimit) {
    // Room for three libraries of 1000 bytes with their trailers, not four.
    TCompiledModelCache cache(folder, 3500);
    const auto now = fs::file_time_type::clock::now();
    for (char key : {'a', 'b', 'c'}) {
        ASSERT_TRUE(cache.Store(KeyOf(key), std::string(1000, key)));
        fs::last_write_time(cache.EntryPath(KeyOf(key)),
                            now - std::chrono::minutes(10 - (key - 'a')));
    }
    // A temporary file of a program that ended while writing, and one being written now.
    Write(folder / ".tmp-left", "x");
    fs::last_write_time(folder / ".tmp-left", now - std::chrono::hours(2));
    Write(folder / ".tmp-busy", "x");

    ASSERT_TRUE(cache.Find(KeyOf('a'))); // now the most recently used
    ASSERT_TRUE(cache.Store(KeyOf('d'), std::string(1000, 'd')));
    EXPECT_TRUE(fs::exists(cache.EntryPath(KeyOf('a'))));
    EXPECT_FALSE(fs::exists(cache.EntryPath(KeyOf('b'))));
    EXPECT_TRUE(fs::exists(cache.EntryPath(KeyOf('c'))));
    EXPECT_TRUE(fs::exists(cache.EntryPath(KeyOf('d'))));
    EXPECT_FALSE(fs::exists(folder / ".tmp-left"));
    EXPECT_TRUE(fs::exists(folder / ".tmp-busy"));
    fs::remove(folder / ".tmp-busy");
    EXPECT_LE(FolderSize(), cache.LimitBytes());

    // A library larger than the whole limit is not kept, and pushes nothing out.
    EXPECT_FALSE(cache.Store(KeyOf('e'), std::string(4000, 'e')));
    EXPECT_TRUE(fs::exists(cache.EntryPath(KeyOf('d'))));
}

TEST_F(CompiledModelCacheTest, UnusableFolderOnlyMeansNothingIsKept) {
    fs::create_directories(folder);
    // Others could put their code under a model's name.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_write | fs::perms::others_all);
    {
        TCompiledModelCache cache(folder, 1 << 20);
        EXPECT_FALSE(cache.Store(KeyOf('a'), "library"));
        EXPECT_FALSE(cache.Find(KeyOf('a')));
    }
    // Read-only: found entries still serve, new ones are not kept.
    fs::permissions(folder, fs::perms::owner_all);
    {
        TCompiledModelCache writer(folder, 1 << 20);
        ASSERT_TRUE(writer.Store(KeyOf('a'), "library"));
    }
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(folder.c_str(), W_OK) != 0) { // not when the tests run as root
        TCompiledModelCache cache(folder, 1 << 20);
        EXPECT_EQ(cache.Find(KeyOf('a')), "library");
        EXPECT_FALSE(cache.Store(KeyOf('b'), "other"));
    }
    // A limit of 0 keeps nothing.
    TCompiledModelCache none(root / "none", 0);
    EXPECT_FALSE(none.Store(KeyOf('a'), "library"));
    EXPECT_FALSE(fs::exists(root / "none"));
}

// A key is known without asking the compiler only as noted by an earlier Key, in this program
// or another, for the compiler file as it is now; a changed compiler file has a new key.
TEST_F(CompiledModelCacheTest, KeysAreKnownWithoutTheCompilerOnlyAsNoted) {
    const fs::path compiler = root / "cc";
    Write(compiler, "#!/bin/sh\necho cc 1.0\n");
    fs::permissions(compiler, fs::perms::owner_all);
    const std::vector<std::string> arguments = {compiler.string(), "-O2"};
    TCompiledModelCache cache(folder, 1 << 20);
    EXPECT_FALSE(cache.KnownKey("source", arguments));
    const std::string key = cache.Key("source", arguments);
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(cache.KnownKey("source", arguments), key);
    TCompiledModelCache later(folder, 1 << 20);
    EXPECT_EQ(later.KnownKey("source", arguments), key);
    EXPECT_NE(later.KnownKey("other source", arguments), key);

    Write(compiler, "#!/bin/sh\necho cc 1.0 \n");
    TCompiledModelCache changed(folder, 1 << 20);
    EXPECT_FALSE(changed.KnownKey("source", arguments));
    EXPECT_NE(changed.Key("source", arguments), key);
}

// One holder of a model's build lock at a time, in this process or another; the lock goes with
// its descriptor, and a finished holder removes its file.
TEST_F(CompiledModelCacheTest, BuildLockHasOneHolder) {
    using State = TCompiledModelCache::TLockState;
    TCompiledModelCache cache(folder, 1 << 20);
    const std::string digest = KeyOf('a');
    TCompiledModelCache::TBuildLock first = cache.LockBuild(digest);
    ASSERT_EQ(first.State, State::Held);
    EXPECT_EQ(cache.LockBuild(digest).State, State::Busy);
    TCompiledModelCache::TBuildLock other = cache.LockBuild(KeyOf('b')); // another model
    EXPECT_EQ(other.State, State::Held);
    ::close(other.Descriptor);
    EXPECT_EQ(cache.LockBuild("../x").State, State::Unavailable);
    ::close(first.Descriptor);
    TCompiledModelCache::TBuildLock second = cache.LockBuild(digest);
    ASSERT_EQ(second.State, State::Held);
    cache.RemoveBuildLock(digest, second.Descriptor);
    EXPECT_FALSE(fs::exists(folder / (".lock-" + digest)));
    // Taken meanwhile on a new file by another program, not by the removed one's holder.
    TCompiledModelCache::TBuildLock third = cache.LockBuild(digest);
    EXPECT_EQ(third.State, State::Held);
    ::close(third.Descriptor);
    ::close(second.Descriptor);
}

TEST(ContentDigestTest, KnownValues) {
    // FNV-1a 128 of "" is its offset basis; of "a" a published test value.
    EXPECT_EQ(ContentDigest(""), "6c62272e07bb014262b821756295c58d");
    EXPECT_EQ(ContentDigest("a"), "d228cb696f1a8caf78912b704e4a8964");
    EXPECT_NE(ContentDigest("ab"), ContentDigest("ba"));
}

} // namespace
} // namespace kr
