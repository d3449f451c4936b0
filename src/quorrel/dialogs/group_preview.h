// The group editor's working copy of a definition's box and pins, and the preview widget that draws the
// group's symbol on a half-unit grid and edits the box and the pins by dragging.
//
//   GroupEditState        box extents (box units), pins (drawing units) and their display names
//   GroupPreviewColors    the preview's own colours, one record for the process
//   GroupPreview          the widget: view transform, drawing, textures, corner and pin drags
#pragma once

#include "editor/group_def.h"

#include "core/geometry.h"
#include "core/image.h"
#include "wyui/renderer.h"
#include "wyui/signal.h"
#include "wyui/widget.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace editor {

// The box spans (-x1, -y1) to (x2, y2) in box units around the group origin; `io` holds the pins in
// the definition's order with their ends in drawing units; `names` one display name per pin (empty for
// a pin naming no component), only shown.
struct GroupEditState {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    std::vector<IoEntry> io;
    std::vector<std::string> names;
};

struct GroupPreviewColors {
    wy::Color background{20, 20, 22, 255};
    wy::Color gridHalf{38, 38, 42, 255};
    wy::Color gridWhole{58, 58, 62, 255};
    wy::Color originCross{90, 90, 96, 255};
    wy::Color handle{235, 235, 240, 255};
    wy::Color inputPin{120, 210, 255, 255};
    wy::Color outputPin{255, 176, 64, 255};
    wy::Color emptyText{138, 138, 144, 255};
    wy::Color tint{255, 255, 255, 255}; // textures drawn untinted
};

// The colours every preview draws with; start-up may set them.
GroupPreviewColors& groupPreviewColors();

class GroupPreview : public wy::ui::Widget, public wy::IRenderer::ResourceClient {
public:
    static constexpr float kDefaultUnitScale = 32.0f;

    // A unit scale not above 0 becomes 32.
    GroupPreview(std::shared_ptr<GroupEditState> state, float unitScale);
    // Detaches from the renderer: both textures destroyed, the client entry removed.
    ~GroupPreview() override;

    // ---- members, in this order --------------------------------------------------------------------
    wy::Signal<> changed; // after every drag step and after Generate I/Os
    std::shared_ptr<GroupEditState> state;
    float unitScale = kDefaultUnitScale; // drawing units per box unit
    wy::Color color{200, 200, 200, 255}; // box fill (at alpha 102) and outline
    bool showIoNames = false;
    core::Image backdrop;
    core::Vec2 backdropMin; // top-left and bottom-right corners of the backdrop in box units
    core::Vec2 backdropMax;
    wy::TextureHandle backdropTexture = 0;
    bool backdropDirty = false;
    core::Image icon;
    wy::TextureHandle iconTexture = 0;
    bool iconDirty = false;
    wy::IRenderer* renderer = nullptr; // holds the two textures; not owned
    std::uint8_t dragMode = 0;         // 0 none, 1 corner handle, 2 pin
    int dragIndex = -1;                // corner (0 to 3) or pin being dragged
    bool viewFrozen = false;           // the view transform is held from the press to the release
    float frozenScale = 1.0f;
    core::Vec2 frozenOrigin;

    // ---- settings, each repainting -------------------------------------------------------------------
    void setColor(wy::Color value);
    // Repaints only when the flag changed.
    void setShowIoNames(bool value);
    // The image over the box-unit rectangle topLeft..bottomRight; an empty image drops the texture.
    void setBackdrop(const core::Image& image, core::Vec2 topLeft, core::Vec2 bottomRight);
    void clearBackdrop();
    // An empty image detaches from the renderer (both textures go).
    void setIcon(const core::Image& image);
    void clearIcon();
    // Unfreezes the view (after the box was replaced under a drag).
    void releaseFrozenView();

    // ---- view transform: box units to the widget's pixels ----------------------------------------
    // Pixels per box unit fitting the box plus 2 units on each side, at least 4.
    float viewScale() const;
    // The box point at the widget's top-left pixel; it centres the box.
    core::Vec2 viewOrigin() const;
    wy::Pos toWidget(core::Vec2 p) const;
    core::Vec2 fromWidget(wy::Pos q) const;
    // v to the nearest multiple of 0.5.
    static float snapHalf(float v);
    // Top-left, top-right, bottom-right, bottom-left.
    std::array<core::Vec2, 4> corners() const;
    // The square the icon fills, from its top-left to its bottom-right corner: the box's shorter side
    // around the origin, or the box itself when it is square.
    std::array<core::Vec2, 2> iconSquare() const;
    // The pin's name, else "in" or "out" followed by its index.
    std::string pinLabel(std::size_t i) const;

    // ---- widget ----------------------------------------------------------------------------------------
    void draw(const wy::ui::PaintContext& context) override;
    // 320 × 260 at the skin's UI scale.
    wy::Size sizeHint() override;
    // Stores the hint first: the layouts read the stored one, which must follow the UI scale.
    void resize(const wy::Size& offered) override;
    void mousePress(const wy::ui::MouseEvent& event) override;
    void mouseRelease(const wy::ui::MouseEvent& event) override;
    void mouseMove(const wy::ui::MouseEvent& event) override;

    // ---- renderer client -------------------------------------------------------------------------------
    // The renderer is going away: forget the handles and the renderer, destroying nothing.
    void releaseResources() override;
    // The textures are lost: forget them and the renderer; images with pixels are made again on the
    // next draw.
    void invalidateResources() override;

private:
    float uiScale() const;
    // The texture of `image` in `target`, made or remade when needed; false when there is none.
    bool ensureTexture(wy::IRenderer& target, const core::Image& image, wy::TextureHandle& texture,
                       bool& dirty);
    void destroyTexture(wy::TextureHandle& texture);
    void detach();
    void drawGrid(wy::IRenderer& target, float scale, core::Vec2 origin);
    void drawPins(wy::IRenderer& target, int a, int m, float s);
};

} // namespace editor
