// The traced inverter of the simulation tools' tests.
#include "quorrel_test/inverter_drawing.h"

namespace quorrel_test {

namespace {

using editor::ComponentType;

// Draws a traced inverter: the input feeds the gate of the nmos, its pin 2 meets the output and
// the pull-up, and its pin 1 goes to ground. drawInverter() places all components before wiring,
// since pin() looks up the vertices to be joined in them, and returns the indices for tests to
// use.
std::uint32_t vertexAt(editor::Context& ctx, core::Vec2 p) {
    const std::uint32_t v = ctx.addVertex();
    ctx.vertices[v].pos = p;
    return v;
}

std::uint32_t pin(const editor::Context& ctx, std::uint32_t component, std::size_t k) {
    return ctx.components[component].connected.at(k);
}

} // namespace

InverterDrawing drawInverter(editor::Context& ctx) {
    InverterDrawing d;
    d.input = ctx.addComponent(ComponentType::Input, {20, 40}, 0, false);
    d.nmos = ctx.addComponent(ComponentType::Nmos, {140, 40}, 0, false);
    d.output = ctx.addComponent(ComponentType::Output, {280, 40}, 0, false);
    d.pullUp = ctx.addComponent(ComponentType::VccR, {260, 260}, 0, false);
    d.ground = ctx.addComponent(ComponentType::Gnd, {140, 260}, 0, false);
    ctx.components[d.input].name = "a";
    ctx.components[d.output].name = "y";

    d.inA = vertexAt(ctx, {40, 120});
    d.inB = vertexAt(ctx, {100, 120});
    ctx.connectVertices(pin(ctx, d.input, 0), d.inA);
    // Of all the segments, only this one and outWire are kept, each running between two free
    // vertices rather than ending on a pin.
    d.inWire = ctx.connectVertices(d.inA, d.inB);
    ctx.connectVertices(d.inB, pin(ctx, d.nmos, 0)); // the gate

    d.outA = vertexAt(ctx, {180, 180});
    d.outB = vertexAt(ctx, {260, 180});
    ctx.connectVertices(pin(ctx, d.nmos, 2), d.outA);
    d.outWire = ctx.connectVertices(d.outA, d.outB);
    ctx.connectVertices(d.outB, pin(ctx, d.output, 0));
    // outB is the junction of the output net, where the wires from outA, the output pin and the
    // pull-up meet.
    ctx.connectVertices(d.outB, pin(ctx, d.pullUp, 0));
    ctx.connectVertices(pin(ctx, d.nmos, 1), pin(ctx, d.ground, 0));
    return d;
}

} // namespace quorrel_test
