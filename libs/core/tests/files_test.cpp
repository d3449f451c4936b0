// Files, paths and folders.
#include "core/files.h"

#include "files_internal.h"
#include "test_support/file_size_limit.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// Exercises whole-file reading and writing, links, permissions, folders, path splitting and
// wildcard matching on real files in a fresh temporary folder per case. Files are prepared with
// this plain stream writer rather than core::writeFile, so the code under test does not build its
// own starting state. errorOf turns an exception into text to compare, and filesIn lists what is
// left, which exposes forgotten temporary files. Tests that need an ordinary user go through
// runAsNobodyInstead when started as root.
void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Success gives the fixed text "(no exception)", so a call expected to succeed can be compared in
// the same way as one expected to fail. An exception not derived from std::runtime_error passes
// through and fails the test.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no exception)";
}

// An empty pattern list accepts every name. The listing goes into subfolders and gives names
// relative to the folder, such as "closed/new.txt", so a stray file deeper down shows as well.
std::vector<std::string> filesIn(const TempDir& dir) {
    return core::listFiles(dir.path().string(), {}, true);
}

// Environment variable set in the child before setpriv starts. runAsNobodyInstead looks for it, so
// a child that is still root fails instead of starting yet another child.
constexpr const char* rerunMark = "QUORREL_TEST_UNPRIVILEGED";

// Runs the current test again in a child process as the user "nobody", through setpriv, and returns
// its exit status; -1 with `why` set when no such user can be used.
int rerunAsNobody(std::string& why) {
    const passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr) {
        why = "there is no user \"nobody\"";
        return -1;
    }
    const std::string uid = "--reuid=" + std::to_string(pw->pw_uid);
    const std::string gid = "--regid=" + std::to_string(pw->pw_gid);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // Limits the child to the running test, for example
    // "--gtest_filter=Files.WriteFollowsTheUsersPermissions"; without it the child would run the
    // whole program.
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // The build folder may lie where that user cannot reach (under /root), so the test program is handed
    // over as an open descriptor, which the child inherits.
    const int exe = ::open("/proc/self/exe", O_RDONLY);
    if (exe < 0) {
        why = "the test program cannot be opened";
        return -1;
    }
    // The path is resolved by whichever process opens it. It works in the child because fork keeps
    // the descriptor number and the descriptor was opened without close-on-exec, so it also
    // survives the start of setpriv.
    const std::string exePath = "/proc/self/fd/" + std::to_string(exe);
    const pid_t pid = ::fork();
    // In the child, execlp returns only on failure. _exit then ends it without running exit
    // handlers or flushing output buffers copied from the parent; 127 tells the parent that the
    // program never started.
    if (pid == 0) {
        ::setenv(rerunMark, "1", 1);
        ::execlp("setpriv", "setpriv", uid.c_str(), gid.c_str(), "--clear-groups", exePath.c_str(),
                 filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(exe);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        why = "no child process";
        return -1;
    }
    // 127 is kept apart from a test failure: the caller skips the test for it, while other
    // non-zero statuses count as failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        why = "setpriv cannot run the test as \"nobody\"";
        return -1;
    }
    // Death by a signal becomes 128 plus its number, for example 139 for signal 11. The result is
    // therefore neither 0, which means passed, nor negative, which means not run.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// For a test that only shows for an ordinary user: run as root, it runs again as "nobody" and reports
// that run's verdict (or skips when no such user can be had). The caller stops after calling it.
void runAsNobodyInstead() {
    // FAIL and GTEST_SKIP return from this function only, which is why each caller has its own
    // return after the call.
    if (std::getenv(rerunMark) != nullptr) FAIL() << "setpriv left the test running as root";
    std::string why;
    const int status = rerunAsNobody(why);
    if (status < 0) GTEST_SKIP() << "not checked: " << why;
    EXPECT_EQ(status, 0) << "the run as \"nobody\" failed (its output is above)";
}

