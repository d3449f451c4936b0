// The wire tool's picking, gestures, keyboard edits and overlay.
#include "wire_tool.h"

#include "editor.h"

#include "platform/key_codes.h"
#include "platform/render.h"

#include <cmath>
#include <string>

namespace editor {

namespace keys = input::keys;

namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kKeyF = 'F';
constexpr int kKeyV = 'V';
// A drag shorter than this share of a grid step is a click: the segment waits for the next press.
constexpr float kDragThresholdFactor = 0.999f;
// Digit keys 1 to 9 each pick one layer; later layers have no digit key here.
constexpr int kMaxDigitLayers = 9;

constexpr std::uint32_t kRed = 0xff0000ffu;    // (255, 0, 0, 255)
constexpr std::uint32_t kYellow = 0xff40e0ffu; // (255, 224, 64, 255)
constexpr std::uint32_t kOrange = 0xff0080ffu; // (255, 128, 0, 255)
constexpr float kMarkerOuter = 3.0f;           // half sides of the vertex marker's squares, pixels
constexpr float kMarkerInner = 2.0f;

} // namespace

WireTool::WireTool(Editor& editor) : ToolBase(editor) {}

// Indices are kept between frames, while an undo or a script can remove the element behind them.
// Methods therefore turn an index into a pointer here just before use and treat null as "nothing
// there". The pointer refers into the context's own storage, so it must not be kept across an
// edit.
const Vertex* WireTool::liveVertex(std::uint32_t v) const {
    const Context& context = *editor->current;
    if (v >= context.vertices.size() || context.vertices[v].invalid()) return nullptr;
    return &context.vertices[v];
}

const Segment* WireTool::liveSegment(std::uint32_t s) const {
    const Context& context = *editor->current;
    if (s >= context.segments.size() || context.segments[s].invalid()) return nullptr;
    const Segment& seg = context.segments[s];
    // Both ends must be readable: the overlay and the split use them.
    if (liveVertex(seg.a) == nullptr || liveVertex(seg.b) == nullptr) return nullptr;
    return &seg;
}

// A vertex wins over a segment, so at most one of the two indices is set. The callers rely on this
// when they branch on one and then the other.
WireTool::Picked WireTool::pick(core::Vec2 p) {
    Picked result;
    if (const Vertex* v = editor->pickVertex(p, hitRadius)) {
        result.vertex = v->_index;
        return result;
    }
    if (const Segment* s = editor->pickSegment(p, hitRadius)) result.segment = s->_index;
    return result;
}

// Back to idle without touching the document: until commitSegment runs, a gesture lives only in
// these members.
void WireTool::cancel() {
    state = 0;
    pressDrag = false;
    startVertex = InvalidIndex;
    endVertex = InvalidIndex;
    startSegment = InvalidIndex;
    endSegment = InvalidIndex;
}

// A start on empty ground holds neither index and stays valid as long as the context is the same
// one. The serial is compared because the same index in another context would name an unrelated
// element.
bool WireTool::startStillValid() const {
    if (editor->current == nullptr || editor->current->serial != startContext_) return false;
    if (startVertex != InvalidIndex && liveVertex(startVertex) == nullptr) return false;
    if (startSegment != InvalidIndex && liveSegment(startSegment) == nullptr) return false;
    return true;
}

// State 0 is idle, where the start follows the cursor; state 1 is a wire waiting for its end.
// beginSegment enters state 1, and cancel, which commitSegment also calls when it is done, leaves
// it.
void WireTool::update() {
    if (state == 0)
        updateIdle();
    else
        updateDrawing();
}

void WireTool::updateIdle() {
    Editor& ed = *editor;
    input::Source& in = *ed.input;

    // Picking uses the snapped point, not the raw cursor, so what is highlighted is what a press
    // would start from. Both references are refreshed before any key is looked at, and each action
    // returns at once, so no later one sees an index that a deletion has just made stale.
    start = ed.snapToGrid(ed.cursor_pos);
    const Picked picked = pick(start);
    startVertex = picked.vertex;
    startSegment = picked.segment;

    if (in.mousePressed(kLeft)) {
        beginSegment();
        return;
    }
    if (in.keyPressed(keys::Delete)) {
        deleteUnderCursor();
        return;
    }
    if (in.keyPressed(kKeyF) && startVertex != InvalidIndex) {
        moveNetToCurrentLayer();
        return;
    }
    if (in.keyPressed(kKeyV) && startVertex != InvalidIndex) {
        toggleVia();
        return;
    }
    digitKeys();
}

void WireTool::deleteUnderCursor() {
    Editor& ed = *editor;
    // With nothing under the cursor the record stays empty and is dropped.
    RecordedEdit edit(ed, "delete wire");
    if (startSegment != InvalidIndex)
        ed.removeSegment(startSegment);
    else if (startVertex != InvalidIndex)
        ed.removeVertex(startVertex);
}

