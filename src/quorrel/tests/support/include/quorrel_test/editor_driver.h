// The editor under synthetic input: events are queued, then fed through a real input router by one
// frame() each, as the main loop would poll them, and the editor's frame runs on what they left.
//
// Points are in view units (what the canvas and cursor_pos_screen use); the router receives them in
// window coordinates, times the settings' view scale. The editor reads the driver's clock, which moves
// only when a test sets `time`.
#pragma once

#include "editor.h"

#include "core/geometry.h"
#include "core/log.h"
#include "editor/app_settings.h"
#include "editor/camera.h"
#include "platform/gpu.h"
#include "platform/input_router.h"

#include <test_support/temp_dir.h>

#include <memory>
#include <string>
#include <vector>

namespace quorrel_test {

// A log that keeps every line, by kind and all together in order.
class LineLog : public core::Log {
public:
    void info(const std::string& text, bool replaceStatus = false) override;
    void error(const std::string& text) override;
    void event(const std::string& text) override;

    std::vector<std::string> infos;
    std::vector<std::string> errors;
    std::vector<std::string> events;
    std::vector<std::string> lines;
};

class EditorDriver {
public:
    // A fresh base folder with the shipped component library, an empty icon index and the default
    // program configuration; the editor is built on it with these settings.
    explicit EditorDriver(const AppSettings& settings = AppSettings{});
    ~EditorDriver();
    EditorDriver(const EditorDriver&) = delete;
    EditorDriver& operator=(const EditorDriver&) = delete;

    // --- Queued for the next frame, in order ---------------------------------------------------
    // A key goes down (and stays held); Shift, Control and Alt also set their bits in the mods of
    // every later key event until released.
    void hold(int key);
    void release(int key);
    // Down and up in one frame: pressed in that frame, not held after it.
    void tap(int key);
    void moveTo(core::Vec2 at);
    // The cursor moves to the point, then the button goes down (and stays held) or up.
    void holdButton(int button, core::Vec2 at);
    void releaseButton(int button, core::Vec2 at);
    // The cursor moves to the point, then the button goes down and up in one frame.
    void click(int button, core::Vec2 at);
    // The cursor moves to the point, then the wheel turns by dy.
    void wheel(double dy, core::Vec2 at);

    // --- Frames ----------------------------------------------------------------------------------
    // One main-loop frame: the router's beginFrame, the queued events, the frame's view stored into
    // the document (storeFrameView), then the editor's updateCurrentTool.
    void frame();
    void frames(int count);
    // Three frames: the button held at `from`, the cursor at `to`, the button released there.
    void drag(int button, core::Vec2 from, core::Vec2 to);
    // What the main loop does after updateCurrentTool, drawn into the target: clear to transparent
    // black, the editor's render, render::flush. The target's pixels are view units (run frame()
    // first with `viewport` at the target's size). Needs a current GL context; read the pixels back
    // with gltest::finishFrame or RenderTarget::readPixels.
    void renderFrame(render::RenderTarget& target);

    // The editor's base folder ends in '/'.
    const std::string& base() const { return base_; }
    editor::Editor& ed() { return *editor; }

    test_support::TempDir dir;
    input::Router router;
    LineLog log;
    double time = 0;                     // the editor's clock, seconds
    core::Vec2 viewport{800.0f, 600.0f}; // view units
    editor::ViewRect canvasRect;         // none by default: the whole viewport
    std::unique_ptr<editor::Editor> editor;

private:
    struct Event {
        enum Kind { Key, Button, Cursor, Wheel } kind;
        int code = 0;
        bool down = false;
        core::Vec2 at;
        double amount = 0;
    };
    float scale() const;
    void apply(const Event& event);

    std::string base_;
    std::vector<Event> queue_;
    int mods_ = 0;
};

} // namespace quorrel_test
