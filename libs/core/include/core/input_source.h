// The per-frame input state the editor, its tools and panels poll: what the input layers left for the
// application. The input router implements it; the headless program uses a source that reports nothing.
#pragma once

namespace input {

class Source {
public:
    virtual ~Source() = default;
    // The key went down this frame.
    virtual bool keyPressed(int key) = 0;
    // The modifier bits (Shift 1, Control 2, Alt 4, Super 8) that came with this frame's presses of the
    // key, 0 when it did not go down. A chord typed within one frame is no longer held when the frame
    // runs, so a caller tests the modifiers of a chord here rather than with keyDown.
    virtual int pressMods(int key) {
        (void)key;
        return 0;
    }
    // The key is held.
    virtual bool keyDown(int key) = 0;
    // The button went down this frame.
    virtual bool mousePressed(int button) = 0;
    // The button is held and its press reached the application.
    virtual bool mouseDown(int button) = 0;
    // The button went up this frame.
    virtual bool mouseReleased(int button) = 0;
    // The vertical wheel sum of this frame.
    virtual double wheel() = 0;
    // Writes the last cursor position.
    virtual void cursorPos(double& x, double& y) = 0;

protected:
    Source() = default;
    Source(const Source&) = default;
    Source& operator=(const Source&) = default;
};

} // namespace input
