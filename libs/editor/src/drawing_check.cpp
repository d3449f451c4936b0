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

const DenseIds* denseIds(const FileIds* fileIds, std::uint32_t context) {
    return fileIds ? fileIds->of(context) : nullptr;
}

const DenseTable* componentIds(const FileIds* fileIds, std::uint32_t context) {
    const DenseIds* ids = denseIds(fileIds, context);
    return ids ? &ids->components : nullptr;
}

// A level and a definition as the file names them.
std::string levelName(const FileIds* fileIds, std::uint32_t slot) {
    return fileIds ? fileIds->context(slot) : str(slot);
}
std::string defName(const FileIds* fileIds, std::uint32_t slot) {
    return fileIds ? fileIds->groupDef(slot) : str(slot);
}

class ContextCheck {
public:
    ContextCheck(Context& context, const std::vector<std::unique_ptr<Context>>& contexts,
                 const std::vector<GroupDef>& defs, const ComponentTable& table, bool libraryPins,
                 const FileIds* fileIds, DrawingCheck& result)
        : c_(context), contexts_(contexts), defs_(defs), table_(table), libraryPins_(libraryPins),
          fileIds_(fileIds), ids_(denseIds(fileIds, context.index)), result_(result),
          prefix_("context " + levelName(fileIds, context.index) + ": ") {}

    // False when refused (result_.problem is set).
    bool run() {
        if (!checkComponents()) return false;
        dropBrokenWires();
        keepValidReferences();
        addImpliedReferences();
        return true;
    }

private:
    // Elements as the file names them.
    std::string vName(std::uint32_t i) const { return elementName(ids_ ? &ids_->vertices : nullptr, i); }
    std::string sName(std::uint32_t i) const { return elementName(ids_ ? &ids_->segments : nullptr, i); }
    std::string kName(std::uint32_t i) const { return elementName(ids_ ? &ids_->components : nullptr, i); }
    bool liveVertex(std::uint32_t v) const { return v < c_.vertices.size() && c_.vertices[v].valid(); }
    void repaired(const std::string& what) { result_.repairs.push_back("repaired: " + prefix_ + what); }
    bool refuse(const std::string& what) {
        result_.problem = prefix_ + what;
        return false;
    }

