// Files, paths and folders.
#include "core/files.h"

#include "files_internal.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(Files, ReadAndWriteWholeFilesByteForByte) {
    TempDir dir;
    const std::string path = dir.file("data.bin");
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
    EXPECT_EQ(errorOf([&] { core::writeFile(dir.path().string(), "x"); }),
              "cannot open file for writing: " + dir.path().string());
    EXPECT_EQ(errorOf([&] { core::readFile(dir.path().string()); }),
              "error while reading file: " + dir.path().string());
}

TEST(Files, FailedRenameLeavesTheOldFileIntact) {
    TempDir dir;
    const std::string path = dir.file("save.json");
    put(path, "the user's work");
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
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = errorOf([&] { core::writeFile(path, std::string(100, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(error, "error while writing file: " + path);
    EXPECT_EQ(core::readFile(path), "old settings");
    EXPECT_EQ(core::listFiles(dir.path().string(), {}, false), std::vector<std::string>{"settings.json"});
}

TEST(Files, WriteKeepsPermissionsAndFollowsLinks) {
    TempDir dir;
    const std::string path = dir.file("private.json");
    put(path, "a");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    core::writeFile(path, "b");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const std::string link = dir.file("link.json");
    fs::create_symlink(path, link);
    core::writeFile(link, "through the link");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(core::readFile(path), "through the link");
}

TEST(Files, WriteIntoAPipeOrDeviceInPlace) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = core::readFile(fifo); });
    core::writeFile(fifo, "through the pipe");
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_NO_THROW(core::writeFile("/dev/null", "discarded"));
}

TEST(Files, EnsureDirectory) {
    TempDir dir;
    const std::string folder = dir.file(".morl_tracing");
    core::ensureDirectory(folder);
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NO_THROW(core::ensureDirectory(folder));
    const std::string file = dir.file("plain");
    put(file, "x");
    EXPECT_NO_THROW(core::ensureDirectory(file)) << "an existing file is left alone";
    const std::string deep = dir.file("a/b");
    EXPECT_EQ(errorOf([&] { core::ensureDirectory(deep); }),
              "Unable to create the directory " + deep + "\nError: No such file or directory");
}

TEST(Files, HomeDirectory) {
    const char* saved = std::getenv("HOME");
    const std::string savedHome = saved ? saved : "";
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
    if (saved) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(Files, ExecutablePath) {
    const std::string exe = core::executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(core::fileNamePart(exe), "core_tests");
    EXPECT_EQ(core::executableDirectory() + "/core_tests", exe);
}

TEST(Paths, SplittingAndTrimming) {
    EXPECT_EQ(core::directoryPart("a/b\\c.txt"), "a/b\\");
    EXPECT_EQ(core::directoryPart("c.txt"), "");
    EXPECT_EQ(core::directoryPart("/"), "/");
    EXPECT_EQ(core::fileNamePart("a/b\\c.txt"), "c.txt");
    EXPECT_EQ(core::fileNamePart("dir/"), "");
    EXPECT_EQ(core::fileNamePart("c.txt"), "c.txt");

    EXPECT_EQ(core::trim(" \t a b \t"), "a b");
    EXPECT_EQ(core::trim(" \t \t"), "");
    EXPECT_EQ(core::trim("\nx\n"), "\nx\n");

    using V = std::vector<std::string>;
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
    fs::create_directory(dir.path() / "folder.csv");
    fs::create_directory_symlink(dir.path() / "x", dir.path() / "link.csv");
    const std::string root = dir.path().string();
    using V = std::vector<std::string>;
    EXPECT_EQ(core::listFiles(root, {"*.csv"}, false), (V{"B.csv", "a.csv", "b.csv", "link.csv"}));
    EXPECT_EQ(core::listFiles(root, {"*.csv"}, true),
              (V{"B.csv", "a.csv", "b.csv", "link.csv", "x/c.csv", "x/y/d.csv"}));
    EXPECT_EQ(core::listFiles(root, {"*.txt", "a*"}, false), (V{"a.csv", "notes.txt"}));
    EXPECT_EQ(core::listFiles(root, {}, false), (V{"B.csv", "a.csv", "b.csv", "link.csv", "notes.txt"}));
    EXPECT_EQ(core::listFiles(root + "/missing", {}, true), V{});
}

} // namespace
