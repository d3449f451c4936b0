// Fuzz target: a style sheet applied as text to a styled skin with its real box cache and icon
// library. Then every query runs for every key the map holds in all seven states, every key's box is
// drawn in all seven states, and every icon the sheet defined is drawn, into a recording renderer.
// Sheet values may be any int32: nothing may overflow, divide by zero or read outside a buffer.
#include "fuzz_support.h"

#include "wyui/icon_library.h"
#include "wyui/skin.h"
#include "wyui/style.h"
#include "wyui_test/recording_renderer.h"

#include <string>
#include <vector>

namespace {

// The names after "icon" in the sheet: what its icon blocks define, and names that are not icons,
// which draw nothing.
std::vector<std::string> iconNames(const std::string& text) {
    std::vector<std::string> names;
    const std::vector<std::string> tokens = wy::IconLibrary::tokenize(text);
    for (std::size_t i = 0; i + 1 < tokens.size() && names.size() < 64; ++i)
        if (tokens[i] == "icon") names.push_back(tokens[i + 1]);
    return names;
}

void queryAndDraw(wy::ui::Skin& skin, wy::IRenderer& renderer, const std::string& key) {
    // "Role#object" keys are drawn as the object of that role.
    const std::size_t hash = key.find('#');
    const std::string role = hash == std::string::npos ? key : key.substr(0, hash);
    const std::string objectKey = hash == std::string::npos ? std::string() : key;
    (void)skin.hasStyle(key);
    (void)skin.borderWidth(role);
    for (int state = 0; state < wy::ui::kStyleStateCount; ++state) {
        (void)skin.textColor(role, state, objectKey);
        (void)skin.backgroundColor(role, state, objectKey);
        (void)skin.borderColor(role, state, objectKey);
        (void)skin.styleStateTextColor(role, state, objectKey);
        int left = 0, top = 0, right = 0, bottom = 0;
        skin.padding(role, state, left, top, right, bottom, objectKey);
        skin.shadowOutsets(role, state, left, top, right, bottom, objectKey);
        skin.drawRole(renderer, role, state, {3, 4}, {97, 41}, objectKey);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::text(data, size));
    wy::test::RecordingRenderer renderer; // before the skin: its icon atlas holds the renderer's textures
    wy::ui::Skin skin;
    fuzz::check(skin.loadStyledSkin("", ""), "the styled skin did not start");
    std::vector<std::string> messages;
    (void)skin.applyStyleSheetText(text, &messages);

    std::vector<std::string> keys;
    for (const auto& entry : skin.styles.styles) keys.push_back(entry.first);
    for (const std::string& key : keys) queryAndDraw(skin, renderer, key);

    (void)skin.pushButtonSizeHint();
    (void)skin.toolButtonSizeHint();
    (void)skin.lineEditHeight();
    (void)skin.checkBoxIndicatorSize();
    for (int state = 0; state < 5; ++state) {
        (void)skin.menuBarItemTextColor(state);
        (void)skin.menuItemTextColor(state);
        (void)skin.windowButtonTextColor(state);
    }
    (void)skin.windowTitleTextColor(true);
    (void)skin.windowTitleTextColor(false);
    (void)skin.textWidth("Quorrel");
    (void)skin.lineHeight();

    for (const std::string& name : iconNames(text)) {
        skin.drawIcon(renderer, name, {2, 2, 24, 24}, wy::Color{});
        skin.drawTwoColorIcon(renderer, name, {0, 0, 40, 17}, wy::Color{}, wy::Color{});
    }
    return 0;
}