void WireTool::moveNetToCurrentLayer() {
    Editor& ed = *editor;
    const std::uint32_t layer = ed.currentLayer;
    const std::string name = layerDisplayName(ed, layer);
    // Taken before the edit: total is what the moved count is compared with, and the segment list
    // serves the check further down when nothing moved.
    const Net net = ed.current->net(startVertex, NetMerge::Separate);
    const std::size_t total = net.segments.size();
    std::uint32_t moved = 0;
    {
        RecordedEdit edit(ed, "set net layer");
        moved = ed.floodfillLayer(startVertex, layer);
    }
    if (moved > 0) {
        std::string text = "net moved to " + name + ": " + std::to_string(moved) + " wire";
        if (moved != 1) text += "s";
        // The segments already on the layer count as left behind too.
        if (moved < total) text += " (" + std::to_string(total - moved) + " left on a locked layer)";
        ed.notify(text);
        return;
    }
    // Starts false for a net without wires, so a bare vertex is not reported as already on the
    // layer.
    bool allOnLayer = total > 0;
    const Context& context = *ed.current;
    for (std::uint32_t s : net.segments)
        if (s >= context.segments.size() || context.segments[s].layer != layer) allOnLayer = false;
    if (allOnLayer)
        ed.notify("net already on " + name);
    else
        ed.notify("nothing moved to " + name + " (the net is on a locked or hidden layer)");
}

void WireTool::toggleVia() {
    Editor& ed = *editor;
    bool wasVia = false;
    {
        RecordedEdit edit(ed, "toggle via");
        Vertex& v = ed.current->vertices.at(startVertex);
        wasVia = v.via;
        v.via = !wasVia;
    }
    ed.notify(wasVia ? "via removed" : "via marked");
}

void WireTool::digitKeys() {
    Editor& ed = *editor;
    input::Source& in = *ed.input;
    const std::size_t layers = ed.trace_layers.size();
    // With 3 layers only keys 1 to 3 act; with 12, keys 1 to 9. Key 2 selects layer index 1.
    const int count = layers < kMaxDigitLayers ? static_cast<int>(layers) : kMaxDigitLayers;
    // Every pressed digit acts, in order; the last one wins.
    for (int j = 1; j <= count; ++j) {
        if (!in.keyPressed(keys::Digit0 + j)) continue;
        const auto layer = static_cast<std::uint32_t>(j - 1);
        ed.currentLayer = layer;
        if (startSegment != InvalidIndex) {
            RecordedEdit edit(ed, "set layer");
            ed.current->segments.at(startSegment).layer = layer;
        }
        ed.notify("layer: " + layerDisplayName(ed, layer));
    }
}

void WireTool::beginSegment() {
    Editor& ed = *editor;
    const TraceLayer& layer = ed.traceLayer(ed.currentLayer);
    if (layer.locked || !layer.visible) {
        // Locked wins over hidden.
        ed.notify("cannot draw on " + layerDisplayName(ed, ed.currentLayer) +
                  (layer.locked ? ": it is locked" : ": it is hidden"));
        return;
    }
    // The snapped start is replaced by the exact position of the vertex, or by the nearest point
    // on the segment, so that the wire really meets what it was started on, even off the grid.
    if (const Vertex* v = liveVertex(startVertex)) {
        start = v->pos;
    } else if (const Segment* s = liveSegment(startSegment)) {
        start = ed.closestPointOnSegment(*s, start);
    }
    startContext_ = ed.current->serial;
    pressDrag = true;
    state = 1;
    end = start;
}

core::Vec2 WireTool::rawEnd(bool constrain) const {
    const core::Vec2 cursor = editor->cursor_pos;
    if (!constrain) return cursor;
    // The distance from the start is kept and only the direction is rounded to a multiple of 45
    // degrees. From (0, 0) to (10, 3), d is about 10.44 and the direction (0.96, 0.29) rounds to
    // (1, 0), giving (10.44, 0). A cursor on the start returns early, which avoids dividing by
    // zero.
    const float d = core::distance(cursor, start);
    if (!(d > 0.0f)) return start;
    // std::round rounds halves away from zero: a direction of exactly 30 or 60 degrees is diagonal.
    const core::Vec2 q(std::round((cursor.x - start.x) / d), std::round((cursor.y - start.y) / d));
    return start + q.normalized() * d;
}

