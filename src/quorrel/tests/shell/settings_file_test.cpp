// The life of config.json: created with the defaults, read, written back only when changed, and never
// overwritten when it holds something the program cannot read.
#include "settings_file.h"

#include "core/files.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace {

// Points HOME at a temporary folder for the test's life.
class SettingsFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The old value is copied into a string because the pointer from getenv may no longer be
        // valid after setenv.
        const char* old = std::getenv("HOME");
        hadHome_ = old != nullptr;
        if (hadHome_) oldHome_ = old;
        ::setenv("HOME", home_.path().c_str(), 1);
    }
    // gtest runs this even after a failed ASSERT, so later tests see the real HOME. An unset HOME
    // is unset again, not left as an empty string, which would be a different state.
    void TearDown() override {
        if (hadHome_)
            ::setenv("HOME", oldHome_.c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    std::string configPath() const { return home_.file(".morl_tracing/config.json"); }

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
    // Compared with the text of a fresh AppSettings rather than of s, so a default altered during
    // loading would show up here.
    EXPECT_EQ(core::readFile(configPath()), settingsText(AppSettings()));
    struct stat st;
    ASSERT_EQ(::stat(s.configDir.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the folder is open to its
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsFileTest, UnchangedSettingsLeaveTheFileAsItIs) {
    core::ensureDirectory(home_.file(".morl_tracing"));
    // The comment and the extra key are there because settingsText would not write them, so equal
    // bytes after the save prove that nothing was rewritten.
    core::writeFile(configPath(), "{ /* mine */ \"ui_scale\": 1.5, \"extra\": 1 }");
    AppSettings s;
    std::ostringstream err;
    const SettingsFile file = loadSettingsFile(s, err);
    EXPECT_EQ(s.ui_scale, 1.5f);
    std::string reason;
    EXPECT_TRUE(saveSettingsFile(file, s, reason));
    EXPECT_EQ(core::readFile(configPath()), "{ /* mine */ \"ui_scale\": 1.5, \"extra\": 1 }");

    // One real change makes the save replace the whole text, and the comment and the extra key are
    // lost with it.
    s.language = "de";
    EXPECT_TRUE(saveSettingsFile(file, s, reason));
    EXPECT_EQ(core::readFile(configPath()), settingsText(s));
}

TEST_F(SettingsFileTest, MalformedFileIsReportedAndNeverOverwritten) {
    core::ensureDirectory(home_.file(".morl_tracing"));
    // The scale of 1.5 stands before the syntax error, so a reader that applied values as it went
    // would leave 1.5 in the settings instead of the default 2.
    const std::string broken = "{\"ui_scale\": 1.5,, oops";
    core::writeFile(configPath(), broken);
    AppSettings s;
    std::ostringstream err;
    const SettingsFile file = loadSettingsFile(s, err);
    EXPECT_EQ(s.ui_scale, 2.0f) << "the run goes on with the defaults";
    const std::string line = err.str();
    // rfind with start 0 can match only at the beginning, which makes this a starts-with check.
    EXPECT_EQ(line.rfind("editor: " + configPath() + ": ", 0), 0u) << line;
    EXPECT_NE(line.find(" at line 1, column "), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);

    s.language = "fr";
    std::string reason;
    // Leaving an unreadable file alone counts as success, even though the changed language is not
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
    // Loading marks the path as not writable, and the complaint goes to err; the folder must still
    // be there afterwards.
    EXPECT_FALSE(file.writable);
    EXPECT_FALSE(err.str().empty());
    struct stat st;
    ASSERT_EQ(::stat(configPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A scale or font size the settings dialog could not have set runs with the default, told in one line
// that names the key; the settings keep the file's value.
TEST_F(SettingsFileTest, UnusableScaleOrFontSizeRunsWithTheDefault) {
    // Covers zero, negative, just out of range, and values their types cannot hold: 1e12 is beyond
    // a 32-bit integer and 1e40 beyond a float. A string in place of a number is refused too.
    const struct {
        const char* config;
        float scale;       // in effect
        std::int32_t size; // in effect
        const char* key;   // named in the one line, or none
    } cases[] = {
        {R"({"ui_font_size": 0})", 2.0f, 13, "ui_font_size"},
        {R"({"ui_font_size": -1})", 2.0f, 13, "ui_font_size"},
        {R"({"ui_font_size": 1e12})", 2.0f, 13, "ui_font_size"},
        {R"({"ui_font_size": 33})", 2.0f, 13, "ui_font_size"},
        {R"({"ui_scale": 0})", 2.0f, 13, "ui_scale"},
        {R"({"ui_scale": -2})", 2.0f, 13, "ui_scale"},
        {R"({"ui_scale": 1e40})", 2.0f, 13, "ui_scale"},
        {R"({"ui_scale": "nan"})", 2.0f, 13, "ui_scale"},
        {R"({"ui_scale": 0.2})", 2.0f, 13, "ui_scale"},
        // The dialog's own bounds are used as they are.
        {R"({"ui_scale": 0.25, "ui_font_size": 8})", 0.25f, 8, nullptr},
        {R"({"ui_scale": 8, "ui_font_size": 32})", 8.0f, 32, nullptr},
    };
    core::ensureDirectory(home_.file(".morl_tracing"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        core::writeFile(configPath(), c.config);
        AppSettings s;
        std::ostringstream err;
        const SettingsFile file = loadSettingsFile(s, err);
        // Loading stays silent about such values; the complaint comes from the two usable calls
        // below. This ASSERT ends the whole test, not just the current case.
        ASSERT_EQ(err.str(), "");
        // The fallbacks 2 and 13 are passed in by the caller. Both functions write to the same
        // err, so the single line checked below also shows that the valid setting drew no
        // complaint.
        EXPECT_EQ(usableUiScale(s, file, 2.0f, err), c.scale);
        EXPECT_EQ(usableUiFontSize(s, file, 13, err), c.size);
        const std::string line = err.str();
        if (c.key == nullptr) {
            // Leaves before key is used to build strings, which a null pointer would not allow.
            EXPECT_EQ(line, "");
            continue;
        }
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_EQ(line.rfind("editor: " + configPath() + ": " + c.key + " is not ", 0), 0u) << line;
        const bool isScale = std::string(c.key) == "ui_scale";
        EXPECT_NE(line.find(isScale ? " from 0.25 to 8; this run uses the default 2\n"
                                    : " from 8 to 32; this run uses the default 13\n"),
                  std::string::npos)
            << line;
    }
}

TEST_F(SettingsFileTest, FailedSaveReportsTheReason) {
    AppSettings s;
    std::ostringstream err;
    SettingsFile file = loadSettingsFile(s, err);
    // The path is moved into a folder that does not exist, so opening it for writing has to fail.
    file.path = home_.file("missing/config.json");
    // Without a change the save would have nothing to write and would succeed without ever
    // touching the bad path.
    s.ui_scale = 3;
    std::string reason;
    EXPECT_FALSE(saveSettingsFile(file, s, reason));
    EXPECT_EQ(reason, "cannot open file for writing: " + file.path);
}

// The monitor as a first start sees it, and whether it was asked.
struct FakeMonitor {
    // Empty stands for a start where no monitor could be found.
    std::optional<platform::MonitorFacts> facts;
    int asked = 0;
    // The returned function captures this, so the FakeMonitor must outlive it; the count and facts
    // are read at the time of the call.
    MonitorQuery query() {
        return [this] {
            ++asked;
            return facts;
        };
    }
};

TEST_F(SettingsFileTest, TheFirstStartOnAnOrdinaryScreenWritesScaleOne) {
    FakeMonitor monitor{platform::MonitorFacts{1.0f, 1280, 800}};
    AppSettings s;
    std::ostringstream err;
    const SettingsFile file = loadSettingsFile(s, err, monitor.query());
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(monitor.asked, 1);
    EXPECT_EQ(s.ui_scale, 1.0f);
    EXPECT_EQ(s.win_wid, 1280);
    // The height of 738 is the default and fits within 800, so it is kept; the width of 1280 just
    // fits.
    EXPECT_EQ(s.win_hei, 738);
    const std::string text = core::readFile(configPath());
    // The comma in the searched text keeps values such as 1.25 or 10 from matching.
    EXPECT_NE(text.find("\"ui_scale\":1,"), std::string::npos) << text;
    EXPECT_EQ(file.baseline, text) << "nothing to write back at exit";
}

TEST_F(SettingsFileTest, AStoredFileIsUsedWithoutAskingTheMonitor) {
    core::ensureDirectory(home_.file(".morl_tracing"));
    core::writeFile(configPath(), "{\"ui_scale\": 2, \"win_wid\": 1600}");
    // These facts would give scale 1 and a window of 1024 by 600, so any use of them would show in
    // the values below.
    FakeMonitor monitor{platform::MonitorFacts{1.0f, 1024, 600}};
    AppSettings s;
    std::ostringstream err;
    loadSettingsFile(s, err, monitor.query());
    EXPECT_EQ(monitor.asked, 0);
    EXPECT_EQ(s.ui_scale, 2.0f);
    EXPECT_EQ(s.win_wid, 1600);
    // The stored file names no height, so the default stays.
    EXPECT_EQ(s.win_hei, 738);
}

TEST_F(SettingsFileTest, AFirstStartWithoutAMonitorKeepsTheDefaults) {
    FakeMonitor monitor;
    AppSettings s;
    std::ostringstream err;
    loadSettingsFile(s, err, monitor.query());
    // The monitor is asked even though it has no answer, and the lack of one is not reported as an
    // error.
    EXPECT_EQ(monitor.asked, 1);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(core::readFile(configPath()), settingsText(AppSettings()));
}

struct MonitorCase {
    const char* name;
    platform::MonitorFacts facts;
    float scale;
    int width, height;
};

// Needs no temporary HOME, because the facts are applied straight to the settings and no file is
// involved.
class FirstStartMonitor : public testing::TestWithParam<MonitorCase> {};

TEST_P(FirstStartMonitor, ScaleToAQuarterAndWindowInsideTheWorkArea) {
    const MonitorCase& c = GetParam();
    AppSettings s;
    applyMonitorDefaults(s, c.facts);
    EXPECT_EQ(s.ui_scale, c.scale);
    EXPECT_EQ(s.win_wid, c.width);
    EXPECT_EQ(s.win_hei, c.height);
}

// Scales go to the nearest quarter and then into 1 to 8: 1.3 × 4 = 5.2 rounds to 5, giving 1.25;
// 1.875 × 4 = 7.5 rounds up to 8, giving 2; 0.8 would be 0.75 and is raised to 1; 40 is cut to 8.
// NaN gives 1. The window shrinks only where the work area is smaller than 1280 by 738, each side
// by itself, and a zero or negative side is ignored: -5 by 700 gives 1280 by 700. The names become
// part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Screens, FirstStartMonitor,
    testing::Values(MonitorCase{"Ordinary", {1.0f, 1920, 1050}, 1.0f, 1280, 738},
                    MonitorCase{"Small", {1.0f, 1024, 600}, 1.0f, 1024, 600},
                    MonitorCase{"LowDensityKeepsOne", {0.8f, 1280, 800}, 1.0f, 1280, 738},
                    MonitorCase{"OneAndAQuarter", {1.3f, 2560, 1400}, 1.25f, 1280, 738},
                    MonitorCase{"HalfwayRoundsUp", {1.875f, 2560, 1400}, 2.0f, 1280, 738},
                    MonitorCase{"Double", {2.0f, 1440, 877}, 2.0f, 1280, 738},
                    MonitorCase{"Huge", {40.0f, 0, 0}, 8.0f, 1280, 738},
                    MonitorCase{"NotANumber", {std::nanf(""), -5, 700}, 1.0f, 1280, 700}),
    [](const testing::TestParamInfo<MonitorCase>& info) { return std::string(info.param.name); });

} // namespace
