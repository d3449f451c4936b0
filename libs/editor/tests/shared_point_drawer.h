// Random drawings of a netlist body whose pins share points, for the property tests of the edits that
// take a selection.
#pragma once

#include "copy_check.h"
#include "netlist_drawing.h"

#include "editor/document.h"

#include "core/invalid_index.h"
#include "morl/netlist/netlist.h"
#include "morl/netlist/reader.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace drawing {

using editor::Component;
using editor::ComponentType;
using editor::Context;

// The trace layer the drawings put some of their wires (and components) on.
constexpr std::uint32_t kSecondLayer = 1;

// Draws a netlist body so that pins share points: each net's first pin is its anchor, and every later
// pin either lies on it (its component moved there, when that leaves no two components on one place)
// or is wired to it, straight or over a corner vertex. Rails are one or two Gnd or Vcc components per
// rail net, on a channel point or wired to it. With `ports`, an Input or Output component per port,
// named after it. A third of the wires lie on the second trace layer, and with `componentsToo` a third
// of the components.
class SharedPointDrawer {
public:
    SharedPointDrawer(Context& ctx, std::mt19937& rng, bool componentsToo = false)
        : ctx_(ctx), rng_(rng), componentsToo_(componentsToo) {}

    void draw(const morl::netlist::Definition& body, bool ports) {
        struct Part {
            ComponentType type;
            core::Vec2 pos;
            std::vector<std::string> nets; // per pin
            std::string name;
        };
        std::vector<Part> parts;
        constexpr float row = 160.0f;
        if (ports) {
            for (std::size_t i = 0; i < body.inputs.size(); ++i)
                parts.push_back({ComponentType::Input,
                                 {0, row * static_cast<float>(i)},
                                 {body.inputs[i]},
                                 body.inputs[i]});
        }
        std::map<std::string, int> railPins;
        for (std::size_t i = 0; i < body.transistors.size(); ++i) {
            const morl::netlist::Transistor& t = body.transistors[i];
            const core::Vec2 at{320.0f + row * static_cast<float>(i % 4), row * static_cast<float>(i / 4)};
            parts.push_back(
                {t.isP() ? ComponentType::Pmos : ComponentType::Nmos, at, {t.gate, t.c1, t.c2}, ""});
            for (const std::string* net : {&t.c1, &t.c2})
                if (*net == "gnd" || *net == "vcc") ++railPins[*net];
        }
        for (const auto& [net, pins] : railPins) {
            const int rails = 1 + static_cast<int>(below(2)) * (pins > 1 ? 1 : 0);
            for (int i = 0; i < rails; ++i) {
                const core::Vec2 at{1280.0f + 96.0f * static_cast<float>(i), net == "gnd" ? 960.0f : -320.0f};
                parts.push_back({net == "gnd" ? ComponentType::Gnd : ComponentType::Vcc, at, {net}, ""});
            }
        }
        if (ports) {
            for (std::size_t i = 0; i < body.outputs.size(); ++i)
                parts.push_back({ComponentType::Output,
                                 {1920, row * static_cast<float>(i)},
                                 {body.outputs[i]},
                                 body.outputs[i]});
        }
        for (const Part& part : parts) {
            const std::uint8_t transfo = static_cast<std::uint8_t>(below(8));
            const std::uint32_t k = ctx_.addComponent(part.type, part.pos, transfo, false);
            ctx_.components[k].name = part.name;
            if (componentsToo_ && below(3) == 0) ctx_.components[k].layer = kSecondLayer;
            place(k, part.nets);
        }
    }

    // Puts the component's pins on the nets: one pin may take its net's anchor by moving the
    // component; each other pin becomes its net's anchor, lies on it already, or is wired to it.
    void place(std::uint32_t k, const std::vector<std::string>& nets) {
        std::size_t moved = nets.size();
        for (std::size_t p = 0; p < nets.size() && moved == nets.size(); ++p) {
            const auto anchor = anchors_.find(nets[p]);
            if (anchor == anchors_.end() || below(3) == 0) continue;
            const core::Vec2 by = ctx_.vertices[anchor->second].pos - ctx_.vertices[pin(k, p)].pos;
            if (taken(ctx_.components[k].pos + by)) continue;
            copycheck::putPinOn(ctx_, k, p, anchor->second);
            moved = p;
        }
        for (std::size_t p = 0; p < nets.size(); ++p) {
            if (p == moved) continue;
            const auto [anchor, isNew] = anchors_.try_emplace(nets[p], pin(k, p));
            if (isNew) continue;
            const std::uint32_t v = pin(k, p);
            if (v == anchor->second) continue; // the component's own pin there already
            if (ctx_.vertices[v].pos == ctx_.vertices[anchor->second].pos) {
                copycheck::putPinOn(ctx_, k, p, anchor->second);
            } else if (below(2) == 0) {
                connect(v, anchor->second);
            } else {
                const std::uint32_t corner = ctx_.addVertex();
                ctx_.vertices[corner].pos = {ctx_.vertices[anchor->second].pos.x, ctx_.vertices[v].pos.y};
                connect(v, corner);
                connect(corner, anchor->second);
            }
        }
    }

    // A wire from a to b, on the second trace layer one time in three.
    void connect(std::uint32_t a, std::uint32_t b) {
        const std::uint32_t w = ctx_.connectVertices(a, b);
        if (below(3) == 0) ctx_.segments[w].layer = kSecondLayer;
    }

    std::uint32_t below(std::uint32_t n) {
        return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_);
    }

    // The vertex the net's pins gather on; InvalidIndex for a net not drawn.
    std::uint32_t anchor(const std::string& net) const {
        const auto found = anchors_.find(net);
        return found == anchors_.end() ? InvalidIndex : found->second;
    }

private:
    std::uint32_t pin(std::uint32_t k, std::size_t p) const { return ctx_.components[k].connected.at(p); }
    // A place another component holds: the copies' order by place must be the original's.
    bool taken(core::Vec2 pos) const {
        for (const Component& c : ctx_.components)
            if (c.valid() && c.pos == pos) return true;
        return false;
    }

    Context& ctx_;
    std::mt19937& rng_;
    bool componentsToo_;
    std::map<std::string, std::uint32_t> anchors_; // net to its anchor vertex
};

// Empties the document down to the two trace layers ("metal" and "poly", the second) and returns the
// body of one or two random gates over one to three inputs to draw on it.
inline morl::netlist::Definition emptyForRandomGates(editor::Document& doc, std::uint32_t seed,
                                                     std::mt19937& rng) {
    const auto below = [&](std::uint32_t n) {
        return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
    };
    const std::string netlist = verilog_test::randomCmosGates(seed, 1 + below(2), 1 + below(3), 3);
    doc.clear();
    doc.addTraceLayer("metal", 0xff3060a0u);
    doc.addTraceLayer("poly", 0xff30a060u);
    return morl::netlist::readText(netlist).top;
}

} // namespace drawing
