// The workspace's tables: construction, trace layer lookup, snapping, the current context, and the
// context, group definition and thumbnail slots.
#include "editor/workspace.h"

#include <cmath>
#include <utility>

namespace editor {

Workspace::Workspace(const std::string& assetRoot_) : assetRoot(assetRoot_) {
    contexts.push_back(std::make_unique<Context>(*this, 0, InvalidIndex));
    current = contexts[0].get();
    // A missing or malformed library leaves the construction: no drawing works without it.
    componentTable.load(assetRoot + "assets/vector/");
}

Workspace::~Workspace() = default;

const TraceLayer& Workspace::traceLayer(std::uint32_t position) const {
    static const TraceLayer defaultLayer;
    if (trace_layers.empty()) return defaultLayer;
    return position < trace_layers.size() ? trace_layers[position] : trace_layers[0];
}

core::Vec2 Workspace::snapToGrid(core::Vec2 p) const {
    // A step of 0 or below would turn every point into NaN or flip it; such a grid snaps nothing.
    if (!snap || grid <= 0) return p;
    const float d = static_cast<float>(grid);
    return {std::round(p.x / d) * d, std::round(p.y / d) * d};
}

void Workspace::setCurrentContext(std::uint32_t index, const std::vector<std::uint32_t>& path) {
    if (index >= contexts.size() || !contexts[index]) return;
    current = contexts[index].get();
    if (&path != &contextPath) contextPath = path;
    contextChanged();
}

std::uint32_t Workspace::addGroupDef() {
    for (std::size_t i = 0; i < group_defs.size(); ++i) {
        if (group_defs[i].index == InvalidIndex) {
            group_defs[i].index = static_cast<std::uint32_t>(i);
            return group_defs[i].index;
        }
    }
    GroupDef def;
    def.index = static_cast<std::uint32_t>(group_defs.size());
    group_defs.push_back(def);
    return def.index;
}

std::uint32_t Workspace::addContext(std::uint32_t parent) {
    std::size_t slot = 0;
    while (slot < contexts.size() && contexts[slot]) ++slot;
    const auto index = static_cast<std::uint32_t>(slot);
    auto context = std::make_unique<Context>(*this, index, parent);
    if (slot == contexts.size()) {
        contexts.push_back(std::move(context));
    } else {
        contexts[slot] = std::move(context);
    }
    return index;
}

std::uint32_t Workspace::addThumbnail(Thumbnail thumbnail) {
    for (std::size_t i = 0; i < thumbnails.size(); ++i) {
        Thumbnail& slot = thumbnails[i];
        if (slot.index == InvalidIndex) {
            slot.image = std::move(thumbnail.image);
            slot.flag = thumbnail.flag;
            slot.generation = thumbnail.generation;
            slot.index = static_cast<std::uint32_t>(i);
            return slot.index;
        }
    }
    thumbnail.index = static_cast<std::uint32_t>(thumbnails.size());
    thumbnails.push_back(std::move(thumbnail));
    return thumbnails.back().index;
}

} // namespace editor