    bool checkComponents() {
        for (const Component& k : c_.components) {
            if (k.invalid()) continue;
            const std::string who = "component " + kName(k._index);
            for (const std::uint32_t pin : k.connected)
                if (!liveVertex(pin))
                    return refuse(who + " has pin vertex " + vName(pin) + ", which does not exist");
            std::size_t pins = 0;
            std::string owner;
            if (k.type == ComponentType::Group) {
                if (k.context_index >= contexts_.size() || !contexts_[k.context_index])
                    return refuse(who + " names context " + levelName(fileIds_, k.context_index) +
                                  ", which does not exist");
                if (k.group_index >= defs_.size() || defs_[k.group_index].index == InvalidIndex)
                    return refuse(who + " names group definition " + defName(fileIds_, k.group_index) +
                                  ", which does not exist");
                pins = defs_[k.group_index].io.size();
                owner = "its group definition " + defName(fileIds_, k.group_index);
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
            repaired("segment " + sName(s._index) + " ended on vertex " + vName(missing) +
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
            const std::string who = "vertex " + vName(v._index);
            std::vector<NodeRef> kept;
            kept.reserve(v.connected.size());
            for (NodeRef r : v.connected) {
                if (r.type != ComponentType::Wire && r.index < c_.components.size() &&
                    c_.components[r.index].valid() && c_.components[r.index].type != r.type &&
                    expected(v._index, {r.index, c_.components[r.index].type}) != 0) {
                    const ComponentType type = c_.components[r.index].type;
                    repaired(who + " named component " + kName(r.index) + " as a " +
                             componentTypeName(r.type) + "; it is a " + componentTypeName(type));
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
                repaired(who + " named " +
                         (wire ? "segment " + sName(r.index) : "component " + kName(r.index)) + why +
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
        repaired("vertex " + vName(v) + " did not name " + why + "; the reference was added");
    }

    void addImpliedReferences() {
        for (const Segment& s : c_.segments) {
            if (s.invalid()) continue;
            const NodeRef r{s._index, ComponentType::Wire};
            addMissing(s.a, r, "segment " + sName(s._index) + " ending there");
            if (s.b != s.a) addMissing(s.b, r, "segment " + sName(s._index) + " ending there");
        }
        for (const Component& k : c_.components) {
            if (k.invalid()) continue;
            for (const std::uint32_t pin : k.connected)
                addMissing(pin, {k._index, k.type}, "component " + kName(k._index) + " with a pin there");
        }
    }

    Context& c_;
    const std::vector<std::unique_ptr<Context>>& contexts_;
    const std::vector<GroupDef>& defs_;
    const ComponentTable& table_;
    bool libraryPins_;
    const FileIds* fileIds_;
    const DenseIds* ids_;
    DrawingCheck& result_;
    std::string prefix_;
};

// The first placement that leads back to the context holding it, directly or through others.
std::string placementCycle(const std::vector<std::unique_ptr<Context>>& contexts, const FileIds* fileIds) {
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
                return "context " + levelName(fileIds, top.context) + ": component " +
                       elementName(componentIds(fileIds, top.context), k._index) + " places context " +
                       levelName(fileIds, child) + ", which contains it";
            }
            if (state[child] == 0) {
                state[child] = 1;
                stack.push_back({child, 0});
            }
        }
    }
    return {};
}

// Parents that lead back to where they started (a level that is its own parent, or a ring of them)
// are treated as missing ones: each level on such a ring takes the level holding it as parent, the root
// none. Holders form no ring while placements form none (a ring of those is refused later), so a level
// whose parent is its holder already stays, and the walk ends.
void repairParentRings(std::vector<std::unique_ptr<Context>>& contexts,
                       const std::vector<std::uint32_t>& holder, const FileIds* fileIds,
                       DrawingCheck& result) {
    const std::size_t n = contexts.size();
    const auto leave = [&](std::uint32_t m) {
        Context& level = *contexts[m];
        const std::uint32_t to = m == 0 ? InvalidIndex : holder[m];
        if (level.parent == to) return false;
        std::string what = "repaired: context " + levelName(fileIds, m) + ": ";
        what += level.parent == m
                    ? std::string("it is its own parent")
                    : "its parent context " + levelName(fileIds, level.parent) + " leads back to it";
        result.repairs.push_back(what + (to == InvalidIndex ? std::string("; the root has none")
                                                            : "; context " + levelName(fileIds, to) +
                                                                  ", which places it, became its parent"));
        level.parent = to;
        return true;
    };
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<std::uint8_t> state(n, 0); // 1 on the current walk, 2 done
        for (std::uint32_t start = 0; start < n; ++start) {
            if (!contexts[start] || state[start] != 0) continue;
            std::vector<std::uint32_t> walk;
            std::uint32_t i = start;
            while (i < n && contexts[i] && state[i] == 0) {
                state[i] = 1;
                walk.push_back(i);
                i = contexts[i]->parent;
            }
            if (i < n && contexts[i] && state[i] == 1) {
                for (auto m = std::find(walk.begin(), walk.end(), i); m != walk.end(); ++m)
                    changed = leave(*m) || changed;
            }
            for (const std::uint32_t w : walk) state[w] = 2;
        }
    }
}

// A level that no placement reached from the root leads to cannot be shown, and the edits free every
// level with its last placement: such a level goes, its parent missing or not. A kept level whose
// parent does not exist (left behind by removing its group's group) takes the lowest level placing it
// as parent.
void repairLevels(std::vector<std::unique_ptr<Context>>& contexts, const FileIds* fileIds,
                  DrawingCheck& result) {
    const auto live = [&](std::uint32_t i) { return i < contexts.size() && contexts[i]; };
    const auto placed = [&](const Component& k) {
        return k.valid() && k.type == ComponentType::Group && live(k.context_index);
    };
    const auto name = [&](std::uint32_t i) { return levelName(fileIds, i); };
    std::vector<bool> reached(contexts.size(), false);
    std::vector<std::uint32_t> stack{0};
    reached[0] = true;
    while (!stack.empty()) {
        const std::uint32_t c = stack.back();
        stack.pop_back();
        for (const Component& k : contexts[c]->components) {
            if (!placed(k) || reached[k.context_index]) continue;
            reached[k.context_index] = true;
            stack.push_back(k.context_index);
        }
    }
    for (std::uint32_t i = 1; i < contexts.size(); ++i) {
        if (!contexts[i] || reached[i]) continue;
        const std::uint32_t parent = contexts[i]->parent;
        std::string what = "repaired: context " + name(i) + ": ";
        if (parent != InvalidIndex && !live(parent))
            what += "its parent context " + name(parent) + " does not exist and ";
        result.repairs.push_back(what + "nothing places it; the context was dropped");
    }
    for (std::uint32_t i = 1; i < contexts.size(); ++i)
        if (!reached[i]) contexts[i].reset();
    // The root shows no level above it; a parent it names can be one just dropped, or a free slot.
    Context& root = *contexts[0];
    if (root.parent != InvalidIndex && !live(root.parent)) {
        result.repairs.push_back("repaired: context 0: its parent context " + name(root.parent) +
                                 " does not exist; the root has none");
        root.parent = InvalidIndex;
    }

    const std::vector<std::uint32_t> holder = lowestPlacingLevels(contexts);
    for (std::uint32_t i = 1; i < contexts.size(); ++i) {
        if (!contexts[i] || contexts[i]->parent == InvalidIndex || live(contexts[i]->parent)) continue;
        // A kept level is reached, so some level other than itself places it.
        result.repairs.push_back("repaired: context " + name(i) + ": its parent context " +
                                 name(contexts[i]->parent) + " does not exist; context " + name(holder[i]) +
                                 ", which places it, became its parent");
        contexts[i]->parent = holder[i];
    }
    repairParentRings(contexts, holder, fileIds, result);
}

// Removes pin vertex v of placement k from level c as removing a port does: the reference goes, and
// the vertex with its wires unless another component still has a pin there.
void dropPinVertex(Context& c, std::uint32_t k, std::uint32_t v) {
    if (v >= c.vertices.size() || c.vertices[v].invalid()) return;
    Vertex& vertex = c.vertices[v];
    const NodeRef own{k, ComponentType::Group};
    const auto it = std::find(vertex.connected.begin(), vertex.connected.end(), own);
    if (it != vertex.connected.end()) vertex.connected.erase(it);
    for (const NodeRef& r : vertex.connected)
        if (r.type != ComponentType::Wire) return;
    for (const NodeRef& r : c.vertices[v].connected) {
        if (r.index >= c.segments.size() || c.segments[r.index].invalid()) continue;
        const Segment& s = c.segments[r.index];
        const std::uint32_t other = s.a == v ? s.b : s.a;
        if (other != v && other < c.vertices.size()) {
            std::vector<NodeRef>& refs = c.vertices[other].connected;
            refs.erase(std::remove(refs.begin(), refs.end(), r), refs.end());
        }
        c.segments[r.index] = Segment{};
    }
    c.vertices[v] = Vertex{};
    c.bumpRevision();
}

bool isPort(ComponentType type) {
    return type == ComponentType::Input || type == ComponentType::Output || type == ComponentType::IO;
}

// A group pin stands for a port (a live Input, Output or IO component) of the level its definition's
// placements show, as the pin layout makes them; one that does not (a port deleted by an earlier
// version, or a number edited by hand) is dropped from the definition and from each placement that is
// up to date, as dropping a port does.
void repairGroupPins(std::vector<std::unique_ptr<Context>>& contexts, std::vector<GroupDef>& defs,
                     const FileIds* fileIds, DrawingCheck& result) {
    const auto live = [&](std::uint32_t i) { return i < contexts.size() && contexts[i]; };
    struct Placement {
        std::uint32_t context;
        std::uint32_t component;
    };
    std::vector<std::vector<Placement>> placements(defs.size());
    for (std::uint32_t h = 0; h < contexts.size(); ++h) {
        if (!contexts[h]) continue;
        for (const Component& k : contexts[h]->components) {
            if (k.invalid() || k.type != ComponentType::Group || k.group_index >= defs.size() ||
                defs[k.group_index].index == InvalidIndex || !live(k.context_index))
                continue;
            placements[k.group_index].push_back({h, k._index});
        }
    }
    for (std::uint32_t g = 0; g < defs.size(); ++g) {
        GroupDef& def = defs[g];
        if (placements[g].empty()) continue;
        std::vector<std::uint32_t> dropped; // pin positions, ascending
        for (std::uint32_t i = 0; i < def.io.size(); ++i) {
            const std::uint32_t n = def.io[i].component;
            for (const Placement& p : placements[g]) {
                const Context& level = *contexts[contexts[p.context]->components[p.component].context_index];
                const bool exists = n < level.components.size() && level.components[n].valid();
                if (exists && isPort(level.components[n].type)) continue;
                result.repairs.push_back(
                    "repaired: group definition " + defName(fileIds, g) + ": pin " + str(i) +
                    " named component " + elementName(componentIds(fileIds, level.index), n) +
                    " of context " + levelName(fileIds, level.index) +
                    (exists ? ", which is no Input, Output or IO" : ", which does not exist") +
                    "; the pin was dropped");
                dropped.push_back(i);
                break;
            }
        }
        if (dropped.empty()) continue;
        const std::size_t pins = def.io.size();
        for (const Placement& p : placements[g]) {
            Context& c = *contexts[p.context];
            std::vector<std::uint32_t>& connected = c.components[p.component].connected;
            if (connected.size() != pins) continue; // not up to date: the pin count check judges it
            for (auto i = dropped.rbegin(); i != dropped.rend(); ++i) {
                const std::uint32_t v = connected[*i];
                connected.erase(connected.begin() + *i);
                dropPinVertex(c, p.component, v);
            }
        }
        for (auto i = dropped.rbegin(); i != dropped.rend(); ++i) def.io.erase(def.io.begin() + *i);
    }
}

// A level whose parent does not exist (left behind by removing its group's group): the level that
// places it becomes its parent; one that nothing places is unreachable and goes. Until nothing
// changes, since a dropped level can be the missing parent of another.
void repairParents(std::vector<std::unique_ptr<Context>>& contexts, const FileIds* fileIds,
                   DrawingCheck& result) {
    const auto live = [&](std::uint32_t i) { return i < contexts.size() && contexts[i]; };
    for (bool changed = true; changed;) {
        changed = false;
        for (std::uint32_t i = 1; i < contexts.size(); ++i) {
            if (!contexts[i] || contexts[i]->parent == InvalidIndex || live(contexts[i]->parent)) continue;
            const std::string what = "repaired: context " + levelName(fileIds, i) + ": its parent context " +
                                     levelName(fileIds, contexts[i]->parent) + " does not exist";
            std::uint32_t holder = InvalidIndex;
            for (std::uint32_t h = 0; h < contexts.size() && holder == InvalidIndex; ++h) {
                if (!contexts[h] || h == i) continue;
                for (const Component& k : contexts[h]->components)
                    if (k.valid() && k.type == ComponentType::Group && k.context_index == i) holder = h;
            }
            if (holder != InvalidIndex) {
                contexts[i]->parent = holder;
                result.repairs.push_back(what + "; context " + levelName(fileIds, holder) +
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

const DenseIds* FileIds::of(std::uint32_t context) const {
    const auto it = elements.find(context);
    return it == elements.end() ? nullptr : &it->second;
}

std::vector<std::uint32_t> lowestPlacingLevels(const std::vector<std::unique_ptr<Context>>& contexts) {
    std::vector<std::uint32_t> holder(contexts.size(), InvalidIndex);
    for (std::uint32_t h = 0; h < contexts.size(); ++h) {
        if (!contexts[h]) continue;
        for (const Component& k : contexts[h]->components) {
            if (k.valid() && k.type == ComponentType::Group && k.context_index < contexts.size() &&
                contexts[k.context_index] && k.context_index != h)
                holder[k.context_index] = std::min(holder[k.context_index], h);
        }
    }
    return holder;
}

void repairDocument(std::vector<std::unique_ptr<Context>>& contexts, std::vector<GroupDef>& defs,
                    DrawingCheck& result, const FileIds* fileIds) {
    repairLevels(contexts, fileIds, result);
    repairGroupPins(contexts, defs, fileIds, result);
}

DrawingCheck checkDrawing(std::vector<std::unique_ptr<Context>>& contexts, const std::vector<GroupDef>& defs,
                          const ComponentTable& table, bool libraryPins, const FileIds* fileIds) {
    DrawingCheck result;
    repairParents(contexts, fileIds, result);
    for (const auto& context : contexts) {
        if (context && !ContextCheck(*context, contexts, defs, table, libraryPins, fileIds, result).run())
            return result;
    }
    result.problem = placementCycle(contexts, fileIds);
    return result;
}

} // namespace editor
