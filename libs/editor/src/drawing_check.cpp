// The consistency check of a read drawing: repairs of wires and back-links, refusals of counts and
// placements.
#include "editor/drawing_check.h"

#include "editor/component_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace editor {

namespace {

std::string str(std::uint32_t n) {
    return std::to_string(n);
}

class ContextCheck {
public:
    ContextCheck(Context& context, const std::vector<std::unique_ptr<Context>>& contexts,
                 const std::vector<GroupDef>& defs, const ComponentTable& table, bool libraryPins,
                 DrawingCheck& result)
        : c_(context), contexts_(contexts), defs_(defs), table_(table), libraryPins_(libraryPins),
          result_(result), prefix_("context " + str(context.index) + ": ") {}

    // False when refused (result_.problem is set).
    bool run() {
        if (!checkComponents()) return false;
        dropBrokenWires();
        keepValidReferences();
        addImpliedReferences();
        return true;
    }

private:
    bool liveVertex(std::uint32_t v) const { return v < c_.vertices.size() && c_.vertices[v].valid(); }
    void repaired(const std::string& what) { result_.repairs.push_back("repaired: " + prefix_ + what); }
    bool refuse(const std::string& what) {
        result_.problem = prefix_ + what;
        return false;
    }

    bool checkComponents() {
        for (const Component& k : c_.components) {
            if (k.invalid()) continue;
            const std::string who = "component " + str(k._index);
            for (const std::uint32_t pin : k.connected)
                if (!liveVertex(pin))
                    return refuse(who + " has pin vertex " + str(pin) + ", which does not exist");
            std::size_t pins = 0;
            std::string owner;
            if (k.type == ComponentType::Group) {
                if (k.context_index >= contexts_.size() || !contexts_[k.context_index])
                    return refuse(who + " names context " + str(k.context_index) + ", which does not exist");
                if (k.group_index >= defs_.size() || defs_[k.group_index].index == InvalidIndex)
                    return refuse(who + " names group definition " + str(k.group_index) +
                                  ", which does not exist");
                pins = defs_[k.group_index].io.size();
                owner = "its group definition " + str(k.group_index);
            } else {
                if (!libraryPins_) continue;
                pins = table_.shape(k.type, k.transfo).pins.size();
                owner = "its type " + componentTypeName(k.type);
            }
            if (k.connected.size() != pins)
                return refuse(who + " has " + std::to_string(k.connected.size()) + " pins, " + owner +
                              " has " + std::to_string(pins));
        }
        return true;
    }

    // A wire whose end does not exist cannot be drawn nor saved: it goes (its references with it, in
    // keepValidReferences).
    void dropBrokenWires() {
        for (Segment& s : c_.segments) {
            if (s.invalid()) continue;
            const std::uint32_t missing = !liveVertex(s.a) ? s.a : (!liveVertex(s.b) ? s.b : InvalidIndex);
            if (missing == InvalidIndex) continue;
            repaired("segment " + str(s._index) + " ended on vertex " + str(missing) +
                     ", which does not exist; the wire was dropped");
            s = Segment{};
        }
    }

    // How often vertex v must hold the reference r: once per wire end or pin there.
    std::size_t expected(std::uint32_t v, NodeRef r) const {
        if (r.type == ComponentType::Wire) {
            if (r.index >= c_.segments.size() || c_.segments[r.index].invalid()) return 0;
            const Segment& s = c_.segments[r.index];
            return std::size_t{s.a == v} + std::size_t{s.b == v};
        }
        if (r.index >= c_.components.size() || c_.components[r.index].invalid()) return 0;
        const Component& k = c_.components[r.index];
        if (k.type != r.type) return 0;
        return static_cast<std::size_t>(std::count(k.connected.begin(), k.connected.end(), v));
    }

    // Every reference names a live element that points back, as often as it does; a pin reference of
    // the wrong type takes its component's type when the component lists the vertex.
    void keepValidReferences() {
        for (Vertex& v : c_.vertices) {
            if (v.invalid()) continue;
            const std::string who = "vertex " + str(v._index);
            std::vector<NodeRef> kept;
            kept.reserve(v.connected.size());
            for (NodeRef r : v.connected) {
                if (r.type != ComponentType::Wire && r.index < c_.components.size() &&
                    c_.components[r.index].valid() && c_.components[r.index].type != r.type &&
                    expected(v._index, {r.index, c_.components[r.index].type}) != 0) {
                    const ComponentType type = c_.components[r.index].type;
                    repaired(who + " named component " + str(r.index) + " as a " + componentTypeName(r.type) +
                             "; it is a " + componentTypeName(type));
                    r.type = type;
                }
                const auto held = static_cast<std::size_t>(std::count(kept.begin(), kept.end(), r));
                if (held < expected(v._index, r)) {
                    kept.push_back(r);
                    continue;
                }
                const bool wire = r.type == ComponentType::Wire;
                const bool exists = wire ? r.index < c_.segments.size() && c_.segments[r.index].valid()
                                         : r.index < c_.components.size() && c_.components[r.index].valid();
                const char* why = held != 0
                                      ? " once too often"
                                      : (exists ? ", which does not lead there" : ", which does not exist");
                repaired(who + " named " + (wire ? "segment " : "component ") + str(r.index) + why +
                         "; the reference was dropped");
            }
            v.connected = std::move(kept);
        }
    }

