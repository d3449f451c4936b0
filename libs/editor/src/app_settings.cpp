// The user settings record, its JSON form and the remembered dialog folders.
#include "editor/app_settings.h"

#include <type_traits>
#include <variant>

namespace editor {

namespace {

// Indexed by the kind's value, so the order here must follow the enumerators. A kind counted in
// dialogDirKindCount without a text here would leave a null pointer, which the conversions to
// std::string below must not meet. The texts are also the keys of the saved settings: changing one
// makes folders saved under the old text go unread.
constexpr const char* dialogDirKeys[dialogDirKindCount] = {"dir_circuit", "dir_netlist", "dir_verilog",
                                                           "dir_image", "dir_signals"};

// Guards every array access made with a caller's kind, since an enum value can be cast from any
// integer.
bool validKind(DialogDirKind kind) {
    return kind >= 0 && kind < dialogDirKindCount;
}

} // namespace

std::string dialogDirKey(DialogDirKind kind) {
    return validKind(kind) ? dialogDirKeys[kind] : std::string();
}

// The result is a reference, so an invalid kind gets a static empty string that outlives the call.
const std::string& DialogDirs::get(DialogDirKind kind) const {
    static const std::string none;
    return validKind(kind) ? dirs_[kind] : none;
}

// Keeps only the folder part of a chosen file: "/home/a/b.v" is remembered as "/home/a". An empty
// path or a bare file name such as "b.v" leaves the earlier folder in place.
void DialogDirs::remember(DialogDirKind kind, const std::string& path) {
    if (!validKind(kind) || path.empty()) return;
    const std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return;
    // For a file directly under the root, such as "/b.v", the separator is at 0 and the cut would
    // give an empty string, which counts as nothing remembered; "/" is stored instead.
    dirs_[kind] = separator == 0 ? std::string("/") : path.substr(0, separator);
}

// Tries the remembered folder, then the fallback. The last resort is returned untested, so it may
// be empty or fail the test.
std::string DialogDirs::startDirectory(DialogDirKind kind, const std::string& fallback,
                                       const std::string& lastResort,
                                       bool (*test)(const std::string&)) const {
    // With a null test, any folder that is not empty is accepted.
    auto usable = [test](const std::string& folder) {
        return !folder.empty() && (test == nullptr || test(folder));
    };
    if (usable(get(kind))) return get(kind);
    if (usable(fallback)) return fallback;
    return lastResort;
}

// Stores the folder as given, without the cutting that remember does. Unknown keys are ignored and
// an empty folder does not erase a remembered one.
void DialogDirs::setFromKey(const std::string& key, const std::string& folder) {
    if (folder.empty()) return;
    for (int kind = 0; kind < dialogDirKindCount; ++kind) {
        if (key == dialogDirKeys[kind]) {
            dirs_[kind] = folder;
            return;
        }
    }
}

// Pairs in kind order, leaving out kinds with no folder; setFromKey takes each pair back.
std::vector<std::pair<std::string, std::string>> DialogDirs::entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (int kind = 0; kind < dialogDirKindCount; ++kind)
        if (!dirs_[kind].empty()) out.emplace_back(dialogDirKeys[kind], dirs_[kind]);
    return out;
}

} // namespace editor

