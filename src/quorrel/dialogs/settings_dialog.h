// The settings dialog: interface scale and font size (both for the next start), the undo history's
// switch and limits with what it holds now, and the indentation of saved documents.
//
// The dialog changes nothing itself: it is built from a snapshot and, on OK, hands the chosen values to
// the caller's callback once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace uikit {
class WyuiRuntime;
}

// The ranges the dialog offers for the interface scale and font size; a stored value outside them runs
// with the default.
inline constexpr float kMinUiScale = 0.25f;
inline constexpr float kMaxUiScale = 8.0f;
inline constexpr std::int32_t kMinUiFontSize = 8;
inline constexpr std::int32_t kMaxUiFontSize = 32;

namespace editor {

class FormDialog;

// The snapshot the dialog is built from; read only while building. Fields in this order.
struct SettingsContext {
    float ui_scale = 1.0f;                  // saved; 1 is unscaled
    std::int32_t ui_font_size = 0;          // saved
    bool undo_enabled = true;               //
    std::uint32_t undo_history_limit = 0;   // records; 0 for no limit
    std::uint32_t undo_memory_limit_mb = 0; // MiB; 0 for no limit
    bool beautify_json = false;             // saved documents indented
    float ui_scale_in_effect = 0.0f;        // this run's scale; not above 0 counts as ui_scale
    bool undo_forced_off = false;   // the configuration keeps the history off whatever the switch says
    std::uint64_t undo_entries = 0; // records the history holds now
    std::uint64_t undo_bytes = 0;   // bytes the history uses now
    // The scale in effect was given on the command line; otherwise it is the scale this run started
    // with, which a change saved since then replaces only at the next start.
    bool ui_scale_from_command_line = false;
};

// What OK hands back. Fields in this order.
struct SettingsValues {
    float ui_scale = 1.0f; // the scale field's percentage / 100
    std::int32_t ui_font_size = 0;
    bool undo_enabled = true;
    std::uint32_t undo_history_limit = 0;
    std::uint32_t undo_memory_limit_mb = 0;
    bool beautify_json = false;
};

// A history size in bytes as the dialog shows it: "1.00 GB", "1.0 MB", "1023 B", "2 KB" (the first of
// the GB, MB, B, KB rules that fits), always with a decimal point.
std::string formatByteSize(std::uint64_t bytes);

// Applies the dialog's style rules to the runtime's skin, then builds and opens the dialog. `accepted`
// (may be empty) runs once on OK with the fields' values; Cancel and Escape call nothing. The caller
// may drop the result: the root keeps the open dialog.
std::shared_ptr<FormDialog> showSettingsDialog(uikit::WyuiRuntime& runtime, const SettingsContext& context,
                                               std::function<void(const SettingsValues&)> accepted);

} // namespace editor