TEST(Files, ReadAndWriteWholeFilesByteForByte) {
    TempDir dir;
    const std::string path = dir.file("data.bin");
    // The length is given because the text contains a zero byte, at which a plain literal would
    // end. The carriage return, newline and 0xff would show any text conversion.
    std::string text("a\0b\r\n\xff", 6);
    core::writeFile(path, text);
    EXPECT_EQ(core::readFile(path), text);
    core::writeFile(path, "short");
    EXPECT_EQ(core::readFile(path), "short") << "a rewrite replaces the whole file";
    core::writeFile(path, "");
    EXPECT_EQ(core::readFile(path), "");
    EXPECT_TRUE(core::fileExists(path));
    // Nothing but the file is left in the folder: the temporary copy is gone.
    EXPECT_EQ(core::listFiles(dir.path().string(), {}, false), std::vector<std::string>{"data.bin"});
}

TEST(Files, ErrorsNameThePath) {
    TempDir dir;
    const std::string missing = dir.file("missing.txt");
    EXPECT_FALSE(core::fileExists(missing));
    EXPECT_EQ(errorOf([&] { core::readFile(missing); }), "cannot open file for reading: " + missing);
    const std::string inMissingFolder = dir.file("nope/out.txt");
    EXPECT_EQ(errorOf([&] { core::writeFile(inMissingFolder, "x"); }),
              "cannot open file for writing: " + inMissingFolder);
    // A folder is refused with the same text as a file that cannot be opened, both for writing and
    // for reading.
    EXPECT_EQ(errorOf([&] { core::writeFile(dir.path().string(), "x"); }),
              "cannot open file for writing: " + dir.path().string());
    EXPECT_EQ(errorOf([&] { core::readFile(dir.path().string()); }),
              "cannot open file for reading: " + dir.path().string());

    // An empty path names no file, and nothing is made in the working folder.
    const fs::path saved = fs::current_path();
    // With the temporary folder as working folder, a file made for the empty name would show up in
    // filesIn below. The old working folder is restored before the checks, since it belongs to the
    // whole process.
    fs::current_path(dir.path());
    const std::string emptyError = errorOf([] { core::writeFile("", "x"); });
    fs::current_path(saved);
    EXPECT_EQ(emptyError, "cannot open file for writing: ");
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{});
}

TEST(Files, FailedRenameLeavesTheOldFileIntact) {
    TempDir dir;
    const std::string path = dir.file("save.json");
    put(path, "the user's work");
    // Stands in for rename and fails as it does across file systems. EXDEV must end in an error,
    // unlike the EPERM used in later tests, after which the file is written in place.
    auto failingRename = [](const char*, const char*) {
        errno = EXDEV;
        return -1;
    };
    EXPECT_EQ(errorOf([&] { core::detail::writeFileWith(path, "new", failingRename); }),
              "error while writing file: " + path);
    EXPECT_EQ(core::readFile(path), "the user's work");
    EXPECT_EQ(core::listFiles(dir.path().string(), {}, false), std::vector<std::string>{"save.json"});
}

TEST(Files, FailedWriteLeavesTheOldFileIntact) {
    TempDir dir;
    const std::string path = dir.file("settings.json");
    put(path, "old settings");
    // A file-size limit makes the write itself fail half-way (EFBIG instead of the signal).
    std::string error;
    {
        // The limit lasts only for this inner scope, so the checks below run without it. 100 bytes
        // against a limit of 4 makes the write fail after the file was opened, which gives a
        // different message from a failed open.
        test_support::FileSizeLimit limit(4);
        ASSERT_TRUE(limit.ok());
        error = errorOf([&] { core::writeFile(path, std::string(100, 'x')); });
    }
    EXPECT_EQ(error, "error while writing file: " + path);
    EXPECT_EQ(core::readFile(path), "old settings");
    EXPECT_EQ(core::listFiles(dir.path().string(), {}, false), std::vector<std::string>{"settings.json"});
}

