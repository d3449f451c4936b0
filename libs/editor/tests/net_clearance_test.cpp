// Where one net may draw, asked of the level's index: a point of another net's wire is taken however
// long the wire (a drawing of thousands of cells spans some hundred thousand units), and a point off it
// by one unit is free; the net's own wire never blocks it.
#include "net_clearance.h"

#include "document_fixture.h"

#include "editor/document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::uint32_t vertexAt(editor::Context& k, core::Vec2 p) {
    const std::uint32_t v = k.addVertex();
    k.vertices[v].pos = p;
    return v;
}

TEST(NetClearance, APointOnAWireOfAnotherNetIsTakenHoweverLongTheWire) {
    const struct {
        const char* what;
        core::Vec2 a, b, p;
        bool on;
    } cases[] = {
        {"level, far along", {832, 160}, {364544, 160}, {41472, 160}, true},
        {"level, drawn the other way", {364544, 160}, {832, 160}, {41472, 160}, true},
        {"level, drawn the other way, further", {364544, 160}, {832, 160}, {228864, 160}, true},
        {"level, one off", {832, 160}, {364544, 160}, {41472, 161}, false},
        {"level, beyond its end", {832, 160}, {364544, 160}, {364560, 160}, false},
        {"upright, far along", {160, 364544}, {160, 832}, {160, 41472}, true},
        {"slanted, far along", {0, 0}, {300000, 100000}, {150000, 50000}, true},
        {"slanted, one off", {0, 0}, {300000, 100000}, {150000, 50001}, false},
    };
    docfix::Base base;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<editor::Document> doc = base.open();
        editor::Context& k = *doc->current;
        const std::uint32_t a = vertexAt(k, c.a);
        k.connectVertices(a, vertexAt(k, c.b));
        // Another net: a lone vertex far from the wire.
        const std::uint32_t other = vertexAt(k, {-1000, -1000});
        editor::NetClearance theirs(k, {other});
        EXPECT_EQ(theirs.pointFree(c.p), !c.on);
        editor::NetClearance ours(k, {a});
        EXPECT_TRUE(ours.pointFree(c.p));
    }
}

} // namespace
