// The life of config.json: read at start-up (or created with the defaults), written back at exit only
// when the settings' text changed.
#pragma once

#include "settings_dialog.h"

#include "editor/app_settings.h"
#include "platform/window.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

struct SettingsFile {
    std::string path;     // configDir + "config.json"; empty when there is no home folder
    std::string baseline; // the text the settings made after loading
    // False when an existing file could not be read or parsed: it holds the user's settings, so it is
    // left for them to mend and never overwritten during this run.
    bool writable = false;
};

// Asks the monitor what a first start should use; nullopt when there is none to ask (the query reports
// why), and the defaults stay. Called only when config.json is missing.
using MonitorQuery = std::function<std::optional<platform::MonitorFacts>()>;

// Finds the settings folder under the home folder (creating its last level), reads config.json into
// `settings` or, when it is missing, writes the defaults there, made to fit the monitor that `monitor`
// reports (see applyMonitorDefaults). Keeps the baseline text. Problems are reported on `err`, one line
// each, and the run goes on with the defaults.
SettingsFile loadSettingsFile(AppSettings& settings, std::ostream& err, const MonitorQuery& monitor = {});

// A fixed scale of 2 makes an ordinary screen unusable: a first start takes the monitor's content scale,
// rounded to a quarter and kept from 1 to kMaxUiScale, and the window size, each side no larger than
// the work area (a side the monitor does not report stays).
float firstStartUiScale(float contentScale);
void applyMonitorDefaults(AppSettings& settings, const platform::MonitorFacts& facts);

// Writes the settings when their text differs from the baseline. False with the reason on failure.
bool saveSettingsFile(const SettingsFile& file, const AppSettings& settings, std::string& reason);

// The text config.json holds for these settings.
std::string settingsText(const AppSettings& settings);

// The stored interface scale and font size when they lie in those ranges; otherwise `fallback`, with
// one line on `err` that names the key and the file. The settings keep what config.json says.
float usableUiScale(const AppSettings& settings, const SettingsFile& file, float fallback, std::ostream& err);
std::int32_t usableUiFontSize(const AppSettings& settings, const SettingsFile& file, std::int32_t fallback,
                              std::ostream& err);