// A failed write carries the system's reason, which describeError adds to the unchanged text; other
// exceptions are described by their text alone.
TEST(Files, WriteErrorsCarryTheSystemsReason) {
    TempDir dir;
    // Like errorOf, but returns the text of describeError, which adds the system's reason in
    // parentheses when the exception carries one.
    const auto described = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return core::describeError(e);
        }
        return std::string("no error");
    };
    const std::string path = dir.file("chip.json");
    put(path, "old");
    std::string tooLarge;
    {
        test_support::FileSizeLimit limit(4);
        ASSERT_TRUE(limit.ok());
        tooLarge = described([&] { core::writeFile(path, std::string(100, 'x')); });
    }
    EXPECT_EQ(tooLarge, "error while writing file: " + path + " (File too large)");

    const std::string inMissingFolder = dir.file("nope/out.txt");
    EXPECT_EQ(described([&] { core::writeFile(inMissingFolder, "x"); }),
              "cannot open file for writing: " + inMissingFolder + " (No such file or directory)");
    EXPECT_EQ(described([&] { core::writeFile(dir.path().string(), "x"); }),
              "cannot open file for writing: " + dir.path().string() + " (Is a directory)");
    // A plain runtime_error has no system code, so nothing is added in parentheses.
    EXPECT_EQ(described([] { throw std::runtime_error("plain"); }), "plain");
}

TEST(Files, WriteKeepsPermissionsAndFollowsLinks) {
    TempDir dir;
    const std::string path = dir.file("private.json");
    put(path, "a");
    // Writing goes through a new temporary file that takes the old one's place, so the old mode
    // has to be carried over to it. The mask 07777 below drops the file type bits from st_mode.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    core::writeFile(path, "b");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const std::string link = dir.file("link.json");
    fs::create_symlink(path, link);
    // Renaming onto the link's own name would replace the link with a regular file and leave the
    // target with "b". The two checks below catch both effects.
    core::writeFile(link, "through the link");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(core::readFile(path), "through the link");
}

TEST(Files, WriteThroughSymbolicLinks) {
    // Each link is written through and stays a link; the file at its end, missing or not, gets the text.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name, target
        std::string written;                                    // the name written to
        std::string reached;                                    // the file that must hold the text
    } cases[] = {
        {"existing target", {{"link", "file"}}, "link", "file"},
        {"missing target", {{"link", "made.json"}}, "link", "made.json"},
        {"chain to a missing target", {{"first", "second"}, {"second", "end.json"}}, "first", "end.json"},
        {"relative to the link's folder", {{"sub/link", "../up.json"}}, "sub/link", "up.json"},
        {"absolute", {{"link", "<dir>/abs.json"}}, "link", "abs.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir.path() / "sub");
        put(dir.file("file"), "old");
        // A symbolic link can be made before its target exists. A relative target counts from the
        // folder of the link, so "../up.json" in sub/link means up.json in the temporary folder.
        for (const auto& [name, target] : c.links) {
            std::string to = target;
            // The temporary folder is known only at run time, so the table writes "<dir>" for it.
            // Cutting off its 5 characters turns "<dir>/abs.json" into the folder's path followed
            // by "/abs.json".
            if (to.rfind("<dir>", 0) == 0) to = dir.path().string() + to.substr(5);
            fs::create_symlink(to, dir.path() / name);
        }
        core::writeFile(dir.file(c.written), "new");
        EXPECT_EQ(core::readFile(dir.file(c.reached)), "new");
        for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(dir.path() / link.first)) << link.first;
        // Builds the exact listing expected: the prepared file, the file reached and the links.
        // For "existing target" that is file, file, link, which becomes file, link. Sorting brings
        // duplicates together for unique and matches the order of the listing.
        std::vector<std::string> expected{"file", c.reached};
        for (const auto& link : c.links) expected.push_back(link.first);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(filesIn(dir), expected) << "no temporary file is left";
    }

    // Two links that point at each other never reach a file, and a link into a missing folder has
    // nowhere to create one. Both must give the open error and leave the links as they were.
    TempDir dir;
    fs::create_symlink("b", dir.path() / "a");
    fs::create_symlink("a", dir.path() / "b");
    EXPECT_EQ(errorOf([&] { core::writeFile(dir.file("a"), "x"); }),
              "cannot open file for writing: " + dir.file("a"));
    fs::create_symlink("no/such/folder.json", dir.path() / "lost");
    EXPECT_EQ(errorOf([&] { core::writeFile(dir.file("lost"), "x"); }),
              "cannot open file for writing: " + dir.file("lost"));
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"a", "b", "lost"}));
}

