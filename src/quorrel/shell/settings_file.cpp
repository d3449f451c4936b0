// The life of config.json.
#include "settings_file.h"

#include "core/files.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <locale>
#include <sstream>

#include <sys/stat.h>

namespace {

constexpr int settingsIndent = 2;

// True for whatever stat can reach, a folder included, so it also covers a path that
// core::fileExists turns down.
bool pathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The stored value is not named: the reader has already turned 1e40 into inf and 1e12 into INT_MIN.
template <typename Number>
void reportReplaced(const SettingsFile& file, const char* key, const char* what, Number minimum,
                    Number maximum, Number fallback, std::ostream& err) {
    // Built in a stream of its own, so the classic locale formats the numbers without touching the
    // state of err.
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << "editor: " << (file.path.empty() ? std::string("config.json") : file.path) << ": " << key
         << " is not " << what << " from " << minimum << " to " << maximum << "; this run uses the default "
         << fallback << "\n";
    err << line.str();
}

} // namespace

std::string settingsText(const AppSettings& settings) {
    return writeSettings(settings).dump(settingsIndent);
}

// Rounds to the nearest quarter, then clamps: 1.6 gives 6.4, rounds to 6 and becomes 1.5, while
// 0.8 becomes 0.75 and is raised to 1. Infinity and NaN are caught first, because clamp would let
// NaN through.
float firstStartUiScale(float contentScale) {
    if (!std::isfinite(contentScale)) return 1.0f;
    const float quarters = std::round(contentScale * 4.0f) / 4.0f;
    return std::clamp(quarters, 1.0f, kMaxUiScale);
}

// The window sides only shrink: a width of 1280 becomes 1024 on a work area 1024 wide and stays
// 1280 on one 1920 wide.
void applyMonitorDefaults(AppSettings& settings, const platform::MonitorFacts& facts) {
    settings.ui_scale = firstStartUiScale(facts.contentScale);
    if (facts.workWidth > 0) settings.win_wid = std::min(settings.win_wid, facts.workWidth);
    if (facts.workHeight > 0) settings.win_hei = std::min(settings.win_hei, facts.workHeight);
}

SettingsFile loadSettingsFile(AppSettings& settings, std::ostream& err, const MonitorQuery& monitor) {
    SettingsFile file;
    std::string home;
    if (!core::homeDirectory(home)) return file;
    settings.configDir = home + "/.morl_tracing/";
    file.path = settings.configDir + "config.json";
    try {
        core::ensureDirectory(settings.configDir);
        if (core::fileExists(file.path)) {
            readSettings(settings, core::Json::parseFile(file.path));
        } else if (pathExists(file.path)) {
            // Something stands at the path but is not readable as a file. Throwing here keeps the
            // branch below from writing defaults over it.
            throw std::runtime_error("cannot read " + file.path);
        } else {
            if (monitor)
                if (const std::optional<platform::MonitorFacts> facts = monitor())
                    applyMonitorDefaults(settings, *facts);
            core::writeFile(file.path, settingsText(settings));
        }
        // Reached only when nothing above threw, so a failed folder, read, parse or first write
        // leaves the flag false and saveSettingsFile writes nothing.
        file.writable = true;
    } catch (const std::exception& e) {
        err << "editor: " << e.what()
            << " -- using the default settings for this run; the file is left as it is\n";
    }
    // Made from the settings, not from the file's bytes, and after the monitor defaults. A file
    // that is merely laid out differently therefore doesn't count as changed at exit.
    file.baseline = settingsText(settings);
    return file;
}

// True means that nothing failed, which includes the cases where nothing had to be written or the
// file must be left alone; reason is set only with false.
bool saveSettingsFile(const SettingsFile& file, const AppSettings& settings, std::string& reason) {
    if (file.path.empty() || !file.writable) return true;
    const std::string text = settingsText(settings);
    if (text == file.baseline) return true;
    try {
        core::writeFile(file.path, text);
    } catch (const std::exception& e) {
        reason = e.what();
        return false;
    }
    return true;
}

float usableUiScale(const AppSettings& settings, const SettingsFile& file, float fallback,
                    std::ostream& err) {
    const float scale = settings.ui_scale;
    if (scale >= kMinUiScale && scale <= kMaxUiScale) return scale; // false for NaN
    reportReplaced(file, "ui_scale", "a scale", kMinUiScale, kMaxUiScale, fallback, err);
    return fallback;
}

std::int32_t usableUiFontSize(const AppSettings& settings, const SettingsFile& file, std::int32_t fallback,
                              std::ostream& err) {
    const std::int32_t size = settings.ui_font_size;
    if (size >= kMinUiFontSize && size <= kMaxUiFontSize) return size;
    reportReplaced(file, "ui_font_size", "a size", kMinUiFontSize, kMaxUiFontSize, fallback, err);
    return fallback;
}
