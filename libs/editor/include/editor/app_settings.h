// The user settings record kept in config.json, its JSON reader and writer, and the remembered folder
// per kind of file that the file dialogs open in.
#pragma once

#include "core/json.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace editor {

// The kinds of file whose folder is remembered; the values index DialogDirs.
enum DialogDirKind : int {
    DirCircuit = 0,
    DirNetlist = 1,
    DirVerilog = 2,
    DirImage = 3,
    DirSignals = 4,
};
inline constexpr int dialogDirKindCount = 5;

// "dir_circuit", "dir_netlist", "dir_verilog", "dir_image", "dir_signals"; "" for any other value.
std::string dialogDirKey(DialogDirKind kind);

class DialogDirs {
public:
    // The remembered folder; a shared empty text for a kind outside the five.
    const std::string& get(DialogDirKind kind) const;
    // Stores the folder part of a path the user chose (the text before its last '/' or '\\', "/" when
    // that is the first byte); a path without a separator or an empty one changes nothing.
    void remember(DialogDirKind kind, const std::string& path);
    // The folder a dialog of the kind opens in: the remembered folder, else the fallback, each only
    // when non-empty and accepted by the test (when one is given); else the last resort, untested.
    std::string startDirectory(DialogDirKind kind, const std::string& fallback, const std::string& lastResort,
                               bool (*test)(const std::string&) = nullptr) const;
    // Sets the folder of the kind with that key; an empty folder or an unknown key changes nothing.
    void setFromKey(const std::string& key, const std::string& folder);
    // (key, folder) of each kind with a non-empty folder, in kind order.
    std::vector<std::pair<std::string, std::string>> entries() const;

    friend bool operator==(const DialogDirs&, const DialogDirs&) = default;

private:
    std::array<std::string, dialogDirKindCount> dirs_;
};

} // namespace editor

struct AppSettings {
    std::string configDir; // home + "/.morl_tracing/"; empty without a home; never stored in the file
    float view_scale = 1.0f;
    float ui_scale = 2.0f;
    std::int32_t win_wid = 1280;
    std::int32_t win_hei = 738;
    std::string ui_font = "assets/ui_skin/Fonts/DejaVuSans.ttf";
    std::int32_t ui_font_size = 13;
    bool background_grid = true;
    std::int32_t dock_layout_version = 0;
    std::string dock_layout_edit;
    std::string dock_layout_simulate;
    std::string dock_layout_lua;
    std::vector<std::string> recent_files; // most recent first, at most 10 when read
    std::string language;                  // empty means "en"
    editor::DialogDirs dialog_dirs;
    bool undo_enabled = true;
    std::uint32_t undo_history_limit = 256;   // 0: no limit
    std::uint32_t undo_memory_limit_mb = 256; // MiB; 0: no limit
    bool beautify_json = false;

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// Fills the record from a JSON value; a missing key or a value that cannot be converted leaves the
// field as it was, so the caller sets the defaults first. Raises nothing.
void readSettings(AppSettings& settings, const core::Json& json);

// The 18 stored members, in the file's order (configDir is not stored).
core::Json writeSettings(const AppSettings& settings);