TEST(Files, WriteInPlaceWhereRenamingCannotServe) {
    const auto refusedRename = [](const char*, const char*) {
        errno = EPERM; // what a sticky folder answers to replacing another user's file
        return -1;
    };
    const std::string longName(250, 'n'); // no room left for the temporary file's longer name
    struct Case {
        const char* what;
        std::string written;
        std::vector<std::string> names; // every name that must show the new text
        bool refuseRename;
    } cases[] = {
        {"two hard links", "a.json", {"a.json", "b.json"}, false},
        {"the other hard link", "b.json", {"a.json", "b.json"}, false},
        {"a name as long as a name may be", longName, {longName}, false},
        {"replacing refused", "c.json", {"c.json"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        put(dir.file("a.json"), "old");
        // Both names share one inode. A rename would move only the written name to a new file and
        // leave the other name showing "old", so such a file has to be written in place.
        fs::create_hard_link(dir.path() / "a.json", dir.path() / "b.json");
        put(dir.file("c.json"), "old");
        put(dir.file(longName), "old");
        struct stat before;
        // The inode number is taken before the write. A file replaced by rename would have another
        // number afterwards, so equality shows that the existing file was written into.
        ASSERT_EQ(::stat(dir.file(c.written).c_str(), &before), 0);
        // Only the last case needs the refusal to be injected; the hard links and the long name
        // lead to the in-place write by themselves.
        if (c.refuseRename)
            core::detail::writeFileWith(dir.file(c.written), "new", refusedRename);
        else
            core::writeFile(dir.file(c.written), "new");
        for (const std::string& name : c.names) EXPECT_EQ(core::readFile(dir.file(name)), "new") << name;
        struct stat after;
        ASSERT_EQ(::stat(dir.file(c.written).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file itself was written";
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"a.json", "b.json", "c.json", longName}));
    }
}

TEST(Files, WriteFollowsTheUsersPermissions) {
    if (::geteuid() == 0) {
        // Root writes into any file and folder, so these cases only show for an ordinary user.
        runAsNobodyInstead();
        return;
    }
    TempDir dir;
    const std::string shared = dir.file("closed/shared.txt");
    const std::string created = dir.file("closed/new.txt");
    const std::string kept = dir.file("kept.txt");
    fs::create_directory(dir.path() / "closed");
    put(shared, "old");
    put(kept, "protected");
    // This file lies in a folder the user can write to, where a rename would succeed despite mode
    // 0444. The writer must therefore respect the file's own permission and not just that of the
    // folder.
    ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
    // Mode 0555 forbids new names in the folder, so no temporary file can be made there. The
    // existing shared.txt is still writable itself and can be rewritten in place; new.txt cannot
    // be created.
    ASSERT_EQ(::chmod((dir.path() / "closed").c_str(), 0555), 0);
    // The results are gathered first and checked only after the folder is writable again, since
    // its contents cannot be removed while it is closed.
    const std::string sharedError = errorOf([&] { core::writeFile(shared, "new"); });
    const std::string createError = errorOf([&] { core::writeFile(created, "x"); });
    const std::string keptError = errorOf([&] { core::writeFile(kept, "overwritten"); });
    const std::vector<std::string> left = filesIn(dir);
    ::chmod((dir.path() / "closed").c_str(), 0700);
    EXPECT_EQ(sharedError, "(no exception)") << "a writable file in a folder the user cannot write";
    EXPECT_EQ(core::readFile(shared), "new");
    EXPECT_EQ(createError, "cannot open file for writing: " + created);
    EXPECT_EQ(keptError, "cannot open file for writing: " + kept) << "a read-only file is not replaced";
    EXPECT_EQ(core::readFile(kept), "protected");
    EXPECT_EQ(left, (std::vector<std::string>{"closed/shared.txt", "kept.txt"}));
}

TEST(Files, RootWriteKeepsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "not checked: only root can give a file to another user";
    constexpr uid_t user = 4321;
    constexpr gid_t group = 4322;
    struct Case {
        const char* what;
        mode_t mode;
    } cases[] = {
        {"plain", 0640},
        {"set-group-ID, which a change of owner clears", 02750},
        {"set-user-ID", 04755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("users.json");
        put(path, "old");
        // The owner is changed before the mode because chown can clear the set-user-ID and
        // set-group-ID bits. In the other order the file might start without the bits this test
        // wants to see kept.
        ASSERT_EQ(::chown(path.c_str(), user, group), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        core::writeFile(path, "new");
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(core::readFile(path), "new");
        EXPECT_EQ(st.st_uid, user);
        EXPECT_EQ(st.st_gid, group);
        // The mask includes the set-ID bits, so losing them while the owner is restored on the new
        // file fails here: 04755 would come back as 0755.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

TEST(Files, WriteIntoAPipeOrDeviceInPlace) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a pipe for writing waits until someone opens it for reading, so the reader needs its
    // own thread. Replacing the pipe by rename would leave this thread waiting in open, and the
    // join below would not return.
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char buf[64];
        // read returns 0 once the writer has closed its end, which ends the loop. A failed open
        // gives a negative descriptor and skips the loop altogether.
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
            received.append(buf, static_cast<std::size_t>(n));
        if (fd >= 0) ::close(fd);
    });
    core::writeFile(fifo, "through the pipe");
    // The join must come before received is looked at: the string has no lock, and only the end of
    // the thread makes reading it here well defined.
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_NO_THROW(core::writeFile("/dev/null", "discarded"));
}

// Where a file is written in place, the room for the new text is taken before the old text is touched:
// a write the file-size limit stops leaves the old file byte for byte, and one that fits replaces it
// whole, longer or shorter.
TEST(Files, InPlaceWriteTakesRoomBeforeOverwriting) {
    const std::string old = "the old text of a week's tracing\n";
    const auto refusedRename = [](const char*, const char*) {
        errno = EPERM;
        return -1;
    };
    struct Case {
        const char* what;
        bool hardLink; // else the rename is refused
    } cases[] = {{"two hard links", true}, {"replacing refused", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("chip.json");
        put(path, old);
        if (c.hardLink) fs::create_hard_link(path, dir.path() / "other.json");
        // Each case reaches the in-place write by its own route: the second hard link rules out a
        // rename, while for a single name the rename is refused with EPERM.
        const auto write = [&](const std::string& text) {
            if (c.hardLink)
                core::writeFile(path, text);
            else
                core::detail::writeFileWith(path, text, refusedRename);
        };
        std::string error;
        {
            // The old text has 33 bytes, so the limit is 41. Overwriting straight away would get
            // past the whole old text before failing, so the old text survives only if the room
            // for all 4096 bytes is asked for first.
            test_support::FileSizeLimit limit(old.size() + 8);
            ASSERT_TRUE(limit.ok());
            try {
                write(std::string(4096, 'x'));
            } catch (const std::exception& e) {
                error = core::describeError(e);
            }
        }
        EXPECT_EQ(error, "error while writing file: " + path + " (File too large)");
        EXPECT_EQ(core::readFile(path), old);
        // The size must be back at 33 as well: room that was partly taken before the limit stopped
        // it may not stay attached to the file.
        EXPECT_EQ(fs::file_size(path), old.size());

        write("short");
        EXPECT_EQ(core::readFile(path), "short") << "the rest of the old text is cut off";
        // Far longer than the file, so this write has to extend it, while "short" above had to cut
        // it.
        const std::string longer(100000, 'y');
        write(longer);
        EXPECT_EQ(core::readFile(path), longer);
        const std::vector<std::string> expected = c.hardLink
                                                      ? std::vector<std::string>{"chip.json", "other.json"}
                                                      : std::vector<std::string>{"chip.json"};
        EXPECT_EQ(filesIn(dir), expected);
    }
}

// The case the in-place write exists for: a writable file in a folder the user may not write into.
TEST(Files, InPlaceWriteInAReadOnlyFolderKeepsTheOldFileWhenRoomRunsOut) {
    if (::geteuid() == 0) {
        // Root may write into any folder, so the temporary file would be made all the same.
        runAsNobodyInstead();
        return;
    }
    TempDir dir;
    const std::string path = dir.file("closed/chip.json");
    fs::create_directory(dir.path() / "closed");
    const std::string old = "{\"contexts\":[{\"context\":0}]}";
    put(path, old);
    ASSERT_EQ(::chmod((dir.path() / "closed").c_str(), 0555), 0);
    std::string error;
    {
        // With the limit at the present size the file cannot grow by a single byte, so the 1000
        // added spaces are refused while room is being taken.
        test_support::FileSizeLimit limit(old.size());
        ASSERT_TRUE(limit.ok());
        try {
            core::writeFile(path, old + std::string(1000, ' '));
        } catch (const std::exception& e) {
            error = core::describeError(e);
        }
    }
    // Both contents and the listing are read while the folder is still closed, and compared only
    // after its mode is restored for the clean-up.
    const std::string afterRefusal = core::readFile(path);
    // Without the limit the same path must be writable in place, here with a shorter text, so the
    // earlier refusal may not leave the file unusable.
    core::writeFile(path, "{}");
    const std::string afterWrite = core::readFile(path);
    const std::vector<std::string> left = filesIn(dir);
    ::chmod((dir.path() / "closed").c_str(), 0700);
    EXPECT_EQ(error, "error while writing file: " + path + " (File too large)");
    EXPECT_EQ(afterRefusal, old);
    EXPECT_EQ(afterWrite, "{}");
    EXPECT_EQ(left, std::vector<std::string>{"closed/chip.json"});
}

// Only regular files are read, links to them followed: a device, a pipe (also through a link) or a
// folder is refused at once with the reason, without waiting for a writer or reading without end.
TEST(Files, ReadsOnlyRegularFiles) {
    TempDir dir;
    const std::string regular = dir.file("chip.json");
    put(regular, "{}");
    const std::string fifo = dir.file("pipe.json");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, dir.path() / "link-to-pipe.json");
    fs::create_symlink(regular, dir.path() / "link.json");
    // /dev/zero delivers bytes without end, so the reader must look at the file type behind the
    // link before it reads.
    fs::create_symlink("/dev/zero", dir.path() / "zero.json");
    struct Case {
        std::string path;
        std::string error; // empty: read
    } cases[] = {
        {dir.file("link.json"), ""},
        {"/dev/zero", "cannot open file for reading: /dev/zero (not a regular file)"},
        {dir.file("zero.json"),
         "cannot open file for reading: " + dir.file("zero.json") + " (not a regular file)"},
        {fifo, "cannot open file for reading: " + fifo + " (not a regular file)"},
        {dir.file("link-to-pipe.json"),
         "cannot open file for reading: " + dir.file("link-to-pipe.json") + " (not a regular file)"},
        {dir.path().string(), "cannot open file for reading: " + dir.path().string() + " (Is a directory)"},
        {dir.file("missing"),
         "cannot open file for reading: " + dir.file("missing") + " (No such file or directory)"},
    };
    // Returns an empty string when nothing is thrown, which matches the empty error of the
    // readable case.
    const auto described = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const std::exception& e) {
            return core::describeError(e);
        }
        return std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The inner check compares the contents and is reached only if the read succeeds. For a
        // refused path the exception leaves before it, and the outer check compares the message.
        EXPECT_EQ(described([&] { EXPECT_EQ(core::readFile(c.path), "{}"); }), c.error);
        EXPECT_EQ(described([&] { EXPECT_EQ(core::FileText(c.path).view(), "{}"); }), c.error);
    }
    // Asking whether a pipe exists does not wait for a writer either.
    EXPECT_TRUE(core::fileExists(fifo));
}

