// Group definitions and their pins. A placed group is a Group component that names a definition
// (`group_index`) and the context holding its contents (`context_index`); its pin vertices follow the
// definition's `io` list. Field names are the save file's keys; keep them and their order.
#pragma once

#include "editor/elements.h"

#include "core/geometry.h"
#include "core/invalid_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

// One pin of a group definition. Coordinates are relative to a placement's position, in drawing units.
struct IoEntry {
    std::uint32_t component = InvalidIndex; // the Input, Output or IO component inside the contents
    float pos = 0.0f;                       // position along its side of the box
    bool out = false;                       // the component is an Output
    float x1 = 0.0f;                        // outer end, where the placement's pin vertex lies
    float y1 = 0.0f;
    float x2 = 0.0f; // where the pin meets the box edge
    float y2 = 0.0f;
};

// One group definition. The box extents are in component units (times the workspace's `unit`) from a
// placement's position: x1 to the left, y1 up, x2 to the right, y2 down. The default value is the free
// slot, as freeing leaves it.
struct GroupDef {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    std::vector<IoEntry> io;
    std::string name;
    std::int32_t thumb_lib = 0;         // 0: `thumb` indexes the thumbnails; 1: an icon id
    std::uint32_t thumb = InvalidIndex; // InvalidIndex: no picture
    std::uint8_t color = 255;           // colour index 0 to 22; 255 for none
    std::uint32_t index = InvalidIndex; // own position; InvalidIndex marks a free slot
};

// The pin layout of a group's contents: every valid Input, Output and IO component not mirrored is a
// pin on the side its orientation names (0 left, 1 top, 2 right, 3 bottom), sorted along the side; the
// box (low = x1, y1; high = x2, y2, in component units) grows with the pin counts. io is replaced by
// the pins ordered by component index; s is the workspace's unit.
void layoutGroupIo(const std::vector<Component>& components, core::Vec2& low, core::Vec2& high,
                   std::vector<IoEntry>& io, float s);

} // namespace editor
