// The user settings record, its JSON form and the remembered dialog folders.
#include "editor/app_settings.h"

#include <gtest/gtest.h>

namespace {

using editor::DialogDirKind;
using editor::DialogDirs;

// Reads into a fresh record, so a field the text leaves out or can't convert shows its default.
AppSettings read(const std::string& text) {
    AppSettings s;
    readSettings(s, core::Json::parse(text));
    return s;
}

// Compares the whole text, so a changed default, a renamed key or a different key order all fail
// here.
TEST(AppSettings, DefaultsWriteTheDefaultFile) {
    const std::string expected = R"({
  "view_scale":1,
  "ui_scale":2,
  "win_wid":1280,
  "win_hei":738,
  "ui_font":"assets/ui_skin/Fonts/DejaVuSans.ttf",
  "ui_font_size":13,
  "background_grid":true,
  "dock_layout_version":0,
  "dock_layout_edit":"",
  "dock_layout_simulate":"",
  "dock_layout_lua":"",
  "language":"",
  "undo_enabled":true,
  "undo_history_limit":256,
  "undo_memory_limit_mb":256,
  "beautify_json":false,
  "recent_files":[],
  "dialog_dirs":{}
})";
    EXPECT_EQ(writeSettings(AppSettings()).dump(2), expected);
}

TEST(AppSettings, ReadingConvertsOrKeepsEachField) {
    EXPECT_EQ(read("{}"), AppSettings());
    EXPECT_EQ(read("[1,2]"), AppSettings()) << "not an object: no keys";
    struct Case {
        const char* json;
        float ui_scale;
    };
    // The default is 2, so the rows giving 2 are those where the value was rejected: text that is
    // no number, null and an array. Numeric text and booleans are converted, and a negative scale
    // is taken without clamping.
    const Case scales[] = {{R"({"ui_scale":"1.5"})", 1.5f}, {R"({"ui_scale":true})", 1.0f},
                           {R"({"ui_scale":"abc"})", 2.0f}, {R"({"ui_scale":null})", 2.0f},
                           {R"({"ui_scale":-3})", -3.0f},   {R"({"ui_scale":[1]})", 2.0f}};
    for (const auto& c : scales) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read(c.json).ui_scale, c.ui_scale);
    }
    // Each value has a type or form other than the field's own, or is paired with an unknown key
    // that must be ignored, except for the two plain dock layout values.
    const AppSettings s = read(R"({"win_wid":"800","win_hei":600.9,"ui_font":7,"language":true,
        "background_grid":0,"undo_enabled":"yes","beautify_json":"1","undo_history_limit":-1,
        "dock_layout_version":3,"dock_layout_lua":"wyui.dock/1;x","unknown":5})");
    EXPECT_EQ(s.win_wid, 800);
    // The fraction is cut off, not rounded: 600.9 gives 600.
    EXPECT_EQ(s.win_hei, 600);
    EXPECT_EQ(s.ui_font, "7");
    EXPECT_EQ(s.language, "true");
    EXPECT_FALSE(s.background_grid);
    // The default is true, so "yes" is converted to false here, not skipped; "1" below does count
    // as true.
    EXPECT_FALSE(s.undo_enabled);
    EXPECT_TRUE(s.beautify_json);
    // A negative number wraps around in the unsigned field, so -1 becomes the largest 32-bit
    // value.
    EXPECT_EQ(s.undo_history_limit, 0xFFFFFFFFu);
    EXPECT_EQ(s.dock_layout_version, 3);
    EXPECT_EQ(s.dock_layout_lua, "wyui.dock/1;x");
    // A font path starting at ui_skin gains the assets/ prefix on reading.
    EXPECT_EQ(read(R"({"ui_font":"ui_skin/Fonts/Other.ttf"})").ui_font, "assets/ui_skin/Fonts/Other.ttf");
}

TEST(AppSettings, RecentFiles) {
    using V = std::vector<std::string>;
    std::string twelve = R"({"recent_files":[)";
    for (int i = 0; i < 12; ++i) twelve += (i ? ",\"f" : "\"f") + std::to_string(i) + "\"";
    twelve += "]}";
    // The list holds at most ten entries, and the first ten in the file are the ones kept.
    EXPECT_EQ(read(twelve).recent_files, (V{"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"}));
    // Empty strings are dropped without leaving a gap.
    EXPECT_EQ(read(R"({"recent_files":["","a","","b"]})").recent_files, (V{"a", "b"}));
    // An object is read like an array of its values, with the number 2 turned into text.
    EXPECT_EQ(read(R"({"recent_files":{"x":"a","y":2}})").recent_files, (V{"a", "2"}));

    AppSettings s;
    s.recent_files = {"kept"};
    readSettings(s, core::Json::parse(R"({"recent_files":5})"));
    EXPECT_TRUE(s.recent_files.empty()) << "a scalar has no elements, and the list is emptied first";
    s.recent_files = {"kept"};
    readSettings(s, core::Json::parse("{}"));
    EXPECT_EQ(s.recent_files, V{"kept"}) << "a missing key keeps the list";
}