// A produced text arrives whole and in order; a write that fails half-way stops taking pieces, keeps
// the old file and reports the error; a fallback to writing in place runs the producer again, twice.
TEST(Files, WriteProducedText) {
    TempDir dir;
    const std::string path = dir.file("big.json");
    std::string expected;
    // Makes 1000 pieces of 1000 bytes, one million in all. The letter changes with each piece and
    // starts again at 'a' after 26, so a lost or swapped piece alters the text. The parameter put
    // hides the file helper of that name.
    const auto produce = [&](const core::TextSink& put) {
        for (int i = 0; i < 1000; ++i) put(std::string(1000, static_cast<char>('a' + i % 26)));
    };
    // Runs the producer into a string first, so the expected text comes from the same source as
    // the file.
    produce([&](std::string_view piece) { expected += piece; });
    core::writeFile(path, produce);
    EXPECT_EQ(core::readFile(path), expected);

    put(path, "old");
    std::string error;
    {
        // 2500 bytes is enough for two pieces and half of the third, so the limit is hit while
        // most of the text is still to come.
        test_support::FileSizeLimit limit(2500);
        ASSERT_TRUE(limit.ok());
        error = errorOf([&] { core::writeFile(path, produce); });
    }
    EXPECT_EQ(error, "error while writing file: " + path);
    EXPECT_EQ(core::readFile(path), "old");

    // The producer is called once per attempt and must give the same text each time. A producer
    // that used up its source on the first call would have nothing left for the in-place write.
    int runs = 0;
    const auto refusedRename = [](const char*, const char*) {
        errno = EPERM;
        return -1;
    };
    core::detail::writeFileWith(
        path,
        [&](const core::TextSink& put) {
            ++runs;
            put("new ");
            put("text");
        },
        refusedRename);
    EXPECT_EQ(runs, 3) << "into the temporary file, measured for the room in place, and in place";
    EXPECT_EQ(core::readFile(path), "new text");
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"big.json"});
}

