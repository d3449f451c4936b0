// The editor under synthetic input.
#include "quorrel_test/editor_driver.h"

#include "platform/key_codes.h"
#include "platform/render.h"

#include <filesystem>
#include <fstream>

namespace quorrel_test {

namespace keys = input::keys;

namespace {

// Feeds an editor synthetic input through its router. The input calls only append events to
// queue_, so nothing reaches the editor until frame() hands them over in order, stores the view
// and updates the current tool. Modifier state follows the same rule: it changes when a key event
// is applied, not when it is queued. The constructor first builds the folder tree the editor is
// given as its base.
void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Ordinary keys give 0, so apply() can set or clear the result without testing it: or-ing in 0, or
// masking with ~0, leaves mods_ as it was.
int modifierBit(int key) {
    switch (key) {
    case keys::Shift:
        return keys::ModShift;
    case keys::Control:
        return keys::ModControl;
    case keys::Alt:
        return keys::ModAlt;
    default:
        return 0;
    }
}

} // namespace

// Each message goes in twice: infos, errors and events separate the kinds, while lines keeps the
// arrival order across them.
void LineLog::info(const std::string& text, bool) {
    infos.push_back(text);
    lines.push_back(text);
}

void LineLog::error(const std::string& text) {
    errors.push_back(text);
    lines.push_back(text);
}

void LineLog::event(const std::string& text) {
    events.push_back(text);
    lines.push_back(text);
}

EditorDriver::EditorDriver(const AppSettings& settings) {
    const std::filesystem::path root = dir.path();
    std::filesystem::create_directories(root / "assets");
    // The link needs its parent folder, hence the create_directories call before it. Vector assets
    // come from the repository, while the library and the config are small local files.
    std::filesystem::create_directory_symlink(std::filesystem::path(QUORREL_REPO_ROOT) / "assets" / "vector",
                                              root / "assets" / "vector");
    writeFile(root / "assets/icon_library/library.json", R"({"library": []})");
    writeFile(root / "config/config.json", R"({"disable_recording": false})");
    // The trailing slash matters because file names are appended to this string directly.
    base_ = root.string() + "/";
    editor = std::make_unique<editor::Editor>(router, nullptr, base_, settings, &log);
    // Reads the time member on every call, so a test moves the clock by changing it. The lambda
    // holds this, so the driver must stay at its address while the editor can ask for the time.
    editor->clock = [this] { return time; };
}

EditorDriver::~EditorDriver() = default;

void EditorDriver::hold(int key) {
    queue_.push_back({Event::Key, key, true, {}, 0});
}

void EditorDriver::release(int key) {
    queue_.push_back({Event::Key, key, false, {}, 0});
}

void EditorDriver::tap(int key) {
    hold(key);
    release(key);
}

void EditorDriver::moveTo(core::Vec2 at) {
    queue_.push_back({Event::Cursor, 0, false, at, 0});
}

void EditorDriver::holdButton(int button, core::Vec2 at) {
    // apply() ignores the position of a button event, so a cursor event has to come first to put
    // the press in the right place.
    moveTo(at);
    queue_.push_back({Event::Button, button, true, at, 0});
}

void EditorDriver::releaseButton(int button, core::Vec2 at) {
    moveTo(at);
    queue_.push_back({Event::Button, button, false, at, 0});
}

void EditorDriver::click(int button, core::Vec2 at) {
    holdButton(button, at);
    queue_.push_back({Event::Button, button, false, at, 0});
}

void EditorDriver::wheel(double dy, core::Vec2 at) {
    moveTo(at);
    queue_.push_back({Event::Wheel, 0, false, at, dy});
}

// Factor from the positions tests use to those the router takes; a zero or negative setting counts
// as 1. At scale 2, (10, 20) enters the router as (20, 40), and frame() divides it back to (10,
// 20).
float EditorDriver::scale() const {
    const float s = editor->settings.view_scale;
    return s > 0.0f ? s : 1.0f;
}

void EditorDriver::apply(const Event& event) {
    switch (event.kind) {
    case Event::Key:
        // A modifier's own event carries the state after it, as the window system reports it.
        if (event.down)
            mods_ |= modifierBit(event.code);
        else
            mods_ &= ~modifierBit(event.code);
        router.handleKey(event.code, event.down, mods_);
        break;
    case Event::Button:
        router.handleMouseButton(event.code, event.down);
        break;
    case Event::Cursor:
        router.handleCursor(event.at.x * scale(), event.at.y * scale());
        break;
    case Event::Wheel:
        router.handleScroll(0.0, event.amount);
        break;
    }
}

void EditorDriver::frame() {
    router.beginFrame();
    std::vector<Event> events;
    // Emptying the queue before the loop means input queued while an event is applied waits for
    // the next frame and cannot disturb the iteration.
    events.swap(queue_);
    for (const Event& e : events) apply(e);
    double x = 0, y = 0;
    router.cursorPos(x, y);
    const float s = scale();
    editor::storeFrameView(*editor, viewport, canvasRect,
                           core::Vec2(static_cast<float>(x) / s, static_cast<float>(y) / s));
    editor->updateCurrentTool();
}

void EditorDriver::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

// Press, move and release get a frame each, so the tool is updated once in every stage. A click()
// by contrast queues both button events for the same frame.
void EditorDriver::drag(int button, core::Vec2 from, core::Vec2 to) {
    holdButton(button, from);
    frame();
    moveTo(to);
    frame();
    releaseButton(button, to);
    frame();
}

void EditorDriver::renderFrame(render::RenderTarget& target) {
    target.begin();
    render::clearWithColor(0);
    editor->render();
    render::flush();
    target.end();
}

} // namespace quorrel_test
