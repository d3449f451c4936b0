// The component tool: places components of the chosen palette entry at the snapped cursor, one per
// left click, on the current trace layer; the wheel turns the ghost (with Shift it steps through the
// palette) and the right button goes back to the previous edit sub-tool.
#pragma once

#include "tools.h"

#include "editor/elements.h"

#include "core/geometry.h"

#include <cstdint>
#include <vector>

namespace editor {

class ComponentTool : public ToolBase {
public:
    static constexpr std::uint32_t paletteSize = 10;

    // Starts unturned; the palette entry is the editor's and survives the tool.
    explicit ComponentTool(Editor& editor);

    ToolKind kind() const override { return ToolKind::Component; }
    // The wheel turns the ghost: the view never zooms while this tool is current.
    bool allowsViewNavigation() const override { return false; }
    void update() override;
    // The ghost at the placement point, in the current trace layer's colour.
    void drawOverlay() override;

    // The component types of the palette, in entry order (the Add menu lists them so).
    static const std::vector<ComponentType>& palette();
    // Quarter turns entry i starts with; 0 past the palette.
    static std::uint8_t baseRotation(std::uint32_t i);
    // The orientation a placement of the editor's palette entry gets now: base plus `rotation`, mod 4
    // (never mirrored).
    std::uint8_t placementTransfo() const;

    core::Vec2 position;       // the snapped cursor, drawing units, refreshed every frame
    std::uint8_t rotation = 0; // quarter turns added with the wheel, 0 to 3

private:
    // The editor's palette entry, kept in range whatever a script stored.
    std::uint32_t entry() const;
};

} // namespace editor
