// The settings dialog and the history size text.
#include "settings_dialog.h"

#include "form_dialog.h"
#include "keymap_dialog.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/check_box.h"
#include "wyui/label.h"
#include "wyui/skin.h"
#include "wyui/spin_box.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <utility>

namespace editor {

namespace {

// Applied at every opening; the rules stay in the skin.
constexpr const char* kSettingsStyleSheet = "\n"
                                            "Label#settings_note    { color: #9aa0a6; }\n"
                                            "Label#settings_warning { color: #d98b6a; }\n";
constexpr const char* kNote = "settings_note";
constexpr const char* kWarning = "settings_warning";

constexpr int kMinScalePercent = static_cast<int>(kMinUiScale * 100);
constexpr int kMaxScalePercent = static_cast<int>(kMaxUiScale * 100);
constexpr int kScaleStep = 25;
constexpr int kMinFontSize = kMinUiFontSize;
constexpr int kMaxFontSize = kMaxUiFontSize;
constexpr int kMaxHistoryRecords = 100000;
constexpr int kMaxHistoryMegabytes = 65536;
constexpr int kLimitStep = 64;

constexpr std::uint64_t kKilobyte = 1024;
constexpr std::uint64_t kMegabyte = kKilobyte * 1024;
constexpr std::uint64_t kGigabyte = kMegabyte * 1024;

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// A scale as a whole percentage: scale × 100 + 0.5 truncated, in single precision. A scale whose
// percentage has no int (NaN, or beyond the range, which a hand-edited settings file can hold) gives 0
// or the nearest int instead of an undefined conversion.
int percentOf(float scale) {
    const float percent = scale * 100.0f + 0.5f;
    if (std::isnan(percent)) return 0;
    if (percent >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (percent <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(percent);
}

// A spin box value from an unsigned setting; the box then holds it within its range.
int spinValueOf(std::uint32_t value) {
    return static_cast<int>(std::min<std::uint32_t>(value, std::numeric_limits<int>::max()));
}

std::shared_ptr<wy::ui::SpinBox> makeSpinBox(int minimum, int maximum, int step, const char* suffix,
                                             int value) {
    auto box = std::make_shared<wy::ui::SpinBox>();
    box->setRange(minimum, maximum);
    box->singleStep = step;
    box->suffix = suffix;
    box->setValue(value);
    return box;
}

std::shared_ptr<wy::ui::CheckBox> makeCheckBox(const char* key, bool checked) {
    auto box = std::make_shared<wy::ui::CheckBox>(text(key));
    box->setChecked(checked);
    return box;
}

// Under the scale field: the restart warning while the value differs from the saved one, else a grey
// note while this run uses another scale than the saved one, saying why, else nothing.
struct ScaleNote {
    std::shared_ptr<wy::ui::Label> label;
    int savedPercent;
    int effectivePercent;
    bool fromCommandLine;

    void operator()(int value) const {
        if (value != savedPercent) {
            show(kWarning, text("settings.restart_required"));
        } else if (savedPercent != effectivePercent) {
            // Without a scale on the command line the saved one differs because it was changed since
            // the start, and a run keeps the scale it started with.
            const char* key = fromCommandLine ? "settings.ui_scale_overridden" : "settings.ui_scale_kept";
            show(kNote, core::tr(key, std::to_string(effectivePercent) + " %"));
        } else {
            label->setText("");
        }
    }

    void show(const char* objectName, const std::string& message) const {
        // Another name selects other style rules, which can change the label's measure.
        if (label->objectName != objectName) {
            label->objectName = objectName;
            label->invalidateLayout();
        }
        label->setText(message);
    }
};

// Under the font-size field: the restart warning while the value differs from the size at opening.
struct FontNote {
    std::shared_ptr<wy::ui::Label> label;
    int sizeAtOpening;

    void operator()(int value) const {
        label->setText(value == sizeAtOpening ? std::string() : text("settings.restart_required"));
    }
};

// OK: the six fields into the values, handed to the callback once.
struct AcceptSettings {
    std::function<void(const SettingsValues&)> callback;
    std::shared_ptr<wy::ui::SpinBox> scale;
    std::shared_ptr<wy::ui::SpinBox> fontSize;
    std::shared_ptr<wy::ui::CheckBox> undo;
    std::shared_ptr<wy::ui::SpinBox> historyLimit;
    std::shared_ptr<wy::ui::SpinBox> memoryLimit;
    std::shared_ptr<wy::ui::CheckBox> beautify;

    void operator()() const {
        if (!callback) return;
        SettingsValues values;
        values.ui_scale = static_cast<float>(scale->value) / 100.0f;
        values.ui_font_size = fontSize->value;
        values.undo_enabled = undo->checked;
        // The ranges start at 0, so the values are never negative.
        values.undo_history_limit = static_cast<std::uint32_t>(historyLimit->value);
        values.undo_memory_limit_mb = static_cast<std::uint32_t>(memoryLimit->value);
        values.beautify_json = beautify->checked;
        callback(values);
    }
};

} // namespace

std::string formatByteSize(std::uint64_t bytes) {
    // The classic locale: the size keeps its decimal point whatever the process locale says.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    const double n = static_cast<double>(bytes);
    if (bytes >= kGigabyte)
        out << std::fixed << std::setprecision(2) << n / static_cast<double>(kGigabyte) << " GB";
    else if (bytes >= kMegabyte)
        out << std::fixed << std::setprecision(1) << n / static_cast<double>(kMegabyte) << " MB";
    else if (bytes < kKilobyte)
        out << bytes << " B";
    else
        out << std::fixed << std::setprecision(0) << n / static_cast<double>(kKilobyte) << " KB";
    return out.str();
}

std::shared_ptr<FormDialog> showSettingsDialog(uikit::WyuiRuntime& runtime, const SettingsContext& context,
                                               std::function<void(const SettingsValues&)> accepted) {
    runtime.skin().applyStyleSheet(kSettingsStyleSheet, nullptr);
    auto dialog = std::make_shared<FormDialog>(text("settings.title"), runtime);

    const int savedPercent = percentOf(context.ui_scale);
    const int effectivePercent =
        context.ui_scale_in_effect > 0.0f ? percentOf(context.ui_scale_in_effect) : savedPercent;
    auto scale = makeSpinBox(kMinScalePercent, kMaxScalePercent, kScaleStep, " %", savedPercent);
    dialog->addRow(text("settings.ui_scale"), scale);
    const ScaleNote scaleNote{makeStyledLabel("", kWarning), savedPercent, effectivePercent,
                              context.ui_scale_from_command_line};
    dialog->addRow("", scaleNote.label);
    scaleNote(scale->value);
    scale->valueChanged.connect(scaleNote);

    auto fontSize = makeSpinBox(kMinFontSize, kMaxFontSize, 1, "", context.ui_font_size);
    dialog->addRow(text("settings.ui_font_size"), fontSize);
    const FontNote fontNote{makeStyledLabel("", kWarning), context.ui_font_size};
    dialog->addRow("", fontNote.label);
    fontSize->valueChanged.connect(fontNote);

    auto undo = makeCheckBox("settings.undo_enabled", context.undo_enabled);
    dialog->addRow(text("settings.undo"), undo);
    if (context.undo_forced_off)
        dialog->addRow("", makeStyledLabel(text("settings.undo_forced_off"), kWarning));

    auto historyLimit =
        makeSpinBox(0, kMaxHistoryRecords, kLimitStep, "", spinValueOf(context.undo_history_limit));
    dialog->addRow(text("settings.undo_steps"), historyLimit);
    dialog->addRow("", makeStyledLabel(text("settings.zero_unlimited"), kNote));
    auto memoryLimit =
        makeSpinBox(0, kMaxHistoryMegabytes, kLimitStep, " MB", spinValueOf(context.undo_memory_limit_mb));
    dialog->addRow(text("settings.undo_memory"), memoryLimit);
    dialog->addRow("", makeStyledLabel(text("settings.zero_unlimited"), kNote));
    dialog->addRow(text("settings.undo_current"),
                   makeStyledLabel(core::tr("settings.undo_usage", {std::to_string(context.undo_entries),
                                                                    formatByteSize(context.undo_bytes)}),
                                   kNote));

    auto beautify = makeCheckBox("settings.beautify_json", context.beautify_json);
    dialog->addRow(text("settings.documents"), beautify);
    dialog->addRow("", makeStyledLabel(text("settings.beautify_json_note"), kNote));

    dialog->accepted.connect(
        AcceptSettings{std::move(accepted), scale, fontSize, undo, historyLimit, memoryLimit, beautify});
    dialog->addAcceptButton(text("common.ok"));
    dialog->addCancelButton();
    dialog->open();
    return dialog;
}

} // namespace editor
