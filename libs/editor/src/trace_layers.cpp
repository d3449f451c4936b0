// The workspace's trace layer list: adding, removing and moving layers with the renumbering of every
// element's layer, and the completion of a drawing read without layers.
#include "editor/workspace.h"

#include <algorithm>
#include <string>
#include <vector>

namespace editor {

namespace {

// Keeps the low 24 bits, so two colours that differ only in their top byte count as the same.
constexpr std::uint32_t rgbMask = 0x00ffffffu;

// Applies the map to the layer of every live wire and component whose value is in range.
void renumber(std::vector<std::unique_ptr<Context>>& contexts, const std::vector<std::uint32_t>& map) {
    // Each value is looked up once in the map, so shifts cannot chain. A layer at or beyond the
    // map's size stays as it is.
    const auto apply = [&](std::uint32_t& layer) {
        if (layer < map.size()) layer = map[layer];
    };
    for (const auto& context : contexts) {
        if (!context) continue;
        for (Segment& s : context->segments)
            if (s.valid()) apply(s.layer);
        for (Component& c : context->components)
            if (c.valid()) apply(c.layer);
    }
}

// Restores the rule that a layer's id equals its position; needed after an erase or insert has
// shifted the list.
void renumberIds(std::vector<TraceLayer>& layers) {
    for (std::size_t i = 0; i < layers.size(); ++i) layers[i].id = static_cast<std::uint32_t>(i);
}

} // namespace

// The old list length serves as id because the new layer goes to the end. The name is taken as
// given, duplicates included.
std::uint32_t Workspace::addTraceLayer(const std::string& name, std::uint32_t color) {
    const auto id = static_cast<std::uint32_t>(trace_layers.size());
    trace_layers.push_back(TraceLayer{name, color, true, false, id});
    ++unrevisedChanges;
    return id;
}

std::uint32_t Workspace::newTraceLayer() {
    std::string name;
    // Takes the lowest free number: with "layer 1" and "layer 3" present, the result is "layer 2".
    for (std::uint64_t n = 1;; ++n) {
        name = "layer " + std::to_string(n);
        const bool taken = std::any_of(trace_layers.begin(), trace_layers.end(),
                                       [&](const TraceLayer& l) { return l.name == name; });
        if (!taken) break;
    }
    // Fallback for when the loop below finds every palette colour in use: it cycles by layer
    // count, so nine layers give entry 0 and ten give entry 1.
    std::uint32_t color = layerPalette[trace_layers.size() % 9];
    for (const std::uint32_t candidate : layerPalette) {
        const bool used = std::any_of(trace_layers.begin(), trace_layers.end(), [&](const TraceLayer& l) {
            return (l.color & rgbMask) == (candidate & rgbMask);
        });
        if (!used) {
            color = candidate;
            break;
        }
    }
    return addTraceLayer(name, color);
}

// Refuses to remove the last layer or an index out of range; the counts, where asked for, then
// read 0.
bool Workspace::removeTraceLayer(std::uint32_t r, std::uint32_t* wires, std::uint32_t* components) {
    if (wires) *wires = 0;
    if (components) *components = 0;
    const std::size_t length = trace_layers.size();
    if (length == 1 || r >= length) return false;

    // Must run before the renumbering, which merges the removed layer's elements with others on
    // layer 0.
    std::uint32_t wireCount = 0;
    std::uint32_t componentCount = 0;
    for (const auto& context : contexts) {
        if (!context) continue;
        for (const Segment& s : context->segments)
            if (s.valid() && s.layer == r) ++wireCount;
        for (const Component& c : context->components)
            if (c.valid() && c.layer == r) ++componentCount;
    }

    std::vector<std::uint32_t> map(length);
    // Old index to new one. With four layers and r = 1 the map is 0, 0, 1, 2: orphans go to the
    // first layer, later ones close the gap.
    for (std::uint32_t k = 0; k < length; ++k) map[k] = k < r ? k : k == r ? 0 : k - 1;
    renumber(contexts, map);
    trace_layers.erase(trace_layers.begin() + r);
    renumberIds(trace_layers);
    currentLayer = currentLayer < length ? map[currentLayer] : 0;
    ++unrevisedChanges;

    if (wires) *wires = wireCount;
    if (components) *components = componentCount;
    return true;
}

bool Workspace::moveTraceLayer(std::uint32_t a, std::uint32_t b) {
    const std::size_t length = trace_layers.size();
    if (a >= length || b >= length) return false;
    if (a == b) return true;

    TraceLayer moved = std::move(trace_layers[a]);
    trace_layers.erase(trace_layers.begin() + a);
    // Inserting at b after the erase puts the layer at final index b in both directions: A B C D
    // with a = 0, b = 2 becomes B C A D.
    trace_layers.insert(trace_layers.begin() + b, std::move(moved));
    renumberIds(trace_layers);

    // Mirrors the list move for the elements: a = 0, b = 2 of four gives 2, 0, 1, 3, while a = 3,
    // b = 1 gives 0, 2, 3, 1.
    std::vector<std::uint32_t> map(length);
    for (std::uint32_t k = 0; k < length; ++k) {
        if (k == a) {
            map[k] = b;
        } else if (a < b && k > a && k <= b) {
            map[k] = k - 1;
        } else if (a > b && k >= b && k < a) {
            map[k] = k + 1;
        } else {
            map[k] = k;
        }
    }
    renumber(contexts, map);
    if (currentLayer < length) currentLayer = map[currentLayer];
    ++unrevisedChanges;
    return true;
}

void Workspace::ensureTraceLayers() {
    // Adds the number of layers made, so a list that already had layers counts as no change.
    unrevisedChanges += editor::ensureTraceLayers(contexts, trace_layers);
}

std::uint32_t ensureTraceLayers(std::vector<std::unique_ptr<Context>>& contexts,
                                std::vector<TraceLayer>& layers) {
    if (!layers.empty()) return 0;
    // Position of each colour index in the list of first appearances; InvalidIndex = not seen.
    std::vector<std::uint32_t> positionOf(256, InvalidIndex);
    std::vector<std::uint8_t> colours;
    for (const auto& context : contexts) {
        if (!context) continue;
        for (const Segment& s : context->segments) {
            if (s.invalid() || positionOf[s.color_index] != InvalidIndex) continue;
            positionOf[s.color_index] = static_cast<std::uint32_t>(colours.size());
            colours.push_back(s.color_index);
        }
    }
    // Without live wires the drawing still gets one layer, coloured from palette entry 0.
    if (colours.empty()) colours.push_back(0);
    // Wires with colour indices 3, 0, 3 yield two layers, coloured from entries 3 and 0. An index
    // above 8 takes the default colour of TraceLayer.
    for (std::size_t j = 0; j < colours.size(); ++j) {
        const std::uint8_t c = colours[j];
        const auto id = static_cast<std::uint32_t>(j);
        layers.push_back(TraceLayer{"layer " + std::to_string(j + 1),
                                    c <= 8 ? layerPalette[c] : TraceLayer{}.color, true, false, id});
    }
    // The first pass recorded a position for every live wire's colour, so no wire receives
    // InvalidIndex here. Components keep their layer.
    for (const auto& context : contexts) {
        if (!context) continue;
        for (Segment& s : context->segments)
            if (s.valid()) s.layer = positionOf[s.color_index];
    }
    return static_cast<std::uint32_t>(colours.size());
}

} // namespace editor
