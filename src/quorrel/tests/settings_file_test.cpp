// The life of config.json: created with the defaults, read, written back only when changed, and never
// overwritten when it holds something the program cannot read.
#include "settings_file.h"

#include "core/files.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include <sys/stat.h>

namespace {

// Points HOME at a temporary folder for the test's life.
class SettingsFileTest : public testing::Test {
protected:
    // HOME belongs to the whole process, so the old value is kept for TearDown. It is copied into
    // a string because setenv may invalidate the pointer getenv returned.
    void SetUp() override {
        const char* old = std::getenv("HOME");
        // Unset and empty are different states, so a HOME that was missing is removed again
        // afterwards, not set to "".
        hadHome_ = old != nullptr;
        if (hadHome_) oldHome_ = old;
        ::setenv("HOME", home_.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadHome_)
            ::setenv("HOME", oldHome_.c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    std::string configPath() const { return home_.file(".morl_tracing/config.json"); }

    // A new folder for each test, so every test starts without a config file.
    test_support::TempDir home_;
    bool hadHome_ = false;
    std::string oldHome_;
};

TEST_F(SettingsFileTest, FirstRunWritesTheDefaults) {
    AppSettings s;
    std::ostringstream err;
    const SettingsFile file = loadSettingsFile(s, err);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(s.configDir, home_.path().string() + "/.morl_tracing/");
    EXPECT_EQ(file.path, configPath());
    EXPECT_EQ(core::readFile(configPath()), settingsText(AppSettings()));
    struct stat st;
    ASSERT_EQ(::stat(s.configDir.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: access for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsFileTest, UnchangedSettingsLeaveTheFileAsItIs) {
    core::ensureDirectory(home_.file(".morl_tracing"));
    // The comment, the spacing and the extra key would hardly survive a rewrite from the settings,
    // so identical text shows that nothing was written.
    core::writeFile(configPath(), "{ /* mine */ \"ui_scale\": 1.5, \"extra\": 1 }");
    AppSettings s;
    std::ostringstream err;
    const SettingsFile file = loadSettingsFile(s, err);
    EXPECT_EQ(s.ui_scale, 1.5f);
    std::string reason;
    EXPECT_TRUE(saveSettingsFile(file, s, reason));
    EXPECT_EQ(core::readFile(configPath()), "{ /* mine */ \"ui_scale\": 1.5, \"extra\": 1 }");

    // One changed value is enough to replace the whole file with settingsText(s); the old text is
    // not patched in place.
    s.language = "de";
    EXPECT_TRUE(saveSettingsFile(file, s, reason));
    EXPECT_EQ(core::readFile(configPath()), settingsText(s));
}

TEST_F(SettingsFileTest, MalformedFileIsReportedAndNeverOverwritten) {
    core::ensureDirectory(home_.file(".morl_tracing"));
    const std::string broken = "{\"ui_scale\": 1.5,, oops";
    core::writeFile(configPath(), broken);
    AppSettings s;
    std::ostringstream err;
    const SettingsFile file = loadSettingsFile(s, err);
    // The text holds a readable 1.5 before the stray comma, yet the default of 2.0 stays: a broken
    // file is not applied in part.
    EXPECT_EQ(s.ui_scale, 2.0f) << "the run goes on with the defaults";
    const std::string line = err.str();
    // rfind with position 0 matches at the start only, so this tests for a prefix.
    EXPECT_EQ(line.rfind("editor: " + configPath() + ": ", 0), 0u) << line;
    EXPECT_NE(line.find(" at line 1, column "), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);

    s.language = "fr";
    std::string reason;
    // Leaving the broken file alone counts as success, even though the changed language is not
    // stored.
    EXPECT_TRUE(saveSettingsFile(file, s, reason));
    EXPECT_EQ(core::readFile(configPath()), broken);
}

TEST_F(SettingsFileTest, UnreadableFileIsNotReplacedByTheDefaults) {
    // A folder where the file should be: it exists but does not open as a file.
    ::mkdir(home_.file(".morl_tracing").c_str(), 0700);
    ::mkdir(configPath().c_str(), 0700);
    AppSettings s;
    std::ostringstream err;
    const SettingsFile file = loadSettingsFile(s, err);
    EXPECT_FALSE(file.writable);
    EXPECT_FALSE(err.str().empty());
    struct stat st;
    ASSERT_EQ(::stat(configPath().c_str(), &st), 0);
    // The path must still be the folder made above, neither removed nor replaced.
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(SettingsFileTest, FailedSaveReportsTheReason) {
    AppSettings s;
    std::ostringstream err;
    SettingsFile file = loadSettingsFile(s, err);
    // The parent folder does not exist and saving does not create it, so opening the file fails.
    // The changed scale below makes sure that a write is attempted.
    file.path = home_.file("missing/config.json");
    s.ui_scale = 3;
    std::string reason;
    EXPECT_FALSE(saveSettingsFile(file, s, reason));
    EXPECT_EQ(reason, "cannot open file for writing: " + file.path);
}

} // namespace
