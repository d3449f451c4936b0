// A document for the circuit build's tests: a log that keeps what it is told, and small drawings
// (an inverter, group placements with their contents) put together through the model's operations.
#pragma once

#include "editor/document.h"

#include "core/log.h"

#include "document_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace circuitfix {

using editor::ComponentType;
using editor::Context;

class RecordingLog : public core::Log {
public:
    void info(const std::string& text, bool = false) override { infos.push_back(text); }
    void error(const std::string& text) override { errors.push_back(text); }
    void event(const std::string& text) override { events.push_back(text); }

    std::vector<std::string> infos;
    std::vector<std::string> errors;
    std::vector<std::string> events;
};

// The transistors of an inverter with its rails, and the vertices of its input and output.
struct Inverter {
    std::uint32_t pmos;
    std::uint32_t nmos;
    std::uint32_t in;  // the two gates
    std::uint32_t out; // the joined channel ends
};

struct CircuitTest : ::testing::Test {
    docfix::Base base;
    RecordingLog log;
    std::unique_ptr<editor::Document> doc =
        std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
    Context& root = *doc->contexts[0];

    Context& contents(const Context& ctx, std::uint32_t placement) {
        return *doc->contexts[ctx.components[placement].context_index];
    }
    editor::GroupDef& def(const Context& ctx, std::uint32_t placement) {
        return doc->group_defs[ctx.components[placement].group_index];
    }

    static std::uint32_t add(Context& ctx, ComponentType type) {
        return ctx.addComponent(type, {}, 0, false);
    }
    static std::uint32_t pin(const Context& ctx, std::uint32_t component, std::size_t k = 0) {
        return ctx.components[component].connected.at(k);
    }
    static void wire(Context& ctx, std::uint32_t a, std::uint32_t b) { ctx.connectVertices(a, b); }

    // Pmos from the supply, Nmos to ground, gates joined; pmos pin 2 and nmos pin 1 on the rails.
    static Inverter inverter(Context& ctx) {
        const std::uint32_t p = add(ctx, ComponentType::Pmos);
        const std::uint32_t n = add(ctx, ComponentType::Nmos);
        wire(ctx, pin(ctx, p, 0), pin(ctx, n, 0));
        wire(ctx, pin(ctx, p, 2), pin(ctx, add(ctx, ComponentType::Vcc)));
        wire(ctx, pin(ctx, p, 1), pin(ctx, n, 2));
        wire(ctx, pin(ctx, n, 1), pin(ctx, add(ctx, ComponentType::Gnd)));
        return {p, n, pin(ctx, p, 0), pin(ctx, p, 1)};
    }

    // Two pmos in parallel from the supply, two nmos in series to ground: a vertex of each input's joined
    // gates and the output.
    struct Nand {
        std::uint32_t a;
        std::uint32_t b;
        std::uint32_t out;
    };
    static Nand nand(Context& ctx) {
        const std::uint32_t p1 = add(ctx, ComponentType::Pmos);
        const std::uint32_t p2 = add(ctx, ComponentType::Pmos);
        const std::uint32_t n1 = add(ctx, ComponentType::Nmos);
        const std::uint32_t n2 = add(ctx, ComponentType::Nmos);
        wire(ctx, pin(ctx, p1, 0), pin(ctx, n1, 0));
        wire(ctx, pin(ctx, p2, 0), pin(ctx, n2, 0));
        for (const std::uint32_t p : {p1, p2}) {
            wire(ctx, pin(ctx, p, 2), pin(ctx, add(ctx, ComponentType::Vcc)));
            wire(ctx, pin(ctx, p, 1), pin(ctx, n1, 2));
        }
        wire(ctx, pin(ctx, n1, 1), pin(ctx, n2, 2));
        wire(ctx, pin(ctx, n2, 1), pin(ctx, add(ctx, ComponentType::Gnd)));
        return {pin(ctx, p1, 0), pin(ctx, p2, 0), pin(ctx, n1, 2)};
    }

    // A placement in ctx of a new definition whose contents `fill` draws; its pins follow the
    // contents' Input, Output and IO components in component order.
    std::uint32_t group(Context& ctx, const std::function<void(Context&)>& fill) {
        const std::uint32_t p = ctx.addComponent(ComponentType::Group, {}, 0, true);
        fill(contents(ctx, p));
        EXPECT_TRUE(doc->rebuildGroupIo(ctx, p));
        return p;
    }
    // Inverter contents: Input (component 0, pin 0) and Output (component 1, pin 1).
    static void inverterContents(Context& in) {
        const std::uint32_t a = add(in, ComponentType::Input);
        const std::uint32_t y = add(in, ComponentType::Output);
        const Inverter inv = inverter(in);
        wire(in, pin(in, a), inv.in);
        wire(in, pin(in, y), inv.out);
    }

    std::uint32_t node(std::uint32_t row, std::uint32_t vertex) const {
        return doc->circuitIndex.vertexNode(row, vertex);
    }
    // The row of a placement of the root.
    std::uint32_t rowOf(std::uint32_t placement) const {
        return doc->circuitIndex.instances.child(0, placement);
    }
    // Drives every input to the bits and settles through the document's proxy; the output values.
    std::vector<bool> run(std::uint64_t bits) {
        morl::SimulatorProxy& proxy = *doc->activeProxy();
        proxy.simulateInputs(bits);
        std::vector<bool> out;
        for (std::uint32_t i = 0; i < proxy.outputsCount(); ++i) out.push_back(proxy.readOutput(i));
        return out;
    }
};

} // namespace circuitfix