    // Adds every missing copy of r at v at once: a wire from v to itself is named there twice.
    void addMissing(std::uint32_t v, NodeRef r, const std::string& why) {
        Vertex& vertex = c_.vertices[v];
        const auto held =
            static_cast<std::size_t>(std::count(vertex.connected.begin(), vertex.connected.end(), r));
        const std::size_t wanted = expected(v, r);
        if (held >= wanted) return;
        vertex.connected.insert(vertex.connected.end(), wanted - held, r);
        repaired("vertex " + str(v) + " did not name " + why + "; the reference was added");
    }

    void addImpliedReferences() {
        for (const Segment& s : c_.segments) {
            if (s.invalid()) continue;
            const NodeRef r{s._index, ComponentType::Wire};
            addMissing(s.a, r, "segment " + str(s._index) + " ending there");
            if (s.b != s.a) addMissing(s.b, r, "segment " + str(s._index) + " ending there");
        }
        for (const Component& k : c_.components) {
            if (k.invalid()) continue;
            for (const std::uint32_t pin : k.connected)
                addMissing(pin, {k._index, k.type}, "component " + str(k._index) + " with a pin there");
        }
    }

    Context& c_;
    const std::vector<std::unique_ptr<Context>>& contexts_;
    const std::vector<GroupDef>& defs_;
    const ComponentTable& table_;
    bool libraryPins_;
    DrawingCheck& result_;
    std::string prefix_;
};

// The first placement that leads back to the context holding it, directly or through others.
std::string placementCycle(const std::vector<std::unique_ptr<Context>>& contexts) {
    // Depth-first over the placements with an explicit stack; 1 on the path, 2 done.
    std::vector<std::uint8_t> state(contexts.size(), 0);
    for (std::uint32_t start = 0; start < contexts.size(); ++start) {
        if (!contexts[start] || state[start] != 0) continue;
        struct Frame {
            std::uint32_t context;
            std::size_t next;
        };
        std::vector<Frame> stack{{start, 0}};
        state[start] = 1;
        while (!stack.empty()) {
            Frame& top = stack.back();
            const std::vector<Component>& components = contexts[top.context]->components;
            if (top.next == components.size()) {
                state[top.context] = 2;
                stack.pop_back();
                continue;
            }
            const Component& k = components[top.next++];
            if (k.invalid() || k.type != ComponentType::Group || k.context_index >= contexts.size() ||
                !contexts[k.context_index])
                continue;
            const std::uint32_t child = k.context_index;
            if (state[child] == 1) {
                return "context " + str(top.context) + ": component " + str(k._index) + " places context " +
                       str(child) + ", which contains it";
            }
            if (state[child] == 0) {
                state[child] = 1;
                stack.push_back({child, 0});
            }
        }
    }
    return {};
}

// A level whose parent does not exist (left behind by removing its group's group): the level that
// places it becomes its parent; one that nothing places is unreachable and goes. Until nothing
// changes, since a dropped level can be the missing parent of another.
void repairParents(std::vector<std::unique_ptr<Context>>& contexts, DrawingCheck& result) {
    const auto live = [&](std::uint32_t i) { return i < contexts.size() && contexts[i]; };
    for (bool changed = true; changed;) {
        changed = false;
        for (std::uint32_t i = 1; i < contexts.size(); ++i) {
            if (!contexts[i] || contexts[i]->parent == InvalidIndex || live(contexts[i]->parent)) continue;
            const std::string what = "repaired: context " + str(i) + ": its parent context " +
                                     str(contexts[i]->parent) + " does not exist";
            std::uint32_t holder = InvalidIndex;
            for (std::uint32_t h = 0; h < contexts.size() && holder == InvalidIndex; ++h) {
                if (!contexts[h] || h == i) continue;
                for (const Component& k : contexts[h]->components)
                    if (k.valid() && k.type == ComponentType::Group && k.context_index == i) holder = h;
            }
            if (holder != InvalidIndex) {
                contexts[i]->parent = holder;
                result.repairs.push_back(what + "; context " + str(holder) +
                                         ", which places it, became its parent");
            } else {
                contexts[i].reset();
                result.repairs.push_back(what + " and nothing places it; the context was dropped");
            }
            changed = true;
        }
    }
}

} // namespace

DrawingCheck checkDrawing(std::vector<std::unique_ptr<Context>>& contexts, const std::vector<GroupDef>& defs,
                          const ComponentTable& table, bool libraryPins) {
    DrawingCheck result;
    repairParents(contexts, result);
    for (const auto& context : contexts) {
        if (context && !ContextCheck(*context, contexts, defs, table, libraryPins, result).run())
            return result;
    }
    result.problem = placementCycle(contexts);
    return result;
}

} // namespace editor
