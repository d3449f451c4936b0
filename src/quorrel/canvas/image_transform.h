// The interactive placement of a reference image over the drawing: select an image, then drag it to
// move it, drag a corner to scale it about the opposite corner, G and S to move or scale by key, arrows
// to nudge, Enter or a click outside to finish, Escape or the right button to cancel. A second way in is
// the value drag: a horizontal mouse drag of one value (x, y or scale) started by the placement dialog.
//
// Placement changes only the image layer's pos and scale and records nothing in the history. The
// editor owns one controller, updates it each frame in edit mode before the tool and draws its marks
// right after the image layers (in screen coordinates, with the GL 2D renderer).
#pragma once

#include "core/geometry.h"
#include "core/invalid_index.h"

#include <cstdint>
#include <functional>
#include <string>

namespace editor {

class Document;

class ImageTransform {
public:
    // The value of a value drag: 0 none, 1 x, 2 y, any other value the scale.
    enum Axis : int { None = 0, X = 1, Y = 2, Scale = 3 };
    // Screen pixels: the top-left and the bottom-right corner.
    struct Rect {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };

    explicit ImageTransform(Document* document) : document(document) {}

    // Fields in this order.
    std::function<void()> onChanged;                          // after each value-drag change and its end
    std::function<void(bool accepted)> onAxisDragEnd;         // a value drag ended
    std::function<void(std::uint32_t)> onPropertiesRequested; // Tab while placing
    Document* document;
    std::uint32_t selected = InvalidIndex; // the image being placed
    core::Vec2 startPos;                   // the values at select(); cancel restores them
    float startScale = 1.0f;
    core::Vec2 dragStartPos; // the values when the current drag began; a cancelled drag restores them
    float dragStartScale = 1.0f;
    int dragMode = 0;    // 0 none, 1 move, 2 scale
    int dragByMouse = 0; // 1: follows the held left button; 0: started by G or S
    core::Vec2 dragStartCursor;
    core::Vec2 pivot;           // the fixed point of a scale drag, drawing units
    float pivotDistance = 1.0f; // at least 0.001
    int activeCorner = -1;      // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
    bool awaitLeftRelease = false;
    bool awaitRightRelease = false;
    bool leftReleaseConsumed = false;
    bool rightReleaseConsumed = false; // only in the frame of that release: no context menu on it
    int valueAxis = None;
    std::uint32_t valueImage = InvalidIndex;
    core::Vec2 valueStartPos;
    float valueStartScale = 1.0f;
    core::Vec2 valueAnchor; // cursor_pos_screen at the start, shifted while the view pans
    float valueStart = 0.0f;
    core::Vec2 lastCursorScreen;

    // Whether the editor's frame ends after update (unless the view is being panned).
    bool active() const {
        return selected != InvalidIndex || valueAxis != None || awaitLeftRelease || awaitRightRelease;
    }

    // Once per frame in edit mode, before anything else gets the input.
    void update();
    // The marks over the image, in screen coordinates; leaves the line width as it found it.
    void draw();
    void select(std::uint32_t index);
    void commit();
    void cancel();
    void beginMove(int byMouse);
    // Corner -1 scales about the image's centre.
    void beginScale(int corner, int byMouse);
    // The corner within 12 pixels of a screen point, or -1.
    int cornerAt(core::Vec2 p) const;
    // The arrow keys: 1 drawing unit, 10 with Shift.
    void nudge();
    void beginAxis(std::uint32_t index, int axis);
    void endAxis(bool accepted);
    // x0, y0, x1, y1 of the selected image on the screen; all 0 when none.
    Rect screenRect() const;
    // The hint line for the status row; empty when neither placing nor dragging a value.
    std::string statusText() const;

private:
    bool imageExists(std::uint32_t index) const;
    Rect rectOf(std::uint32_t index) const;
    void applyDrag();
    void cancelDrag();
    void endDrag();
    void updateValueDrag();
    // Waits for the release of a button pressed this frame, unless it came in this frame already.
    void awaitRelease(int button);
};

} // namespace editor
