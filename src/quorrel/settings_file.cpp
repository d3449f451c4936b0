// The life of config.json.
#include "settings_file.h"

#include "core/files.h"

#include <exception>

#include <sys/stat.h>

namespace {

// Loads the settings at startup, creating the file when there is none, and writes them back only
// when they have changed. Both directions go through the same JSON text: loading keeps it as a
// baseline and saving compares against it. A load that fails leaves the file marked unwritable, so
// a later save cannot replace something that could not be read.
constexpr int settingsIndent = 2;

bool pathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

std::string settingsText(const AppSettings& settings) {
    return writeSettings(settings).dump(settingsIndent);
}

SettingsFile loadSettingsFile(AppSettings& settings, std::ostream& err) {
    SettingsFile file;
    std::string home;
    if (!core::homeDirectory(home)) return file;
    settings.configDir = home + "/.morl_tracing/";
    file.path = settings.configDir + "config.json";
    try {
        core::ensureDirectory(settings.configDir);
        if (core::fileExists(file.path)) {
            // A parse error throws past the writable flag below.
            readSettings(settings, core::Json::parseFile(file.path));
        } else if (pathExists(file.path)) {
            throw std::runtime_error("cannot read " + file.path);
        } else {
            core::writeFile(file.path, settingsText(settings));
        }
        file.writable = true;
    } catch (const std::exception& e) {
        err << "editor: " << e.what()
            << " -- using the default settings for this run; the file is left as it is\n";
    }
    // Taken from the settings, not the file's bytes, so different formatting alone does not
    // trigger a save.
    file.baseline = settingsText(settings);
    return file;
}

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
