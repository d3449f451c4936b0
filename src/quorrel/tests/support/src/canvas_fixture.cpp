// The canvas's test drawing.
#include "quorrel_test/canvas_fixture.h"

#include <stdexcept>

namespace quorrel_test {

namespace {

using editor::ComponentType;
using editor::Context;

// Red goes into the lowest byte and alpha is always 255, so pack(64, 160, 255) gives 0xffffa040.
// Each channel must stay within 0 to 255, or it spills into the next one.
constexpr std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16 | 0xff000000u;
}
constexpr std::uint8_t kGroupColour = 7;

// Draws into one context through its own operations.
class Pen {
public:
    // The pen keeps only a reference, so the context must outlive it.
    explicit Pen(Context& ctx) : ctx_(ctx) {}

    std::uint32_t component(ComponentType type, float x, float y, std::uint8_t transfo = 0) {
        return ctx_.addComponent(type, {x, y}, transfo, false);
    }
    // Gives the vertex index behind pin k. On the transistors, the wiring below uses pin 0 as the
    // gate, pin 2 as the upper end and pin 1 as the lower end. Both lookups use at(), so a wrong
    // component or pin number throws instead of wiring up a stray vertex.
    std::uint32_t pin(std::uint32_t component, std::size_t k = 0) const {
        return ctx_.components.at(component).connected.at(k);
    }
    // Returns an index rather than a reference, because adding further vertices may move the
    // vertex array.
    std::uint32_t point(float x, float y) {
        const std::uint32_t v = ctx_.addVertex();
        ctx_.vertices[v].pos = {x, y};
        return v;
    }
    std::uint32_t wire(std::uint32_t a, std::uint32_t b, std::uint32_t layer) {
        const std::uint32_t s = ctx_.connectVertices(a, b);
        // A refused wire stops the build here. Otherwise the drawing would lack a connection, and
        // tests would fail far from the cause.
        if (s == InvalidIndex) throw std::logic_error("canvas fixture: a wire was refused");
        ctx_.segments[s].layer = layer;
        // The colour follows the layer number, so metal and poly wires also differ in colour
        // index.
        ctx_.segments[s].color_index = static_cast<std::uint8_t>(layer);
        return s;
    }
    void via(std::uint32_t v) { ctx_.vertices[v].via = true; }

private:
    Context& ctx_;
};

// Indices of a segment and a component, meaningful only in the context the gate was drawn into.
struct Nand {
    std::uint32_t outWire;
    std::uint32_t gnd;
};

constexpr std::uint32_t kMetal = CanvasFixture::kMetal;
constexpr std::uint32_t kPoly = CanvasFixture::kPoly;

// Two p-channel transistors in parallel from the supply, two n-channel in series to ground, with two
// Inputs and an Output; x shifts the whole gate.
Nand drawNand(Context& ctx, float x) {
    Pen pen(ctx);
    const std::uint32_t vcc = pen.component(ComponentType::Vcc, x + 0, 20);
    const std::uint32_t pa = pen.component(ComponentType::Pmos, x + 50, 60);
    const std::uint32_t pb = pen.component(ComponentType::Pmos, x + 130, 60);
    const std::uint32_t na = pen.component(ComponentType::Nmos, x + 50, 150);
    const std::uint32_t nb = pen.component(ComponentType::Nmos, x + 130, 214);
    const std::uint32_t gnd = pen.component(ComponentType::Gnd, x + 100, 270);
    const std::uint32_t inA = pen.component(ComponentType::Input, x - 40, 40);
    const std::uint32_t inB = pen.component(ComponentType::Input, x + 20, 130);
    const std::uint32_t out = pen.component(ComponentType::Output, x + 234, 105, 2);

    // Supply to both p-channel sources.
    const std::uint32_t top1 = pen.point(x + 82, 20);
    // The supply line branches at top1: one wire drops to the first transistor and another runs on
    // to top2 for the second, which puts the two in parallel.
    const std::uint32_t top2 = pen.point(x + 162, 20);
    pen.wire(pen.pin(vcc), top1, kMetal);
    pen.wire(top1, pen.pin(pa, 2), kMetal);
    pen.wire(top1, top2, kMetal);
    pen.wire(top2, pen.pin(pb, 2), kMetal);
    // Output net.
    const std::uint32_t o1 = pen.point(x + 82, 105);
    const std::uint32_t o2 = pen.point(x + 162, 105);
    pen.wire(pen.pin(pa, 1), o1, kMetal);
    pen.wire(pen.pin(pb, 1), o2, kMetal);
    // The horizontal stretch of the output net, kept because tests refer to it. With x = 220 it
    // runs from (302, 105) to (382, 105).
    const std::uint32_t outWire = pen.wire(o1, o2, kMetal);
    // Only the first n-channel transistor touches the output. The second hangs from its lower pin,
    // so both must conduct to pull the output to ground.
    pen.wire(o1, pen.pin(na, 2), kMetal);
    pen.wire(o2, pen.pin(out), kMetal);
    // The series pair and ground.
    pen.wire(pen.pin(na, 1), pen.pin(nb, 2), kMetal);
    const std::uint32_t g = pen.point(x + 162, 270);
    pen.wire(pen.pin(nb, 1), g, kMetal);
    pen.wire(g, pen.pin(gnd), kMetal);
    // Gates on poly, reached from the inputs through vias.
    const std::uint32_t ga = pen.point(x + 18, 40);
    pen.wire(pen.pin(inA), ga, kMetal);
    // The vertex joins a metal wire to a poly wire, and the via flag marks this change of layer.
    pen.via(ga);
    pen.wire(ga, pen.pin(pa, 0), kPoly);
    pen.wire(pen.pin(pa, 0), pen.pin(na, 0), kPoly);
    const std::uint32_t gb = pen.point(x + 98, 130);
    pen.wire(pen.pin(inB), gb, kMetal);
    pen.via(gb);
    // Input B branches at the via itself, while input A reaches its second gate through the pin of
    // the first. Both forms tie the two gates to one net.
    pen.wire(gb, pen.pin(pb, 0), kPoly);
    pen.wire(gb, pen.pin(nb, 0), kPoly);
    return {outWire, gnd};
}

} // namespace

