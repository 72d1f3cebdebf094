/*
 * Checks where the data folder is resolved to, how it is created, and how a lock file keeps it to
 * one holder at a time. Tests that depend on the environment make their changes through a guard
 * object, which puts the old values back when its scope ends. File tests work inside a TempFolder,
 * so the paths they create stay apart from the player's own. The lock tests call Take on separate
 * DataFolderLock objects and read holding, refusal and release from the returned outcome and the
 * error text.
 */
#include "TempFolder.h"
#include "engine/io/DataFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace engine::io {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::WriteText;

// Sets or unsets environment variables for one test and restores them afterwards.
class EnvironmentGuard {
public:
    // A name that had a value gets it back, and one that was unset is unset again, which is not
    // the same as being set to an empty string. Being a destructor, it also runs when a test
    // returns early.
    ~EnvironmentGuard() {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    // Saves before changing anything, so the recorded value is the one from outside the guard.
    // nullopt removes the variable, while an empty string leaves it set but empty; the resolver is
    // tested with both.
    void Set(const std::string& name, const std::optional<std::string>& value) {
        Save(name);
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

private:
    // Keeps the first value seen for a name. Without the search, a second Set of that name would
    // record the test's own value and the destructor would restore that one.
    void Save(const std::string& name) {
        for (const auto& saved : m_saved) {
            if (saved.first == name) {
                return;
            }
        }
        // getenv returns a pointer into the environment, which a later setenv or unsetenv may
        // invalidate, so the text is copied into a string straight away.
        const char* value = std::getenv(name.c_str());
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The override is taken exactly as given, while an XDG or HOME base gets a velmora folder
// appended. For example "run/data" stays "run/data", but "/xdg/data" becomes "/xdg/data/velmora".
TEST(DataFolder, ResolvesOverrideThenAbsoluteXdgThenHome) {
    struct Case {
        const char* name;
        std::optional<fs::path> override;
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const Case cases[] = {
        {"override wins over XDG", fs::path("/srv/saves"), "/xdg", "/srv/saves"},
        {"relative override kept as given", fs::path("run/data"), "/xdg", "run/data"},
        {"empty override counts as none", fs::path(), "/xdg", "/xdg/velmora"},
        {"absolute XDG", std::nullopt, "/xdg/data", "/xdg/data/velmora"},
        {"relative XDG ignored", std::nullopt, "xdg/data", "/home/player/.local/share/velmora"},
        {"empty XDG ignored", std::nullopt, "", "/home/player/.local/share/velmora"},
        {"no XDG", std::nullopt, std::nullopt, "/home/player/.local/share/velmora"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One guard per row, so a variable set for one case cannot reach the next. HOME is fixed
        // for all rows to keep the expected paths independent of the account running the tests.
        EnvironmentGuard env;
        env.Set("HOME", "/home/player");
        env.Set("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(ResolveDataFolder(c.override), c.expected);
    }
}

// An unset HOME and a relative one must both be passed over. The account's real home differs
// between machines, so only the shape of the result is checked: absolute and ending in
// share/velmora.
TEST(DataFolder, WithoutUsableHomeFallsBackToTheAccountsHome) {
    for (const std::optional<std::string>& home :
         {std::optional<std::string>(), std::optional<std::string>("rel")}) {
        EnvironmentGuard env;
        env.Set("HOME", home);
        // Must be cleared here, because an absolute XDG_DATA_HOME would win before HOME mattered.
        env.Set("XDG_DATA_HOME", std::nullopt);
        const fs::path folder = ResolveDataFolder(std::nullopt);
        EXPECT_TRUE(folder.is_absolute()) << folder;
        EXPECT_EQ(folder.filename(), "velmora");
        EXPECT_EQ(folder.parent_path().filename(), "share");
    }
}

TEST(DataFolder, EnsureFolderCreatesParentsAndRefusesWhatIsNotAFolder) {
    TempFolder temp;
    std::string error;
    const fs::path nested = temp / "a" / "b" / "velmora";
    EXPECT_TRUE(EnsureFolder(nested, &error)) << error;
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(EnsureFolder(nested, &error)) << "an existing folder is fine";

    WriteText(temp / "file", "x");
    EXPECT_FALSE(EnsureFolder(temp / "file", &error));
    EXPECT_FALSE(error.empty());
    // Cleared so that the text checked below has to come from the next call.
    error.clear();
    // The parent is a plain file, so no folder can be made beneath it.
    EXPECT_FALSE(EnsureFolder(temp / "file" / "below", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(EnsureFolder(fs::path(), &error));
}

TEST(DataFolder, FoldersItMakesAreThePlayersAloneAndExistingOnesKeepTheirMode) {
    TempFolder temp;
    const auto mode = [](const fs::path& folder) {
        // The mask drops the file type and keeps the permission bits. A failed stat gives 0, which
        // matches neither 0755 nor 0700, so a missing folder fails the comparison.
        struct stat st {};
        return ::stat(folder.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    fs::create_directory(temp / "shared");
    // Set explicitly because the mode create_directory leaves depends on the process's umask.
    fs::permissions(temp / "shared", fs::perms(0755));
    std::string error;
    ASSERT_TRUE(EnsureFolder(temp / "shared" / "data" / "velmora", &error)) << error;
    EXPECT_EQ(mode(temp / "shared"), 0755u);
    // The intermediate folder must be as private as the last one, not just the folder that was
    // asked for.
    EXPECT_EQ(mode(temp / "shared" / "data"), 0700u);
    EXPECT_EQ(mode(temp / "shared" / "data" / "velmora"), 0700u);
}

TEST(DataFolderLock, OneHolderAtATimeAndFreeAgainWhenItEnds) {
    TempFolder folder;
    std::string error;
    {
        DataFolderLock first;
        ASSERT_EQ(first.Take(folder.Path(), &error), DataFolderLock::Outcome::Held) << error;
        // A lock on its own open file, as a second process has: refused while the first holds it.
        DataFolderLock second;
        EXPECT_EQ(second.Take(folder.Path(), &error), DataFolderLock::Outcome::InUse);
        EXPECT_EQ(error, "another running game is using it");
    }
    // The inner scope has ended, so the first holder's destructor has let the lock go and a new
    // object can take it.
    DataFolderLock later;
    EXPECT_EQ(later.Take(folder.Path(), &error), DataFolderLock::Outcome::Held) << error;
    // An object that already holds its lock answers Held whatever folder it is given; the fresh
    // object below gets Unavailable for the same missing folder.
    EXPECT_EQ(later.Take(folder / "missing", &error), DataFolderLock::Outcome::Held) << "already held";
    DataFolderLock nowhere;
    EXPECT_EQ(nowhere.Take(folder / "missing", &error), DataFolderLock::Outcome::Unavailable);
}

TEST(DataFolderLock, ALockFileThatIsNotAPlainFileIsRefusedNotSkipped) {
    const struct {
        const char* what;
        // Puts something other than a plain file at the lock's path before Take runs. The lambdas
        // capture nothing, so they convert to this plain function pointer.
        void (*plant)(const fs::path& lock);
    } cases[] = {
        {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }},
        {"a link to a file",
         [](const fs::path& lock) {
             WriteText(lock.parent_path() / "elsewhere", "");
             fs::create_symlink(lock.parent_path() / "elsewhere", lock);
         }},
        {"a dangling link",
         [](const fs::path& lock) { fs::create_symlink(lock.parent_path() / "nothing", lock); }},
        {"a FIFO", [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        c.plant(folder / "velmora.lock");
        DataFolderLock lock;
        std::string error;
        EXPECT_EQ(lock.Take(folder.Path(), &error), DataFolderLock::Outcome::NotAFile) << c.what;
        EXPECT_NE(error.find("velmora.lock in it is not a plain file"), std::string::npos)
            << c.what << ": " << error;
        // An open that followed the dangling link and created its target would leave this file
        // behind.
        EXPECT_FALSE(fs::exists(folder / "nothing")) << c.what << ": a link is never followed";
    }
}

} // namespace
} // namespace engine::io