TEST(AppSettings, DialogDirsFromTheFile) {
    AppSettings s;
    s.dialog_dirs.setFromKey("dir_image", "/old");
    readSettings(s, core::Json::parse(R"({"dialog_dirs":{"dir_netlist":"/n","other":"/o","dir_image":""}})"));
    EXPECT_EQ(s.dialog_dirs.get(editor::DirNetlist), "/n");
    EXPECT_EQ(s.dialog_dirs.get(editor::DirImage), "/old") << "an empty folder changes nothing";
    // The two entries are dir_image, set beforehand, and dir_netlist from the file; the unknown
    // key "other" adds none.
    EXPECT_EQ(s.dialog_dirs.entries().size(), 2u);
}

TEST(AppSettings, WriteAndReadBack) {
    AppSettings s;
    s.configDir = "/home/u/.morl_tracing/";
    s.view_scale = 1.25f;
    s.ui_scale = 1.5f;
    s.win_wid = -5;
    s.recent_files = {"a.json", "b/c.json"};
    s.language = "de";
    s.dialog_dirs.remember(editor::DirSignals, "/tmp/s.txt");
    // Above 2147483647, so the value survives only if it is written and read without passing
    // through a signed 32-bit integer.
    s.undo_memory_limit_mb = 3000000000u;
    s.beautify_json = true;
    s.dock_layout_edit = "wyui.dock/1;\"quoted\"";
    // Every other field away from its default too, so each key is known to be read back.
    s.win_hei = 400;
    s.ui_font = "fonts/x.ttf";
    s.ui_font_size = 17;
    s.background_grid = false;
    s.dock_layout_version = 4;
    s.dock_layout_simulate = "sim";
    s.dock_layout_lua = "lua";
    s.undo_enabled = false;
    s.undo_history_limit = 7;
    AppSettings back;
    readSettings(back, core::Json::parse(writeSettings(s).dump(0)));
    // The configuration folder is not part of the JSON, so it is copied by hand before the records
    // are compared as a whole.
    back.configDir = s.configDir;
    EXPECT_EQ(back, s);
    EXPECT_EQ(writeSettings(s).get("dialog_dirs").dump(0), R"({"dir_signals":"/tmp"})");
    EXPECT_FALSE(writeSettings(s).contains("configDir"));
}

TEST(DialogDirs, Remember) {
    struct Case {
        const char* path;
        const char* folder;
    };
    // The path is cut at its last separator, slash or backslash, whichever comes later. A file
    // directly under the root keeps "/", and a path without a separator names no folder, so
    // nothing is stored.
    const Case cases[] = {
        {"/home/u/chips/a.json", "/home/u/chips"},
        {"/a.json", "/"},
        {"a.json", "(unchanged)"},
        {"", "(unchanged)"},
        {"C:\\x\\y.v", "C:\\x"},
        {"/a/b\\c.v", "/a/b"},
        {"a\\b/c.v", "a\\b"},
        {"dir/", "dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        DialogDirs dirs;
        // Preset with a marker so that leaving the entry alone can be told apart from clearing it.
        dirs.setFromKey("dir_verilog", "(unchanged)");
        dirs.remember(editor::DirVerilog, c.path);
        EXPECT_EQ(dirs.get(editor::DirVerilog), c.folder);
    }
    DialogDirs dirs;
    // Values outside the known kinds are ignored when stored, and give an empty string when a
    // folder or key is asked for.
    dirs.remember(static_cast<DialogDirKind>(5), "/a/b");
    dirs.remember(static_cast<DialogDirKind>(-1), "/a/b");
    EXPECT_TRUE(dirs.entries().empty());
    EXPECT_EQ(dirs.get(static_cast<DialogDirKind>(9)), "");
    EXPECT_EQ(editor::dialogDirKey(editor::DirCircuit), "dir_circuit");
    EXPECT_EQ(editor::dialogDirKey(editor::DirSignals), "dir_signals");
    EXPECT_EQ(editor::dialogDirKey(static_cast<DialogDirKind>(5)), "");
}

// Stands in for a check of the folder on disk, so the test doesn't depend on the machine's file
// system.
bool onlyDocs(const std::string& folder) {
    return folder == "/docs";
}

// The remembered folder comes first, then the second argument, then the third. With a predicate, a
// folder it rejects is passed over: "/gone" gives way to "/docs".
TEST(DialogDirs, StartDirectory) {
    DialogDirs dirs;
    EXPECT_EQ(dirs.startDirectory(editor::DirImage, "", ""), "");
    EXPECT_EQ(dirs.startDirectory(editor::DirImage, "/docs", "/last"), "/docs");
    dirs.setFromKey("dir_image", "/gone");
    EXPECT_EQ(dirs.startDirectory(editor::DirImage, "/docs", "/last"), "/gone") << "no test: taken as is";
    EXPECT_EQ(dirs.startDirectory(editor::DirImage, "/docs", "/last", onlyDocs), "/docs");
    // The last choice is returned even though onlyDocs would reject it, so the predicate does not
    // apply to the third argument.
    EXPECT_EQ(dirs.startDirectory(editor::DirImage, "/elsewhere", "/last", onlyDocs), "/last");
    EXPECT_EQ(dirs.startDirectory(editor::DirImage, "/elsewhere", "", onlyDocs), "");
}

} // namespace