// Fills the fixture with indices as it draws; apart from the definition index, they refer to the
// root context. The document must already have a context 0.
CanvasFixture buildCanvasFixture(editor::Document& doc) {
    CanvasFixture f;
    doc.addTraceLayer("metal", pack(64, 160, 255));
    doc.addTraceLayer("poly", pack(220, 60, 60));
    Context& root = *doc.contexts.at(0);
    Pen pen(root);

    // The inverter.
    const std::uint32_t vcc = pen.component(ComponentType::Vcc, 20, 20);
    f.inverterPmos = pen.component(ComponentType::Pmos, 100, 60);
    f.inverterNmos = pen.component(ComponentType::Nmos, 100, 150);
    f.inverterGnd = pen.component(ComponentType::Gnd, 20, 210);
    const std::uint32_t in = pen.component(ComponentType::Input, 10, 105);
    const std::uint32_t out = pen.component(ComponentType::Output, 190, 105, 2);
    const std::uint32_t top = pen.point(132, 20);
    pen.wire(pen.pin(vcc), top, kMetal);
    pen.wire(top, pen.pin(f.inverterPmos, 2), kMetal);
    f.inverterOut = pen.point(132, 105);
    pen.wire(pen.pin(f.inverterPmos, 1), f.inverterOut, kMetal);
    pen.wire(f.inverterOut, pen.pin(f.inverterNmos, 2), kMetal);
    f.inverterOutWire = pen.wire(f.inverterOut, pen.pin(out), kMetal);
    const std::uint32_t bottom = pen.point(132, 210);
    pen.wire(pen.pin(f.inverterNmos, 1), bottom, kMetal);
    pen.wire(bottom, pen.pin(f.inverterGnd), kMetal);
    // Midway between the two gates: x is 100 - 32 = 68 and y is (60 + 150) / 2 = 105. Metal
    // arrives from the input and poly leaves to both gates.
    f.via = pen.point(68, 105);
    pen.via(f.via);
    f.inverterInputWire = pen.wire(pen.pin(in), f.via, kMetal);
    pen.wire(f.via, pen.pin(f.inverterPmos, 0), kPoly);
    pen.wire(f.via, pen.pin(f.inverterNmos, 0), kPoly);

    // The NAND beside it.
    const Nand nand = drawNand(root, 220);
    f.nandOutWire = nand.outWire;
    f.nandGnd = nand.gnd;

    // The definition "nand": a NAND inside, placed twice below the inverter.
    f.groupA = root.addComponent(ComponentType::Group, {60, 280}, 0, true);
    // Group A was added with the last argument true, and its definition and contents are read back
    // from the new placement. The return value of drawNand is dropped below, since those indices
    // belong to the inner context.
    const std::uint32_t contents = root.components[f.groupA].context_index;
    f.nandDef = root.components[f.groupA].group_index;
    drawNand(*doc.contexts.at(contents), 60);
    editor::GroupDef& def = doc.group_defs.at(f.nandDef);
    def.name = "nand";
    def.color = kGroupColour;
    // This must follow the drawing of the contents, because the pins come from the ports found
    // there: two Inputs and one Output.
    if (!doc.rebuildGroupIo(root, f.groupA)) throw std::logic_error("canvas fixture: group A has no pins");
    f.groupB = root.addComponent(ComponentType::Group, {160, 280}, 0, false);
    // Group B is added without contents of its own and takes over the indices of A, so both
    // placements show the same inner context. The indices have to be set before its pins are
    // rebuilt.
    root.components[f.groupB].group_index = f.nandDef;
    root.components[f.groupB].context_index = contents;
    if (!doc.rebuildGroupIo(root, f.groupB)) throw std::logic_error("canvas fixture: group B has no pins");
    return f;
}

} // namespace quorrel_test
