// The whole-document consistency check of the tool tests.
#include "quorrel_test/consistency.h"

#include "editor/drawing_check.h"
#include "editor/serialize_elements.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quorrel_test {

namespace {

bool finite(core::Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Counts duplicates too, since a segment whose ends meet in one vertex is listed there twice.
std::size_t countReferences(const editor::Vertex& v, editor::NodeRef r) {
    std::size_t n = 0;
    for (const editor::NodeRef& held : v.connected)
        if (held == r) ++n;
    return n;
}

// The first problem of one context, or "".
std::string contextProblem(const editor::Document& document, const editor::Context& context) {
    // The failure returns below use the comma operator: the message is streamed first, then
    // out.str() becomes the returned value.
    std::ostringstream out;
    const std::string indices = editor::checkContextIndices(context);
    if (!indices.empty()) return indices;
    const auto& vertices = context.vertices;
    const auto& segments = context.segments;
    const auto& components = context.components;
    // The range test comes first, so an index past the end counts as dead instead of being read.
    const auto liveVertex = [&](std::uint32_t v) { return v < vertices.size() && vertices[v].valid(); };

    for (std::uint32_t i = 0; i < vertices.size(); ++i) {
        const editor::Vertex& v = vertices[i];
        // Dead elements keep their slot, so the indices of the others stay as they are. Dead slots
        // are skipped, and a live element must hold its own slot number.
        if (v.invalid()) continue;
        if (v._index != i) return (out << "vertex " << i << " holds index " << v._index, out.str());
        if (!finite(v.pos)) return (out << "vertex " << i << " is not at a finite position", out.str());
        for (const editor::NodeRef& r : v.connected) {
            // The type of a reference selects the array its index belongs to: Wire means segments,
            // anything else components.
            if (r.type == editor::ComponentType::Wire) {
                if (r.index >= segments.size() || segments[r.index].invalid())
                    return (out << "vertex " << i << " names dead segment " << r.index, out.str());
                const editor::Segment& s = segments[r.index];
                // References must hold both ways: a segment named by this vertex has to end here.
                // The loop over segments below tests the opposite direction.
                if (s.a != i && s.b != i)
                    return (out << "vertex " << i << " names segment " << r.index << " not ending there",
                            out.str());
            } else {
                if (r.index >= components.size() || components[r.index].invalid())
                    return (out << "vertex " << i << " names dead component " << r.index, out.str());
                const editor::Component& c = components[r.index];
                bool listed = false;
                for (std::uint32_t pin : c.connected) listed = listed || pin == i;
                // The type stored in the reference must match too. A component that changed its
                // type without updating its vertices is caught here, even if the pin is still
                // listed.
                if (c.type != r.type || !listed)
                    return (out << "vertex " << i << " names component " << r.index << " wrongly", out.str());
            }
        }
    }
    for (std::uint32_t i = 0; i < segments.size(); ++i) {
        const editor::Segment& s = segments[i];
        if (s.invalid()) continue;
        if (s._index != i) return (out << "segment " << i << " holds index " << s._index, out.str());
        // Both ends must be live before the reference counts below index the vertices with them.
        if (!liveVertex(s.a) || !liveVertex(s.b))
            return (out << "segment " << i << " ends on a dead vertex", out.str());
        const editor::NodeRef ref{i, editor::ComponentType::Wire};
        // A segment between vertices 5 and 8 must be listed once in each. One from 5 back to 5
        // must be listed twice in 5. Fewer or more entries fail.
        const std::size_t perEnd = s.a == s.b ? 2 : 1;
        if (countReferences(vertices[s.a], ref) != perEnd || countReferences(vertices[s.b], ref) != perEnd)
            return (out << "segment " << i << " is not referenced once per end", out.str());
    }
    for (std::uint32_t i = 0; i < components.size(); ++i) {
        const editor::Component& c = components[i];
        if (c.invalid()) continue;
        if (c._index != i) return (out << "component " << i << " holds index " << c._index, out.str());
        if (!finite(c.pos)) return (out << "component " << i << " is not at a finite position", out.str());
        for (std::uint32_t pin : c.connected) {
            if (!liveVertex(pin)) return (out << "component " << i << " has a dead pin " << pin, out.str());
            // Unlike for segments, one reference is enough here and further ones pass.
            if (countReferences(vertices[pin], {i, c.type}) == 0)
                return (out << "pin " << pin << " does not reference component " << i, out.str());
        }
        if (c.type == editor::ComponentType::Group) {
            // A removed definition may keep its slot with InvalidIndex in it, so being in range is
            // not enough. The same holds for contexts, whose slot may be null.
            if (c.group_index >= document.group_defs.size() ||
                document.group_defs[c.group_index].index == InvalidIndex)
                return (out << "group " << i << " names no live definition", out.str());
            if (c.context_index >= document.contexts.size() || !document.contexts[c.context_index])
                return (out << "group " << i << " names no live context", out.str());
        }
    }
    return {};
}

} // namespace

::testing::AssertionResult consistent(const editor::Document& document) {
    // Stops at the first context with a problem and names it by its slot. Empty slots are passed
    // over.
    for (std::size_t k = 0; k < document.contexts.size(); ++k) {
        const auto& context = document.contexts[k];
        if (!context) continue;
        const std::string problem = contextProblem(document, *context);
        if (!problem.empty()) return ::testing::AssertionFailure() << "context " << k << ": " << problem;
    }
    return ::testing::AssertionSuccess();
}

// Reports without ending the test, so the caller goes on after a failure.
void expectConsistent(const editor::Document& document) {
    EXPECT_TRUE(consistent(document));
}

::testing::AssertionResult loadsAsIs(const editor::Document& document) {
    // The check repairs in place: it gets copies. A level only holds its workspace as an owner.
    auto& owner = const_cast<editor::Document&>(document);
    // One slot per context, null where the document has null, so that context indices stored in
    // group components still fit the copies.
    std::vector<std::unique_ptr<editor::Context>> copies(document.contexts.size());
    for (std::size_t k = 0; k < document.contexts.size(); ++k) {
        const auto& context = document.contexts[k];
        if (!context) continue;
        copies[k] = std::make_unique<editor::Context>(owner, context->index, context->parent);
        // The element lists are copied by value, so repairs made by the check never reach the
        // document under test.
        copies[k]->vertices = context->vertices;
        copies[k]->segments = context->segments;
        copies[k]->components = context->components;
    }
    const editor::DrawingCheck check =
        editor::checkDrawing(copies, document.group_defs, document.componentTable);
    // A problem means the load would fail, while a repair means it would succeed with a changed
    // drawing. Either one fails the assertion.
    if (!check.problem.empty())
        return ::testing::AssertionFailure() << "a load refuses it: " << check.problem;
    if (!check.repairs.empty())
        return ::testing::AssertionFailure() << "a load would make " << check.repairs.front();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult groupPinsMatchPorts(const editor::Document& document) {
    using editor::ComponentType;
    for (const auto& holder : document.contexts) {
        if (!holder) continue;
        for (const editor::Component& placement : holder->components) {
            if (placement.invalid() || placement.type != ComponentType::Group) continue;
            // The at() calls and the dereference expect the placement to name a live definition
            // and context. That is what consistent() verifies, so run it first.
            const editor::GroupDef& def = document.group_defs.at(placement.group_index);
            const editor::Context& contents = *document.contexts.at(placement.context_index);
            std::ostringstream who;
            who << "context " << holder->index << ": group " << placement._index << " (definition "
                << placement.group_index << ", contents " << placement.context_index << ")";
            // Compares this placement with its definition. One with 2 pins fails against a
            // definition with 3 entries, as happens when only some placements were rebuilt.
            if (placement.connected.size() != def.io.size())
                return ::testing::AssertionFailure() << who.str() << " has " << placement.connected.size()
                                                     << " pins for " << def.io.size() << " entries";
            std::vector<std::uint32_t> ports;
            for (const editor::Component& c : contents.components) {
                const bool port = c.type == ComponentType::Input || c.type == ComponentType::Output ||
                                  c.type == ComponentType::IO;
                // Ports with bit 4 set in transfo are left out, so they must have no pin either.
                if (c.valid() && port && (c.transfo & 4) == 0) ports.push_back(c._index);
            }
            std::vector<std::uint32_t> pins;
            for (const editor::IoEntry& e : def.io) {
                const bool live =
                    e.component < contents.components.size() && contents.components[e.component].valid();
                // An entry is marked out exactly when its component is an Output. Input and IO
                // both count as not out.
                if (!live || (contents.components[e.component].type == ComponentType::Output) != e.out)
                    return ::testing::AssertionFailure()
                           << who.str() << " has a pin for component " << e.component
                           << ", which is gone or changed direction";
                pins.push_back(e.component);
            }
            // Entries may come in any order, whereas the ports were gathered in slot order, so the
            // pins are sorted before comparing. Comparing whole lists also catches duplicates:
            // pins 2, 2, 5 differ from ports 2, 5, 7 though the counts agree.
            std::sort(pins.begin(), pins.end());
            if (pins != ports)
                return ::testing::AssertionFailure()
                       << who.str() << ": its pins name " << pins.size() << " components, its contents hold "
                       << ports.size() << " ports";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace quorrel_test
