// The life of config.json: read at start-up (or created with the defaults), written back at exit only
// when the settings' text changed.
#pragma once

#include "settings_dialog.h"

#include "editor/app_settings.h"

#include <cstdint>
#include <ostream>
#include <string>

struct SettingsFile {
    std::string path;     // configDir + "config.json"; empty when there is no home folder
    std::string baseline; // the text the settings made after loading
    // False when an existing file could not be read or parsed: it holds the user's settings, so it is
    // left for them to mend and never overwritten during this run.
    bool writable = false;
};

// Finds the settings folder under the home folder (creating its last level), reads config.json into
// `settings` or writes the defaults there when it is missing, and keeps the baseline text. Problems
// are reported on `err`, one line each, and the run goes on with the defaults.
SettingsFile loadSettingsFile(AppSettings& settings, std::ostream& err);

// Writes the settings when their text differs from the baseline. False with the reason on failure.
bool saveSettingsFile(const SettingsFile& file, const AppSettings& settings, std::string& reason);

// The text config.json holds for these settings.
std::string settingsText(const AppSettings& settings);

// The stored interface scale and font size when they lie in those ranges; otherwise `fallback`, with
// one line on `err` that names the key and the file. The settings keep what config.json says.
float usableUiScale(const AppSettings& settings, const SettingsFile& file, float fallback, std::ostream& err);
std::int32_t usableUiFontSize(const AppSettings& settings, const SettingsFile& file, std::int32_t fallback,
                              std::ostream& err);
