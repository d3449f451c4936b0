// The wire tool: draws one straight segment per gesture on the current trace layer, starting and
// ending on a vertex, on a wire (split there) or on empty ground; while idle it deletes, re-layers
// and marks the element under the cursor from the keyboard.
#pragma once

#include "tools.h"

#include "core/geometry.h"
#include "core/invalid_index.h"

#include <cstdint>

namespace editor {

struct Segment;
struct Vertex;

class WireTool : public ToolBase {
public:
    explicit WireTool(Editor& editor);

    ToolKind kind() const override { return ToolKind::Wire; }
    void update() override;
    void drawOverlay() override;

    // Starts drawing at `start` on a visible, unlocked current layer; otherwise says why and stays idle.
    void beginSegment();
    // Stores the segment from `start` to `end` ("draw wire") and returns to idle.
    void commitSegment();

    // Fields in this order. The four references are element indices of the current context
    // (InvalidIndex for none).
    int state = 0; // 0 idle, 1 drawing
    core::Vec2 start;
    core::Vec2 end;
    std::uint32_t startVertex = InvalidIndex;
    std::uint32_t endVertex = InvalidIndex;
    std::uint32_t startSegment = InvalidIndex;
    std::uint32_t endSegment = InvalidIndex;
    bool pressDrag = false; // the press that began the segment is still held and may end it

private:
    struct Picked {
        std::uint32_t vertex = InvalidIndex;
        std::uint32_t segment = InvalidIndex;
    };
    // The vertex at p, else the wire at p (p already snapped).
    Picked pick(core::Vec2 p);
    void updateIdle();
    void updateDrawing();
    // Back to idle with no references; the drawing is not touched.
    void cancel();
    // The press's context is still current and its start references still name live elements: an
    // undo or a script between press and commit may have removed them.
    bool startStillValid() const;
    // The live element the reference names in the current context, or null.
    const Vertex* liveVertex(std::uint32_t v) const;
    const Segment* liveSegment(std::uint32_t s) const;
    void deleteUnderCursor();
    void moveNetToCurrentLayer();
    void toggleVia();
    void digitKeys();
    // The end point of the rubber band before snapping: with Shift held it runs horizontally,
    // vertically or diagonally from `start`.
    core::Vec2 rawEnd(bool constrain) const;
    // The square marker of a vertex or the line of a wire, in screen coordinates.
    void drawMarker(std::uint32_t vertex, std::uint32_t segment) const;

    std::uint64_t startContext_ = 0; // serial of the context the press started in
};

} // namespace editor
