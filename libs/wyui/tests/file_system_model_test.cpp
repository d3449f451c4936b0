// The real file system model over temporary trees: listings and their order, links and loops, the
// lexical path operations, the home folder's fallbacks and folders that cannot be read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "test_support/temp_dir.h"
#include "wyui/file_system_model.h"
#include "wyui_test/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using wy::ui::FileSystemModel;
using wy::ui::RealFileSystemModel;

using Entry = FileSystemModel::Entry;

// Binary mode keeps the byte count on disk equal to content.size(), which the size checks rely on.
// The temporary stream closes at the end of the statement, so the data is written before the
// caller lists the folder.
void touch(const fs::path& path, const std::string& content = {}) {
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> names(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.name);
    return out;
}

// The result points into entries, so it holds only while that vector lives unchanged. An absent
// name gives null.
const Entry* find(const std::vector<Entry>& entries, const std::string& name) {
    for (const Entry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// Sets or unsets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    // A null value unsets the variable, an empty string sets it to empty. The old value has to be
    // saved first, or the destructor would restore the test's own value.
    void set(const char* name, const char* value) {
        remember(name);
        if (value == nullptr)
            ::unsetenv(name);
        else
            ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    // Only the first call for a name saves anything, so setting a variable twice still restores
    // the value from before the test.
    void remember(const char* name) {
        for (const auto& s : saved_)
            if (s.first == name) return;
        const char* old = std::getenv(name);
        // Copied, because a later setenv or unsetenv may invalidate the pointer from getenv.
        // nullopt marks a variable that was not set, so the destructor unsets it again instead of
        // leaving it empty.
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(FileSystemModel, ListsNothingForWhatIsNotAReadableFolder) {
    test_support::TempDir t;
    touch(t.path() / "plain.txt");
    const RealFileSystemModel model;
    for (const std::string& folder : {t.file("missing"), t.file("plain.txt"), std::string()}) {
        SCOPED_TRACE(folder);
        EXPECT_THAT(model.list(folder), IsEmpty());
    }
}

TEST(FileSystemModel, ListsFoldersFirstThenLowerCasedNamesKeepingTheIterationOrderOfEqualOnes) {
    test_support::TempDir t;
    for (const char* name : {"b", "A", "a"}) touch(t.path() / name, "xyz");
    // By name alone Z would come last, so its first place can come only from the folder rule.
    fs::create_directory(t.path() / "Z");
    // A and a compare equal lower-cased: they keep the order the folder iteration gives them.
    std::vector<std::string> iteration;
    for (const fs::directory_entry& e : fs::directory_iterator(t.path()))
        if (e.path().filename() == "A" || e.path().filename() == "a")
            iteration.push_back(e.path().filename().string());
    // A and a must exist as two files, which needs a case-sensitive file system; both elements are
    // indexed below.
    ASSERT_EQ(iteration.size(), 2u);

    const std::vector<Entry> listed = RealFileSystemModel().list(t.path().string());
    EXPECT_THAT(names(listed), ElementsAre("Z", iteration[0], iteration[1], "b"));
    EXPECT_TRUE(listed[0].isFolder);
    EXPECT_EQ(listed[0].size, 0u);
    EXPECT_FALSE(listed[3].isFolder);
    EXPECT_EQ(listed[3].size, 3u);
}

TEST(FileSystemModel, EntryOrderComparesLowerCasedBytesUnsigned) {
    const auto less = [](std::string a, std::string b) { return Entry{a, false, 0} < Entry{b, false, 0}; };
    // A byte above 0x7f sorts after every ASCII letter: compared as a signed char it would come first.
    EXPECT_TRUE(less("z", "\xc3\xa9"));
    // The first bytes decide: 0xc3 is 195 unsigned, above 122 for z, but -61 as a signed char.
    EXPECT_FALSE(less("\xc3\xa9", "z"));
    EXPECT_TRUE(less("ab", "ABC")) << "a prefix comes first";
    EXPECT_TRUE(less("B", "c"));
    // Neither is less than the other, so the sort sees them as equal and only a stable sort keeps
    // their order.
    EXPECT_FALSE(less("a", "A"));
    EXPECT_FALSE(less("A", "a"));
    EXPECT_TRUE((Entry{"zz", true, 0} < Entry{"a", false, 0})) << "folders first";
    EXPECT_FALSE((Entry{"a", false, 0} < Entry{"zz", true, 0}));
}

TEST(FileSystemModel, SortEntriesIsStableAndPutsFoldersFirst) {
    // The sizes number the starting positions 1 to 7, so names that are equal in lower case can be
    // told apart after sorting.
    std::vector<Entry> entries = {{"b", false, 1}, {"\xc3\xa9", false, 2}, {"A", false, 3}, {"z", true, 4},
                                  {"a", false, 5}, {"B", false, 6},        {"Y", true, 7}};
    wy::ui::sortEntries(entries);
    EXPECT_THAT(names(entries), ElementsAre("Y", "z", "A", "a", "b", "B", "\xc3\xa9"));
    // Equal names keep their order on a second sort too.
    std::vector<Entry> again = entries;
    wy::ui::sortEntries(again);
    EXPECT_EQ(again[2].size, 3u);
    EXPECT_EQ(again[3].size, 5u);
    EXPECT_EQ(again[4].size, 1u);
    EXPECT_EQ(again[5].size, 6u);
}

TEST(FileSystemModel, LinksListAsWhatTheyPointToAndBrokenOrLoopingOnesAsEmptyFiles) {
    test_support::TempDir t;
    fs::create_directory(t.path() / "target");
    fs::create_directory_symlink(t.path() / "target", t.path() / "folderLink");
    // Creating a link does not resolve its target, so a link may point to nothing, to itself, or
    // to loopB before that exists.
    fs::create_symlink(t.path() / "nowhere", t.path() / "broken");
    fs::create_symlink(t.path() / "self", t.path() / "self");
    fs::create_symlink(t.path() / "loopB", t.path() / "loopA");
    fs::create_symlink(t.path() / "loopA", t.path() / "loopB");
    const RealFileSystemModel model;

    const auto start = std::chrono::steady_clock::now();
    const std::vector<Entry> listed = model.list(t.path().string());
    EXPECT_THAT(names(listed), ElementsAre("folderLink", "target", "broken", "loopA", "loopB", "self"));
    for (const char* name : {"broken", "self", "loopA", "loopB"}) {
        SCOPED_TRACE(name);
        const Entry* e = find(listed, name);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->isFolder);
        EXPECT_EQ(e->size, 0u);
        EXPECT_FALSE(model.isDirectory(t.file(name)));
        EXPECT_THAT(model.list(t.file(name)), IsEmpty());
    }
    EXPECT_TRUE(model.isDirectory(t.file("folderLink")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "a loop must not hang";
}

TEST(FileSystemModel, IsDirectoryOnlyForExistingFolders) {
    test_support::TempDir t;
    touch(t.path() / "f");
    const RealFileSystemModel model;
    EXPECT_TRUE(model.isDirectory(t.path().string()));
    EXPECT_TRUE(model.isDirectory(t.path().string() + "/"));
    EXPECT_FALSE(model.isDirectory(t.file("f")));
    EXPECT_FALSE(model.isDirectory(t.file("missing")));
    EXPECT_FALSE(model.isDirectory(""));
}

TEST(FileSystemModel, JoinAndParentPathAreLexical) {
    const RealFileSystemModel model;
    const std::string cwd = fs::current_path().string();
    test_support::TempDir t;
    // The same cases at the top of the disk and under a real folder: neither looks at the disk.
    for (const std::string& root : {std::string(), t.path().string()}) {
        SCOPED_TRACE("root '" + root + "'");
        EXPECT_EQ(model.join(root + "/u/v", "../x"), root + "/u/x");
        EXPECT_EQ(model.join(root + "/a/", "b"), root + "/a/b");
        EXPECT_EQ(model.join(root + "/a", "b/"), root + "/a/b/");
        // The joined path is normalised: the double slash and the dot go, and ".." removes c but
        // leaves the slash after b.
        EXPECT_EQ(model.join(root + "/a//b/./c", ".."), root + "/a/b/");
        EXPECT_EQ(model.parentPath(root + "/u/v"), root + "/u");
        // A trailing slash counts as an empty last component, so only the slash is dropped.
        EXPECT_EQ(model.parentPath(root + "/u/v/"), root + "/u/v");
        // Normalised first to "/u/w", so the parent is "/u" and not "/u/v/..".
        EXPECT_EQ(model.parentPath(root + "/u/v/../w"), root + "/u");
    }
    EXPECT_EQ(model.join("/u/v", "/etc"), "/etc");
    EXPECT_EQ(model.join("rel", "f"), cwd + "/rel/f");
    EXPECT_EQ(model.parentPath("/"), "/");
    EXPECT_EQ(model.parentPath("rel"), cwd);
}

TEST(FileSystemModel, HomePathFallsBackThroughTheVariablesToTheWorkingDirectory) {
    const std::string cwd = fs::current_path().string();
    struct Case {
        const char* home;
        const char* profile;
        const char* drive;
        const char* homePath;
        std::string expected;
    };
    // The first four columns are HOME, USERPROFILE, HOMEDRIVE and HOMEPATH, tried in that order
    // with the last two joined. Empty counts as unset. The fourth row shows that a drive alone is
    // not enough, the last that the value comes back without normalising.
    const std::vector<Case> cases = {
        {"/home/u", "C:\\Users\\p", "C:", "\\x", "/home/u"},
        {"", "C:\\Users\\p", nullptr, nullptr, "C:\\Users\\p"},
        {nullptr, "", "C:", "\\Users\\d", "C:\\Users\\d"},
        {nullptr, nullptr, "C:", "", cwd},
        {"", nullptr, nullptr, nullptr, cwd},
        {"/not/normal/../as/found/", nullptr, nullptr, nullptr, "/not/normal/../as/found/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Made inside the loop, so each case restores the environment before the next. All four
        // variables are set every time to keep out values from the machine running the test.
        ScopedEnv env;
        env.set("HOME", c.home);
        env.set("USERPROFILE", c.profile);
        env.set("HOMEDRIVE", c.drive);
        env.set("HOMEPATH", c.homePath);
        EXPECT_EQ(RealFileSystemModel().homePath(), c.expected);
    }
}

TEST(FileSystemModel, AFolderThatCannotBeReadListsEmpty) {
    test_support::TempDir t;
    // The checks run unprivileged, so others must be able to enter the temporary folder; otherwise
    // isDirectory could not even reach the locked one.
    fs::permissions(t.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const fs::path locked = t.path() / "locked";
    fs::create_directory(locked);
    touch(locked / "inside");
    fs::permissions(locked, fs::perms::none);
    // Root passes permission checks, so this must run without its rights. The result numbers the
    // first check that failed; 0 means none did.
    const int failed = wy::test::unprivileged([&] {
        const RealFileSystemModel model;
        if (!model.list(locked.string()).empty()) return 1;
        // Reading a folder's type needs search permission on its parent only, so a locked folder
        // still counts as one.
        if (!model.isDirectory(locked.string())) return 2;
        if (model.isDirectory((locked / "inside").string())) return 3; // its entries cannot be searched
        return 0;
    });
    EXPECT_EQ(failed, 0);
    // Reached even after a failure, since EXPECT does not end the test. The owner needs these
    // rights back before the file inside can be deleted.
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(FileSystemModel, NamesThatAreNotUtf8AreKeptByteForByte) {
    test_support::TempDir t;
    // The byte 0xff never occurs in valid UTF-8, so a conversion would change or reject the name.
    // The file system must accept such names.
    const std::string name = "a\xff.txt";
    touch(t.path() / name, "12");
    const std::vector<Entry> listed = RealFileSystemModel().list(t.path().string());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, name);
    EXPECT_EQ(listed[0].size, 2u);
    EXPECT_EQ(RealFileSystemModel().join(t.path().string(), name), t.path().string() + "/" + name);
}

} // namespace