void WireTool::updateDrawing() {
    Editor& ed = *editor;
    input::Source& in = *ed.input;

    // The context may have changed between frames, so the start is checked again before anything
    // is built on it.
    if (!startStillValid()) {
        cancel();
        return;
    }

    end = ed.snapToGrid(rawEnd(in.keyDown(keys::Shift)));
    const Picked picked = pick(end);
    endVertex = picked.vertex;
    endSegment = picked.segment;

    // With a grid of 10 the threshold is 9.99, so a drag of one full step passes despite rounding.
    // With no grid it is 0.999 drawing units.
    const float threshold =
        ed.grid > 0 ? kDragThresholdFactor * static_cast<float>(ed.grid) : kDragThresholdFactor;
    const float length = core::distance(start, end);

    // The press that began the wire may also end it: a long enough drag commits on release, a
    // shorter one leaves state 1 for a second press. If the button is up without a release being
    // reported, drag mode ends and nothing is committed.
    if (pressDrag) {
        if (in.mouseReleased(kLeft)) {
            pressDrag = false;
            if (length >= threshold) commitSegment();
        } else if (!in.mouseDown(kLeft)) {
            pressDrag = false;
        }
    }
    // The state is tested again because the release above may already have committed and returned
    // to idle.
    if (state == 1 && in.mousePressed(kLeft)) {
        commitSegment();
        return;
    }
    if (in.mousePressed(kRight)) cancel();
}

void WireTool::commitSegment() {
    Editor& ed = *editor;
    if (state != 1 || !startStillValid()) {
        cancel();
        return;
    }
    Context& context = *ed.current;
    // A stale end reference is dropped rather than refused; the wire then ends at a new vertex.
    if (liveVertex(endVertex) == nullptr) endVertex = InvalidIndex;
    if (endVertex == InvalidIndex && liveSegment(endSegment) == nullptr) endSegment = InvalidIndex;

    {
        RecordedEdit edit(ed, "draw wire");
        // The end is moved onto its segment before the start is split, since the choice between
        // the two halves below measures from this point.
        if (endVertex == InvalidIndex && endSegment != InvalidIndex)
            end = context.closestPointOnSegment(context.segments[endSegment], end);

        std::uint32_t a = startVertex;
        if (a == InvalidIndex && startSegment != InvalidIndex) {
            a = context.splitSegment(startSegment, start);
            // The end lay on the segment just cut: it now lies on one of its two halves, the old index
            // (up to the start) or the new wire the split vertex holds first.
            if (endVertex == InvalidIndex && endSegment == startSegment) {
                // For example, a segment from (0, 0) to (100, 0) cut at 40 with the end at 70: the
                // old index now covers 0 to 40, at distance 30, and the new wire covers 40 to 100,
                // at distance 0, so the end moves to the new wire.
                const std::uint32_t other = context.vertices[a].connected.front().index;
                if (context.distanceToSegment(context.segments[other], end) <
                    context.distanceToSegment(context.segments[endSegment], end))
                    endSegment = other;
            }
        } else if (a == InvalidIndex) {
            a = context.addVertex();
            context.vertices[a].pos = start;
        }

        std::uint32_t b = endVertex;
        if (b == InvalidIndex && endSegment != InvalidIndex) {
            b = context.splitSegment(endSegment, end);
        } else if (b == InvalidIndex) {
            b = context.addVertex();
            context.vertices[b].pos = end;
        }

        const std::uint32_t s = context.connectVertices(a, b);
        context.segments[s].layer = ed.currentLayer;
    }
    cancel();
}

void WireTool::drawMarker(std::uint32_t vertex, std::uint32_t segment) const {
    const Editor& ed = *editor;
    // Drawing units to pixels: 10 with an offset of 5 and a zoom of 2 gives 30. The marker's half
    // sides are added afterwards, so its size does not change with the zoom.
    const auto screen = [&ed](core::Vec2 p) { return (p + ed.pos) * ed.zoom; };
    if (const Vertex* v = liveVertex(vertex)) {
        const core::Vec2 c = screen(v->pos);
        render::setColor(kRed);
        render::drawRect(false, c.x - kMarkerOuter, c.y - kMarkerOuter, c.x + kMarkerOuter,
                         c.y + kMarkerOuter);
        render::setColor(kYellow);
        render::drawRect(false, c.x - kMarkerInner, c.y - kMarkerInner, c.x + kMarkerInner,
                         c.y + kMarkerInner);
    } else if (const Segment* s = liveSegment(segment)) {
        const core::Vec2 a = screen(ed.current->vertices[s->a].pos);
        const core::Vec2 b = screen(ed.current->vertices[s->b].pos);
        render::setColor(kYellow);
        render::drawLine(a.x, a.y, b.x, b.y);
    }
}

void WireTool::drawOverlay() {
    // References are checked before use: an undo may have removed them since the tool's update.
    if (state == 0) {
        drawMarker(startVertex, startSegment);
        return;
    }
    // The preview runs to the snapped end. When that end is near a segment, commitSegment still
    // moves it onto the segment, so the finished wire can differ slightly from this line.
    drawMarker(endVertex, endSegment);
    const Editor& ed = *editor;
    const core::Vec2 a = (start + ed.pos) * ed.zoom;
    const core::Vec2 b = (end + ed.pos) * ed.zoom;
    render::setColor(kOrange);
    render::drawLine(a.x, a.y, b.x, b.y);
}

} // namespace editor