// FileText reads what readFile reads, small or large, with its errors.
TEST(Files, FileTextReadsWhatReadFileReads) {
    TempDir dir;
    // 9 << 20 is 9,437,184 bytes. Every 4093rd byte is then changed to a value that depends on its
    // position, so a block that is missing or out of place does not go unnoticed among equal
    // letters.
    std::string large(9 << 20, 'x');
    for (std::size_t i = 0; i < large.size(); i += 4093) large[i] = static_cast<char>(i % 251);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {{"empty", ""}, {"small", "{\"contexts\":[]}"}, {"large", large}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        put(path, c.text);
        core::FileText file(path);
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of nine
        // megabytes.
        EXPECT_TRUE(file.view() == c.text);
        // After release the view must be empty rather than still point at the text that was given
        // up.
        file.release();
        EXPECT_TRUE(file.view().empty());
    }

    const std::string missing = dir.file("missing");
    // The braces matter: with parentheses, core::FileText(missing); would declare a new variable
    // called missing instead of opening the file.
    EXPECT_EQ(errorOf([&] { core::FileText{missing}; }), "cannot open file for reading: " + missing);
    EXPECT_EQ(errorOf([&] { core::FileText{dir.path().string()}; }),
              "cannot open file for reading: " + dir.path().string());
}

