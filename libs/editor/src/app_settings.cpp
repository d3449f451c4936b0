// The user settings record, its JSON form and the remembered dialog folders.
#include "editor/app_settings.h"

namespace editor {

namespace {

constexpr const char* dialogDirKeys[dialogDirKindCount] = {"dir_circuit", "dir_netlist", "dir_verilog",
                                                           "dir_image", "dir_signals"};

bool validKind(DialogDirKind kind) {
    return kind >= 0 && kind < dialogDirKindCount;
}

} // namespace

std::string dialogDirKey(DialogDirKind kind) {
    return validKind(kind) ? dialogDirKeys[kind] : std::string();
}

const std::string& DialogDirs::get(DialogDirKind kind) const {
    static const std::string none;
    return validKind(kind) ? dirs_[kind] : none;
}

void DialogDirs::remember(DialogDirKind kind, const std::string& path) {
    if (!validKind(kind) || path.empty()) return;
    const std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return;
    dirs_[kind] = separator == 0 ? std::string("/") : path.substr(0, separator);
}

std::string DialogDirs::startDirectory(DialogDirKind kind, const std::string& fallback,
                                       const std::string& lastResort,
                                       bool (*test)(const std::string&)) const {
    auto usable = [test](const std::string& folder) {
        return !folder.empty() && (test == nullptr || test(folder));
    };
    if (usable(get(kind))) return get(kind);
    if (usable(fallback)) return fallback;
    return lastResort;
}

void DialogDirs::setFromKey(const std::string& key, const std::string& folder) {
    if (folder.empty()) return;
    for (int kind = 0; kind < dialogDirKindCount; ++kind) {
        if (key == dialogDirKeys[kind]) {
            dirs_[kind] = folder;
            return;
        }
    }
}

std::vector<std::pair<std::string, std::string>> DialogDirs::entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (int kind = 0; kind < dialogDirKindCount; ++kind)
        if (!dirs_[kind].empty()) out.emplace_back(dialogDirKeys[kind], dirs_[kind]);
    return out;
}

} // namespace editor

namespace {

constexpr std::size_t maxRecentFiles = 10;

} // namespace

void readSettings(AppSettings& s, const core::Json& json) {
    s.view_scale = json.get("view_scale").asFloat(s.view_scale);
    s.ui_scale = json.get("ui_scale").asFloat(s.ui_scale);
    s.win_wid = json.get("win_wid").asInt(s.win_wid);
    s.win_hei = json.get("win_hei").asInt(s.win_hei);
    s.ui_font_size = json.get("ui_font_size").asInt(s.ui_font_size);
    s.dock_layout_version = json.get("dock_layout_version").asInt(s.dock_layout_version);
    s.undo_history_limit = json.get("undo_history_limit").asUInt(s.undo_history_limit);
    s.undo_memory_limit_mb = json.get("undo_memory_limit_mb").asUInt(s.undo_memory_limit_mb);
    s.background_grid = json.get("background_grid").asBool(s.background_grid);
    s.undo_enabled = json.get("undo_enabled").asBool(s.undo_enabled);
    s.beautify_json = json.get("beautify_json").asBool(s.beautify_json);
    s.ui_font = json.get("ui_font").asString(s.ui_font);
    s.dock_layout_edit = json.get("dock_layout_edit").asString(s.dock_layout_edit);
    s.dock_layout_simulate = json.get("dock_layout_simulate").asString(s.dock_layout_simulate);
    s.dock_layout_lua = json.get("dock_layout_lua").asString(s.dock_layout_lua);
    s.language = json.get("language").asString(s.language);

    if (json.contains("dialog_dirs")) {
        const core::Json& dirs = json.get("dialog_dirs");
        for (int kind = 0; kind < editor::dialogDirKindCount; ++kind) {
            const std::string key = editor::dialogDirKey(static_cast<editor::DialogDirKind>(kind));
            if (dirs.contains(key)) s.dialog_dirs.setFromKey(key, dirs.get(key).asString(std::string()));
        }
    }

    if (json.contains("recent_files")) {
        s.recent_files.clear();
        // An array's elements or an object's member values; a scalar has none.
        for (const core::Json& item : json.get("recent_files")) {
            std::string path = item.asString(std::string());
            if (path.empty()) continue;
            if (s.recent_files.size() >= maxRecentFiles) break;
            s.recent_files.push_back(std::move(path));
        }
    }

    if (s.ui_font.starts_with("ui_skin/")) s.ui_font = "assets/" + s.ui_font;
}

core::Json writeSettings(const AppSettings& s) {
    core::Json recent;
    recent.makeArray();
    for (const std::string& path : s.recent_files) recent.push(core::Json(path));
    core::Json dirs;
    dirs.makeObject();
    for (const auto& [key, folder] : s.dialog_dirs.entries()) dirs[key] = core::Json(folder);

    // The unsigned limits are stored as signed 32-bit numbers; the reader's unsigned getter takes the
    // low 32 bits back, so every value survives the round trip.
    core::Json out;
    out.makeObject();
    out["view_scale"] = core::Json(s.view_scale);
    out["ui_scale"] = core::Json(s.ui_scale);
    out["win_wid"] = core::Json(s.win_wid);
    out["win_hei"] = core::Json(s.win_hei);
    out["ui_font"] = core::Json(s.ui_font);
    out["ui_font_size"] = core::Json(s.ui_font_size);
    out["background_grid"] = core::Json(s.background_grid);
    out["dock_layout_version"] = core::Json(s.dock_layout_version);
    out["dock_layout_edit"] = core::Json(s.dock_layout_edit);
    out["dock_layout_simulate"] = core::Json(s.dock_layout_simulate);
    out["dock_layout_lua"] = core::Json(s.dock_layout_lua);
    out["language"] = core::Json(s.language);
    out["undo_enabled"] = core::Json(s.undo_enabled);
    out["undo_history_limit"] = core::Json(static_cast<std::int32_t>(s.undo_history_limit));
    out["undo_memory_limit_mb"] = core::Json(static_cast<std::int32_t>(s.undo_memory_limit_mb));
    out["beautify_json"] = core::Json(s.beautify_json);
    out["recent_files"] = std::move(recent);
    out["dialog_dirs"] = std::move(dirs);
    return out;
}