namespace {

// Applied while reading; writeSettings writes the list at whatever length it has.
constexpr std::size_t maxRecentFiles = 10;

// The scalar members of config.json, each with its field, in the order the file is written; the
// reader and the writer both walk this table, so a key is spelled once.
using ScalarField =
    std::variant<float AppSettings::*, std::int32_t AppSettings::*, std::uint32_t AppSettings::*,
                 bool AppSettings::*, std::string AppSettings::*>;
struct ScalarKey {
    const char* key;
    ScalarField field;
};
// The type of the member pointer selects the getter and the stored form, so a new scalar setting
// of one of the five types needs only a row here.
const ScalarKey scalarKeys[] = {
    {"view_scale", &AppSettings::view_scale},
    {"ui_scale", &AppSettings::ui_scale},
    {"win_wid", &AppSettings::win_wid},
    {"win_hei", &AppSettings::win_hei},
    {"ui_font", &AppSettings::ui_font},
    {"ui_font_size", &AppSettings::ui_font_size},
    {"background_grid", &AppSettings::background_grid},
    {"dock_layout_version", &AppSettings::dock_layout_version},
    {"dock_layout_edit", &AppSettings::dock_layout_edit},
    {"dock_layout_simulate", &AppSettings::dock_layout_simulate},
    {"dock_layout_lua", &AppSettings::dock_layout_lua},
    {"language", &AppSettings::language},
    {"undo_enabled", &AppSettings::undo_enabled},
    {"undo_history_limit", &AppSettings::undo_history_limit},
    {"undo_memory_limit_mb", &AppSettings::undo_memory_limit_mb},
    {"beautify_json", &AppSettings::beautify_json},
};
// Written after the scalars, in this order.
constexpr const char* recentFilesKey = "recent_files";
constexpr const char* dialogDirsKey = "dialog_dirs";

// Each getter falls back to the field's current value, so a missing key or a value it cannot
// convert leaves the field as it was.
void readField(AppSettings& s, const core::Json& value, const ScalarField& field) {
    // The lambda is compiled once for each member type, and if constexpr drops the getters that do
    // not fit the target.
    std::visit(
        [&](auto member) {
            auto& target = s.*member;
            using T = std::remove_reference_t<decltype(target)>;
            if constexpr (std::is_same_v<T, float>)
                target = value.asFloat(target);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                target = value.asInt(target);
            else if constexpr (std::is_same_v<T, std::uint32_t>)
                target = value.asUInt(target);
            else if constexpr (std::is_same_v<T, bool>)
                target = value.asBool(target);
            else
                target = value.asString(target);
        },
        field);
}

// Both branches return core::Json because std::visit needs one result type for all alternatives.
// An unsigned 4294967295, for example, is stored as -1.
core::Json writeField(const AppSettings& s, const ScalarField& field) {
    return std::visit(
        [&](auto member) {
            const auto& value = s.*member;
            using T = std::remove_cvref_t<decltype(value)>;
            // The unsigned limits are stored as signed 32-bit numbers; the reader's unsigned getter
            // takes the low 32 bits back, so every value survives the round trip.
            if constexpr (std::is_same_v<T, std::uint32_t>)
                return core::Json(static_cast<std::int32_t>(value));
            else
                return core::Json(value);
        },
        field);
}

} // namespace

// Overlays the JSON on the settings already in s, so the caller's values act as the defaults.
void readSettings(AppSettings& s, const core::Json& json) {
    for (const ScalarKey& entry : scalarKeys) readField(s, json.get(entry.key), entry.field);

    if (json.contains(dialogDirsKey)) {
        const core::Json& dirs = json.get(dialogDirsKey);
        for (int kind = 0; kind < editor::dialogDirKindCount; ++kind) {
            const std::string key = editor::dialogDirKey(static_cast<editor::DialogDirKind>(kind));
            // A value that reads as an empty string is dropped by setFromKey, so that kind keeps
            // its folder.
            if (dirs.contains(key)) s.dialog_dirs.setFromKey(key, dirs.get(key).asString(std::string()));
        }
    }

    if (json.contains(recentFilesKey)) {
        // A list that is present replaces the old one as a whole, even when it is empty; without
        // the key the old list stays.
        s.recent_files.clear();
        // An array's elements or an object's member values; a scalar has none.
        for (const core::Json& item : json.get(recentFilesKey)) {
            std::string path = item.asString(std::string());
            // Skipped before the limit is checked, so empty entries do not use up any of the ten
            // places.
            if (path.empty()) continue;
            if (s.recent_files.size() >= maxRecentFiles) break;
            s.recent_files.push_back(std::move(path));
        }
    }

    // Turns "ui_skin/a.ttf" into "assets/ui_skin/a.ttf". The result no longer starts with
    // "ui_skin/", so saving and reading it again adds no second prefix. It runs after the scalars
    // are read, and also covers a value s held before.
    if (s.ui_font.starts_with("ui_skin/")) s.ui_font = "assets/" + s.ui_font;
}

core::Json writeSettings(const AppSettings& s) {
    core::Json recent;
    // Set before the loop so that an empty list is still written as an array, which clears the
    // list on reading.
    recent.makeArray();
    for (const std::string& path : s.recent_files) recent.push(core::Json(path));
    core::Json dirs;
    dirs.makeObject();
    for (const auto& [key, folder] : s.dialog_dirs.entries()) dirs[key] = core::Json(folder);

    core::Json out;
    out.makeObject();
    for (const ScalarKey& entry : scalarKeys) out[entry.key] = writeField(s, entry.field);
    out[recentFilesKey] = std::move(recent);
    out[dialogDirsKey] = std::move(dirs);
    return out;
}