TEST(Files, EnsureDirectory) {
    TempDir dir;
    const std::string folder = dir.file(".morl_tracing");
    core::ensureDirectory(folder);
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The new folder is open to its owner alone, with no rights for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NO_THROW(core::ensureDirectory(folder));
    const std::string file = dir.file("plain");
    put(file, "x");
    EXPECT_NO_THROW(core::ensureDirectory(file)) << "an existing file is left alone";
    // Only the last part of a path is created. Here the parent "a" does not exist, so the call
    // fails with the system's reason.
    const std::string deep = dir.file("a/b");
    EXPECT_EQ(errorOf([&] { core::ensureDirectory(deep); }),
              "Unable to create the directory " + deep + "\nError: No such file or directory");
}

TEST(Files, HomeDirectory) {
    const char* saved = std::getenv("HOME");
    // Copied because the calls of setenv below may overwrite or free the text that getenv
    // returned. The pointer itself serves later only to tell whether HOME was set.
    const std::string savedHome = saved ? saved : "";
    // The starting text shows that the result is really assigned: HOME set to nothing counts as
    // set and must give an empty string, not "junk" and not the password database's folder.
    std::string out = "junk";
    ::setenv("HOME", "", 1);
    EXPECT_TRUE(core::homeDirectory(out));
    EXPECT_EQ(out, "");
    ::setenv("HOME", "/home/tracer", 1);
    EXPECT_TRUE(core::homeDirectory(out));
    EXPECT_EQ(out, "/home/tracer");
    ::unsetenv("HOME");
    EXPECT_TRUE(core::homeDirectory(out)) << "falls back to the password database";
    EXPECT_FALSE(out.empty());
    // If HOME was not set at the start, the unsetenv above has already restored that state.
    if (saved) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(Files, ExecutablePath) {
    const std::string exe = core::executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(core::fileNamePart(exe), "core_tests");
    // The folder comes without a trailing slash, unlike the result of directoryPart, which keeps
    // its separator.
    EXPECT_EQ(core::executableDirectory() + "/core_tests", exe);
}

TEST(Paths, SplittingAndTrimming) {
    // Both slash and backslash separate. The directory part keeps the last separator, so directory
    // and file name joined give the original path again.
    EXPECT_EQ(core::directoryPart("a/b\\c.txt"), "a/b\\");
    EXPECT_EQ(core::directoryPart("c.txt"), "");
    EXPECT_EQ(core::directoryPart("/"), "/");
    EXPECT_EQ(core::fileNamePart("a/b\\c.txt"), "c.txt");
    EXPECT_EQ(core::fileNamePart("dir/"), "");
    EXPECT_EQ(core::fileNamePart("c.txt"), "c.txt");

    EXPECT_EQ(core::trim(" \t a b \t"), "a b");
    EXPECT_EQ(core::trim(" \t \t"), "");
    // Only spaces and tabs are trimmed; line breaks stay.
    EXPECT_EQ(core::trim("\nx\n"), "\nx\n");

    using V = std::vector<std::string>;
    // There is one piece more than there are separators: three commas give four pieces, the last
    // of them empty, and an empty text gives one empty piece.
    EXPECT_EQ(core::split("a,,b,", ','), (V{"a", "", "b", ""}));
    EXPECT_EQ(core::split("", ','), (V{""}));
    EXPECT_EQ(core::split("abc", ','), (V{"abc"}));
}

TEST(Paths, WildcardMatch) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // '?' stands for exactly one character and '*' for any number, also none; case counts.
    // "mississippi" and "abcabd" need a second try: "*abd" first meets "abc", fails at the 'c' and
    // must let the star take more. "a*?*b" needs at least one character between a and b, so "ab"
    // fails.
    const Case cases[] = {
        {"en.csv", "*.csv", true},
        {".csv", "*.csv", true},
        {"en.csv.bak", "*.csv", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"EN.CSV", "*.csv", false},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"abc", "**", true},
        {"aXbYc", "a*b*c", true},
        {"aXbY", "a*b*c", false},
        {"mississippi", "*sip*", true},
        {"abcabd", "*abd", true},
        {"ab", "a*?*b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " ~ " << c.pattern);
        EXPECT_EQ(core::wildcardMatch(c.name, c.pattern), c.match);
    }
}

TEST(Files, ListFiles) {
    TempDir dir;
    for (const char* name : {"b.csv", "a.csv", "notes.txt", "x/c.csv", "x/y/d.csv", "B.csv"}) {
        fs::create_directories((dir.path() / name).parent_path());
        put(dir.file(name), "");
    }
    // The name fits the pattern, but a folder is not a file and must be missing from every
    // listing.
    fs::create_directory(dir.path() / "folder.csv");
    // A link to a folder is listed under its own name but not entered: otherwise the recursive
    // listing would also hold link.csv/c.csv, and a link to a parent folder could lead round in
    // circles.
    fs::create_directory_symlink(dir.path() / "x", dir.path() / "link.csv");
    const std::string root = dir.path().string();
    using V = std::vector<std::string>;
    // The order goes by byte value, so "B.csv" comes before "a.csv" whatever order the folder
    // delivers.
    EXPECT_EQ(core::listFiles(root, {"*.csv"}, false), (V{"B.csv", "a.csv", "b.csv", "link.csv"}));
    EXPECT_EQ(core::listFiles(root, {"*.csv"}, true),
              (V{"B.csv", "a.csv", "b.csv", "link.csv", "x/c.csv", "x/y/d.csv"}));
    // A name is listed if it fits at least one pattern, and the result is sorted as a whole: a.csv
    // comes first although its pattern is second.
    EXPECT_EQ(core::listFiles(root, {"*.txt", "a*"}, false), (V{"a.csv", "notes.txt"}));
    EXPECT_EQ(core::listFiles(root, {}, false), (V{"B.csv", "a.csv", "b.csv", "link.csv", "notes.txt"}));
    // A missing folder gives an empty list instead of an exception.
    EXPECT_EQ(core::listFiles(root + "/missing", {}, true), V{});
}

} // namespace
