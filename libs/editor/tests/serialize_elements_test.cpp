// Save format of elements, trace layers, contexts and group definitions: exact texts, read defaults,
// slot placement, refused ids, the index check and a large round trip.
#include "editor/serialize_elements.h"

#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {

using core::Json;
using editor::Component;
using editor::ComponentType;
using editor::Context;
using editor::GroupDef;
using editor::IoEntry;
using editor::NodeRef;
using editor::Segment;
using editor::TraceLayer;
using editor::Vertex;
using editor::Workspace;

// The texts come out without spaces or line breaks, so the tests compare whole strings and thereby
// fix the key order and the number format as well as the values.
std::string dump(const Json& j) {
    return j.dump(0);
}

// Reads into a fresh Vertex, so a field the text leaves out shows the value a caller gets for a
// missing key. readComponent and readGroupDef work the same way.
Vertex readVertex(const char* text) {
    Vertex v;
    editor::vertexFromJson(v, Json::parse(text));
    return v;
}

// The fresh object matters here: componentFromJson adds to the pins already in the component, so
// reading into a used one would mix old and new.
Component readComponent(const char* text) {
    Component c;
    editor::componentFromJson(c, Json::parse(text));
    return c;
}

GroupDef readGroupDef(const char* text) {
    GroupDef d;
    editor::groupDefFromJson(d, Json::parse(text));
    return d;
}

TEST(SerializeElements, VertexTexts) {
    Vertex v;
    v._index = 7;
    v.pos = {32.0f, 0.1f};
    // Selection and node are set to non-default values, yet the expected text has neither. They
    // are not saved. The empty reference list, the empty name and the unset via leave no key
    // behind either.
    v.selected = true;
    v.node = 3;
    // 0.1f must print as 0.1. Widening it to double first and printing all its digits would give
    // 0.10000000149 and change the saved text.
    EXPECT_EQ(dump(editor::vertexToJson(v)), R"({"id":7,"x":32,"y":0.1})");

    v.pos = {12.5f, -4.0f};
    // References are written with the number of their kind, Wire as 0 and Nmos as 3, so
    // renumbering ComponentType would change the meaning of saved drawings.
    v.connected = {{2, ComponentType::Wire}, {5, ComponentType::Nmos}};
    v.name = "clk";
    v.via = true;
    EXPECT_EQ(dump(editor::vertexToJson(v)),
              R"({"id":7,"x":12.5,"y":-4,"connected":[{"idx":2,"type":0},{"idx":5,"type":3}],)"
              R"("name":"clk","via":true})");
}

TEST(SerializeElements, VertexReading) {
    // Keys may come in another order than the writer uses, numbers may be text, and an unknown key
    // such as "zz" is passed over. The second reference has no "idx" and gets 0.
    const Vertex v = readVertex(
        R"({"via":1,"name":"a","connected":[{"idx":4,"type":10},{"type":2}],"y":"12.5","x":3,"id":9,"zz":1})");
    EXPECT_EQ(v._index, 9u);
    EXPECT_EQ(v.pos.x, 3.0f);
    EXPECT_EQ(v.pos.y, 12.5f);
    EXPECT_EQ(v.connected, (std::vector<NodeRef>{{4, ComponentType::IO}, {0, ComponentType::Output}}));
    EXPECT_EQ(v.name, "a");
    EXPECT_TRUE(v.via);
    // Neither field has a key in the text, so both keep the values of a new vertex.
    EXPECT_EQ(v.node, InvalidIndex);
    EXPECT_EQ(v.boundaryMark, 255);

    // Only these spellings of true count: the number 1, the texts "1" and "true", and the boolean.
    // Other text such as "yes" reads as false and is not refused.
    const struct {
        const char* text;
        bool via;
    } vias[] = {{R"({"via":1})", true},    {R"({"via":"1"})", true},    {R"({"via":"true"})", true},
                {R"({"via":true})", true}, {R"({"via":"yes"})", false}, {R"({"via":0})", false},
                {R"({})", false}};
    for (const auto& c : vias) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readVertex(c.text).via, c.via);
    }
    // A null or empty list, a missing key and even a root that is not an object all give a vertex
    // without references. The id is then 0 and not InvalidIndex, so the result is a live element
    // for slot 0.
    for (const char* text : {R"({"connected":null})", R"({"connected":[]})", "{}", "3", "null"}) {
        SCOPED_TRACE(text);
        const Vertex empty = readVertex(text);
        EXPECT_TRUE(empty.connected.empty());
        EXPECT_EQ(empty._index, 0u);
    }
    // An object is walked through its values.
    EXPECT_EQ(readVertex(R"({"connected":{"p":{"idx":1},"q":{"idx":2}}})").connected,
              (std::vector<NodeRef>{{1, ComponentType::Wire}, {2, ComponentType::Wire}}));
}

TEST(SerializeElements, SegmentAlwaysWritesFiveKeys) {
    Segment s;
    s._index = 0;
    EXPECT_EQ(dump(editor::segmentToJson(s)), R"({"id":0,"a":0,"b":0,"color":0,"l":0})");
    // The braces follow the member order a, b, color_index, layer, _index, which differs from the
    // key order in the text. Swapping members of Segment would still compile but put the numbers
    // under the wrong keys.
    s = {4, 9, 200, 2, 11};
    EXPECT_EQ(dump(editor::segmentToJson(s)), R"({"id":11,"a":4,"b":9,"color":200,"l":2})");

    // With "a" missing the segment starts at vertex 0, and "id" and "color" given as text are
    // converted.
    Segment r;
    editor::segmentFromJson(r, Json::parse(R"({"id":"3","b":1,"color":"1","l":2})"));
    EXPECT_EQ(r._index, 3u);
    EXPECT_EQ(r.a, 0u);
    EXPECT_EQ(r.b, 1u);
    EXPECT_EQ(r.color_index, 1);
    EXPECT_EQ(r.layer, 2u);
}

TEST(SerializeElements, ComponentTexts) {
    Component c;
    c._index = 2;
    c.pos = {16.0f, 8.5f};
    c.type = ComponentType::Nmos;
    c.transfo = 5;
    c.connected = {3, 4, 5};
    c.group_index = 7; // not a group: not written
    EXPECT_EQ(dump(editor::componentToJson(c)),
              R"({"id":2,"x":16,"y":8.5,"type":3,"t":5,"connected":[3,4,5]})");

    // Colour, layer, name and source pin are written only when they differ from their defaults.
    // The first text above has none of them; now each appears at its fixed place, with "c" and "l"
    // ahead of "connected" and the other two behind it.
    c.color_index = 4;
    c.layer = 1;
    c.name = "q1";
    c.source_pin = 2;
    EXPECT_EQ(
        dump(editor::componentToJson(c)),
        R"({"id":2,"x":16,"y":8.5,"type":3,"t":5,"c":4,"l":1,"connected":[3,4,5],"name":"q1","source_pin":2})");

    // A group always carries "context" and "group", even when the group index is 0, since leaving
    // them to a default would hide which definition it shows. The empty pin list has no key.
    Component g;
    g._index = 0;
    g.type = ComponentType::Group;
    g.context_index = 1;
    g.group_index = 0;
    EXPECT_EQ(dump(editor::componentToJson(g)),
              R"({"id":0,"x":0,"y":0,"type":9,"t":0,"context":1,"group":0})");
}

TEST(SerializeElements, ComponentReading) {
    // Only a component of the Group kind takes "context" and "group". On a transistor both keys
    // are ignored and the indexes stay at InvalidIndex.
    const Component nmos = readComponent(R"({"id":1,"type":3,"t":5,"context":4,"group":5})");
    EXPECT_EQ(nmos.type, ComponentType::Nmos);
    EXPECT_EQ(nmos.transfo, 5);
    EXPECT_EQ(nmos.context_index, InvalidIndex);
    EXPECT_EQ(nmos.group_index, InvalidIndex);
    EXPECT_EQ(nmos.color_index, 0);
    EXPECT_EQ(nmos.layer, 0u);
    EXPECT_EQ(nmos.source_pin, 0);
    EXPECT_EQ(nmos.t_index, InvalidIndex);

    // For a group the missing keys read as 0 instead, so a bare group points at context 0 and
    // group 0.
    const Component bare = readComponent(R"({"type":9})");
    EXPECT_EQ(bare.context_index, 0u);
    EXPECT_EQ(bare.group_index, 0u);
    const Component group = readComponent(R"({"type":"9","context":4,"group":5,"source_pin":1})");
    EXPECT_EQ(group.context_index, 4u);
    EXPECT_EQ(group.group_index, 5u);
    EXPECT_EQ(group.source_pin, 1);

    // Pins are appended, not replaced: {1} followed by [7,8] gives {1,7,8}. Code that reads into
    // an existing component has to empty the list first.
    Component withPins;
    withPins.connected = {1};
    editor::componentFromJson(withPins, Json::parse(R"({"connected":[7,8]})"));
    EXPECT_EQ(withPins.connected, (std::vector<std::uint32_t>{1, 7, 8}));
}

// A number that does not fit its field is refused, named as the file has it: taken modulo the field
// it would read as another kind, orientation or colour. Numbers that fit read as they are.
TEST(SerializeElements, NumbersThatDoNotFitTheirFieldAreRefused) {
    // One row of the table: the reader to call, the text to give it and the exact message
    // expected.
    struct Case {
        const char* what;
        std::function<void(const Json&)> read;
        const char* text;
        const char* error; // empty: read
    };
    // The three wrappers give the readers one signature so they fit in one table. The element read
    // is thrown away, as only the refusal or its absence counts.
    const auto component = [](const Json& j) {
        Component c;
        editor::componentFromJson(c, j);
    };
    const auto vertex = [](const Json& j) {
        Vertex v;
        editor::vertexFromJson(v, j);
    };
    const auto segment = [](const Json& j) {
        Segment s;
        editor::segmentFromJson(s, j);
    };
    // Cut to a byte, 259 and -253 would both become 3, which is Nmos, 256 would become Wire, and
    // the layer 4294967296 would wrap to 0 in 32 bits. Among the rows that read, "7.0" passes
    // because its value is whole although it is written with a fraction.
    const Case cases[] = {
        {"a kind past a byte", component, R"({"type":259})", R"("type" 259 is out of range)"},
        {"a negative kind", component, R"({"type":-253})", R"("type" -253 is out of range)"},
        {"kind -1", component, R"({"type":-1})", R"("type" -1 is out of range)"},
        {"a fractional kind", component, R"({"type":3.7})", R"("type" 3.7 is not a whole number)"},
        {"a kind that is not a number", component, R"({"type":"nan"})", R"("type" nan is out of range)"},
        {"orientation 264", component, R"({"type":3,"t":264})", R"("t" 264 is out of range)"},
        {"a colour past a byte", component, R"({"type":5,"c":300})", R"("c" 300 is out of range)"},
        {"a fractional source mark", component, R"({"type":3,"source_pin":1.5})",
         R"("source_pin" 1.5 is not a whole number)"},
        {"a negative layer", component, R"({"type":5,"l":-1})", R"("l" -1 is out of range)"},
        {"a reference kind past a byte", vertex, R"({"connected":[{"idx":0,"type":256}]})",
         R"("type" 256 is out of range)"},
        {"a negative wire colour", segment, R"({"color":-1})", R"("color" -1 is out of range)"},
        {"a wire layer past an index", segment, R"({"l":4294967296})", R"("l" 4294967296 is out of range)"},
        // What fits is read, kinds the model does not know included (the drawing check refuses those).
        {"kind 255", component, R"({"type":255,"t":255,"c":255,"source_pin":255})", ""},
        {"numbers as text", component, R"({"type":"3","t":"7.0"})", ""},
        {"reference kind 11", vertex, R"({"connected":[{"idx":0,"type":11}]})", ""},
        {"a fractional layer is cut as an index is", segment, R"({"l":2.5,"color":255})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both ways out end in the same comparison. A read that returns must have an empty error
        // in its row, and one that throws must carry exactly the row's message, so a missing
        // refusal and an unexpected one both fail.
        try {
            c.read(Json::parse(c.text));
            EXPECT_STREQ("", c.error);
        } catch (const core::json::error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(SerializeElements, TraceLayers) {
    // Red sits in the lowest byte of the colour: 0xff0a1420 splits into alpha ff, blue 0a = 10,
    // green 14 = 20 and red 20 = 32.
    TraceLayer layer{"metal", 0xff0a1420u, false, true, 2};
    EXPECT_EQ(dump(editor::traceLayerToJson(layer)),
              R"({"id":2,"name":"metal","r":32,"g":20,"b":10,"visible":false,"locked":true})");
    TraceLayer back;
    // The text holds no alpha, so the ff in the colour read back is put there by the reader.
    editor::traceLayerFromJson(back, editor::traceLayerToJson(layer));
    EXPECT_EQ(back.name, "metal");
    EXPECT_EQ(back.color, 0xff0a1420u);
    EXPECT_FALSE(back.visible);
    EXPECT_TRUE(back.locked);
    EXPECT_EQ(back.id, 2u);

    // Every field starts away from its default, which shows that reading sets missing keys back
    // and does not keep old values. The default colour 0xff0080ff is red 255, green 128, blue 0.
    TraceLayer empty{"x", 0, false, true, 5};
    editor::traceLayerFromJson(empty, Json::parse("{}"));
    EXPECT_EQ(empty.name, "");
    EXPECT_EQ(empty.color, 0xff0080ffu);
    EXPECT_TRUE(empty.visible);
    EXPECT_FALSE(empty.locked);
    EXPECT_EQ(empty.id, 0u);

    // Colour channels are cut to their low byte, unlike the component fields, which are refused:
    // 511 becomes 255 and 256 becomes 0. Clamping would have turned 256 into 255.
    editor::traceLayerFromJson(empty, Json::parse(R"({"r":511,"g":0,"b":256})"));
    EXPECT_EQ(empty.color, 0xff0000ffu);
}

TEST(SerializeElements, GroupDefTexts) {
    GroupDef d;
    d.index = 3;
    d.x1 = 2.0f;
    d.y1 = 1.5f;
    d.x2 = 2.0f;
    d.y2 = 1.5f;
    d.thumb_lib = 1; // with no thumb: no icon keys
    EXPECT_EQ(dump(editor::groupDefToJson(d)), R"({"index":3,"x1":2,"y1":1.5,"x2":2,"y2":1.5})");
    // The other half of the pair: an icon number without a library is not written either. The icon
    // keys need both.
    d.thumb_lib = 0;
    d.thumb = 3;
    EXPECT_EQ(dump(editor::groupDefToJson(d)), R"({"index":3,"x1":2,"y1":1.5,"x2":2,"y2":1.5})");

    d.thumb_lib = 1;
    d.color = 22;
    d.name = "nand";
    // The values follow the IoEntry member order: component, pos, out, then x1, y1, x2, y2.
    d.io = {IoEntry{12, 0.5f, true, -3.0f, 0.0f, -2.0f, 0.25f}};
    EXPECT_EQ(
        dump(editor::groupDefToJson(d)),
        R"({"index":3,"x1":2,"y1":1.5,"x2":2,"y2":1.5,"thumb_lib":1,"thumb":3,"color":22,"name":"nand",)"
        R"("io":[{"component":12,"pos":0.5,"out":true,"x1":-3,"y1":0,"x2":-2,"y2":0.25}]})");

    // Comparing the texts of both definitions covers every written field at once, the io entries
    // included.
    GroupDef back;
    editor::groupDefFromJson(back, editor::groupDefToJson(d));
    EXPECT_EQ(dump(editor::groupDefToJson(back)), dump(editor::groupDefToJson(d)));
}

TEST(SerializeElements, GroupDefReading) {
    // An icon number alone implies library 1, while a library without an icon number is dropped
    // and both fields go back to their unset values.
    const GroupDef thumb = readGroupDef(R"({"thumb":3})");
    EXPECT_EQ(thumb.thumb_lib, 1);
    EXPECT_EQ(thumb.thumb, 3u);
    const GroupDef libOnly = readGroupDef(R"({"thumb_lib":1})");
    EXPECT_EQ(libOnly.thumb_lib, 0);
    EXPECT_EQ(libOnly.thumb, InvalidIndex);

    // Colours 0 to 22 are the accepted range seen from its upper edge: 23, -1 and text that is no
    // number give 255, the same as a missing key, and nothing is refused.
    const struct {
        const char* text;
        int color;
    } colors[] = {{R"({"color":22})", 22},   {R"({"color":23})", 255}, {R"({"color":-1})", 255},
                  {R"({"color":"x"})", 255}, {R"({"color":"5"})", 5},  {R"({})", 255}};
    for (const auto& c : colors) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readGroupDef(c.text).color, c.color);
    }

    // Reading a definition replaces what it held: the old colour and both io entries are gone
    // although the text names neither.
    GroupDef d;
    d.color = 4;
    d.io = {IoEntry{}, IoEntry{}};
    editor::groupDefFromJson(d, Json::parse(R"({"index":2})"));
    EXPECT_TRUE(d.io.empty());
    EXPECT_EQ(d.color, 255);
    EXPECT_EQ(d.index, 2u);

    // The old entry does not survive in front of the two new ones, in contrast to the pins of a
    // component. An empty io object still makes an entry, with zeros and out false.
    d.io = {IoEntry{}};
    editor::groupDefFromJson(d, Json::parse(R"({"io":[{},{"component":4,"out":"true","y2":"1.5"}]})"));
    ASSERT_EQ(d.io.size(), 2u);
    EXPECT_EQ(d.io[0].component, 0u);
    EXPECT_FALSE(d.io[0].out);
    EXPECT_EQ(d.io[0].pos, 0.0f);
    EXPECT_EQ(d.io[1].component, 4u);
    EXPECT_TRUE(d.io[1].out);
    EXPECT_EQ(d.io[1].y2, 1.5f);
}

struct SerializeContext : ::testing::Test {
    // Must be declared before ctx. Members are initialised in declaration order, and ctx binds to
    // the context this workspace owns.
    Workspace ws{QUORREL_REPO_ROOT};
    Context& ctx = *ws.current;

    // Reads into the same context each time, so a test that calls it repeatedly also checks that
    // the former elements are replaced.
    void read(const char* text) { editor::contextFromJson(ctx, Json::parse(text)); }
    // Gives the stored index of each slot: InvalidIndex marks a free slot, and a live one should
    // hold its own position.
    std::vector<std::uint32_t> vertexSlots() const {
        std::vector<std::uint32_t> out;
        for (const Vertex& v : ctx.vertices) out.push_back(v._index);
        return out;
    }
};

TEST_F(SerializeContext, EmptyContextText) {
    // The parent 4294967295 is InvalidIndex as an unsigned 32-bit number. Empty lists are written
    // as null, not as [].
    EXPECT_EQ(dump(editor::contextToJson(ctx)),
              R"({"context":0,"parent":4294967295,"indexes_vertices":null,"indexes_segments":null,)"
              R"("indexes_components":null,"vertices":null,"segments":null,"components":null})");
    // A vertex is put in first, so the read below has something to clear. Null lists must empty
    // the context, and this counts as one revision.
    drawing::addVertexAt(ctx, {1, 1});
    const std::uint64_t before = ctx.revision;
    editor::contextFromJson(ctx, editor::contextToJson(Context(ws, 0, InvalidIndex)));
    EXPECT_TRUE(ctx.vertices.empty());
    EXPECT_TRUE(ctx.segments.empty());
    EXPECT_TRUE(ctx.components.empty());
    EXPECT_EQ(ctx.revision, before + 1);
}

TEST_F(SerializeContext, WritesLiveElementsAndWireVertexIndexes) {
    const std::uint32_t a = drawing::addVertexAt(ctx, {0, 0});
    const std::uint32_t b = drawing::addVertexAt(ctx, {16, 0});
    const std::uint32_t gone = drawing::addVertexAt(ctx, {32, 0});
    drawing::addWire(ctx, a, b);
    const std::uint32_t g = drawing::addComponent(ctx, ComponentType::Gnd, {48, 0});
    // Removed only after the ground symbol exists, so the free slot lies between live vertices and
    // the writer has to skip it in the middle.
    ctx.removeVertex(gone);
    const Json j = editor::contextToJson(ctx);
    const std::uint32_t pin = ctx.components[g].connected[0];
    // Vertices 0 and 1 are the wire ends. The pin vertex of the ground symbol is missing from this
    // list though it stands in "vertices".
    EXPECT_EQ(dump(j.get("indexes_vertices")), "[0,1]");
    EXPECT_EQ(dump(j.get("indexes_segments")), "[0]");
    EXPECT_EQ(dump(j.get("indexes_components")), "[0]");
    ASSERT_EQ(j.get("vertices").size(), 3u); // the pin vertex is written, the free slot is not
    // The third item is not vertex 2. Positions in the list and slots differ once a slot is free,
    // so readers must go by "id".
    EXPECT_EQ(j.get("vertices").at(2).get("id").asInt(-1), static_cast<int>(pin));
}

TEST_F(SerializeContext, OnlyPinVerticesGiveNullWireIndexes) {
    drawing::addComponent(ctx, ComponentType::Vcc);
    const Json j = editor::contextToJson(ctx);
    // The list is null because filtering out the pins leaves nothing, while "vertices" still has
    // its one entry.
    EXPECT_EQ(j.get("indexes_vertices").type, Json::Type::Null);
    EXPECT_EQ(j.get("vertices").size(), 1u);
}

TEST_F(SerializeContext, ReadingPlacesEachItemInItsSlot) {
    // The highest id sets the size: 0 and 5 make six slots, with 1 to 4 left free.
    read(R"({"vertices":[{"id":0},{"id":5}]})");
    EXPECT_EQ(vertexSlots(),
              (std::vector<std::uint32_t>{0, InvalidIndex, InvalidIndex, InvalidIndex, InvalidIndex, 5}));

    // Items need not be sorted, and slot 0 from the previous read is free again.
    read(R"({"vertices":[{"id":5},{"id":2}]})");
    EXPECT_EQ(vertexSlots(),
              (std::vector<std::uint32_t>{InvalidIndex, InvalidIndex, 2, InvalidIndex, InvalidIndex, 5}));

    // When an id occurs twice the later item wins, and the list has four slots for the highest id
    // 3.
    read(R"({"vertices":[{"id":3,"name":"first"},{"id":3,"name":"second"}],"components":[{"type":5}]})");
    ASSERT_EQ(ctx.vertices.size(), 4u);
    EXPECT_EQ(ctx.vertices[3].name, "second");
    ASSERT_EQ(ctx.components.size(), 1u); // no "id": slot 0
    EXPECT_EQ(ctx.components[0].type, ComponentType::Gnd);
    EXPECT_TRUE(ctx.segments.empty());
}

TEST_F(SerializeContext, ReadingTwiceGivesTheSameElementsAndOneRevisionEach) {
    const char* text =
        R"({"vertices":[{"id":1,"x":2,"connected":[{"idx":0}]}],"segments":[{"id":0,"a":1,"b":1}]})";
    const std::uint64_t r0 = ctx.revision;
    read(text);
    const std::string once = dump(editor::contextToJson(ctx));
    EXPECT_EQ(ctx.revision, r0 + 1);
    read(text);
    EXPECT_EQ(ctx.revision, r0 + 2);
    EXPECT_EQ(dump(editor::contextToJson(ctx)), once);
    // A second read that kept the old vertex and appended to it would leave two references here.
    EXPECT_EQ(ctx.vertices[1].connected.size(), 1u);
}

TEST_F(SerializeContext, FreeSlotsAtTheEndAreNotRestored) {
    drawing::addVertexAt(ctx, {0, 0});
    drawing::addVertexAt(ctx, {1, 0});
    const std::uint32_t c = drawing::addVertexAt(ctx, {2, 0});
    const std::uint32_t d = drawing::addVertexAt(ctx, {3, 0});
    ctx.removeVertex(c);
    ctx.removeVertex(d);
    // Only vertices 0 and 1 are in the text, and its highest id decides the size, so slots 2 and 3
    // vanish. A free slot before a live one would come back.
    editor::contextFromJson(ctx, editor::contextToJson(ctx));
    EXPECT_EQ(vertexSlots(), (std::vector<std::uint32_t>{0, 1}));
}

TEST_F(SerializeContext, OutOfRangeIdsAreRefusedNamingTheElement) {
    // A marker at x = 7. Several cases put valid items around the bad id, so storing items before
    // all ids have passed would overwrite or remove it.
    drawing::addVertexAt(ctx, {7, 7});
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"vertices":[{"id":0},{"id":-1},{"id":1}]})", "context 0: vertex id -1 is out of range"},
        {R"({"vertices":[{"id":0},{"id":1},{"id":2147483648}]})",
         "context 0: vertex id 2147483648 is out of range"},
        {R"({"segments":[{"id":10000000},{"id":0},{"id":1}]})",
         "context 0: segment id 10000000 is out of range"},
        {R"({"components":[{"id":"-5"}]})", "context 0: component id -5 is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            read(c.text);
            // Reached only when the read returns without throwing.
            ADD_FAILURE() << "not refused";
        } catch (const core::json::error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The refused read leaves the elements as they were.
        ASSERT_EQ(ctx.vertices.size(), 1u);
        EXPECT_EQ(ctx.vertices[0].pos.x, 7.0f);
    }

    // A single element at a high slot, as the writer may produce, still reads.
    read(R"({"segments":[{"id":4000000}]})");
    // One element is enough to make 4000001 slots, the highest id plus one; all those below it are
    // free. The limit therefore lies above 4000000 and at or below the refused 10000000.
    ASSERT_EQ(ctx.segments.size(), 4000001u);
    EXPECT_EQ(ctx.segments[4000000]._index, 4000000u);
    EXPECT_TRUE(ctx.segments[3999999].invalid());
}

TEST_F(SerializeContext, CheckFindsEachProblem) {
    // All these texts are accepted by the reader, and the check alone reports them. An index must
    // lie within the slots of its list: the single segment with id 0 makes one slot, so a
    // reference to segment 1 is past the end. 1e39 exceeds the largest float, about 3.4e38, and so
    // is not finite.
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {R"({"vertices":[{"id":0},{"id":1}],"segments":[{"id":5,"a":0,"b":99}]})",
         "context 0: segment 5 names vertex 99, which does not exist"},
        {R"({"vertices":[{"id":0}],"segments":[{"id":0,"a":3,"b":0}]})",
         "context 0: segment 0 names vertex 3, which does not exist"},
        {R"({"vertices":[{"id":2,"connected":[{"idx":1,"type":0}]}],"segments":[{"id":0}]})",
         "context 0: vertex 2 names segment 1, which does not exist"},
        {R"({"vertices":[{"id":0,"connected":[{"idx":0,"type":3}]}]})",
         "context 0: vertex 0 names component 0, which does not exist"},
        {R"({"vertices":[{"id":0,"connected":[{"idx":0,"type":11}]}]})",
         "context 0: vertex 0 has a reference of type 11"},
        {R"({"vertices":[{"id":0,"x":"nan"}]})", "context 0: vertex 0 has a coordinate that is not finite"},
        {R"({"vertices":[{"id":0,"y":1e39}]})", "context 0: vertex 0 has a coordinate that is not finite"},
        {R"({"components":[{"id":1,"type":12}]})", "context 0: component 1 has type 12"},
        {R"({"components":[{"id":0,"type":5,"t":8}]})", "context 0: component 0 has orientation 8"},
        {R"({"components":[{"id":0,"type":5,"x":"-inf"}]})",
         "context 0: component 0 has a coordinate that is not finite"},
        {R"({"vertices":[{"id":0}],"components":[{"id":0,"type":3,"connected":[0,1]}]})",
         "context 0: component 0 names vertex 1, which does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        read(c.text);
        EXPECT_EQ(editor::checkContextIndices(ctx), c.problem);
    }
    // Free slots named by an in-range index pass.
    read(
        R"({"vertices":[{"id":2,"connected":[{"idx":1},{"idx":0,"type":5}]}],"segments":[{"id":3,"a":0,"b":2}],)"
        R"("components":[{"id":1,"type":5,"connected":[1]}]})");
    // Vertex 2 makes three vertex slots, segment 3 four and component 1 two. Each index named here
    // lies inside its list although vertices 0 and 1, segment 1 and component 0 are free.
    EXPECT_EQ(editor::checkContextIndices(ctx), "");

    // The message starts with the number of the context checked, here 2. With no vertices at all,
    // end b at 0 is missing too, but a is reported first.
    Context other(ws, 2, 0);
    editor::contextFromJson(other, Json::parse(R"({"segments":[{"id":5,"a":99}]})"));
    EXPECT_EQ(editor::checkContextIndices(other),
              "context 2: segment 5 names vertex 99, which does not exist");
}

TEST_F(SerializeContext, LargeDrawingRoundTripsByteForByte) {
    // The fixed seed gives the same engine output on each run, so a failure can be repeated.
    std::mt19937 rng(22);
    drawing::addRandomDrawing(ctx, rng, 4000, 4000, 1500);
    std::uniform_real_distribution<float> coord(-5000.0f, 5000.0f);
    for (Vertex& v : ctx.vertices) {
        // x keeps a long fraction and y is a whole number, so both forms of number text are tried.
        v.pos = {coord(rng), std::round(coord(rng))};
        if (v._index % 7 == 0) v.via = true;
    }
    for (Component& c : ctx.components) {
        if (c.invalid()) continue;
        c.pos = {coord(rng), coord(rng)};
        // The remainders cover all orientations 0 to 7 and include 0 for colour and layer, so
        // components occur both with and without the optional keys.
        c.transfo = static_cast<std::uint8_t>(c._index % 8);
        c.color_index = static_cast<std::uint8_t>(c._index % 3);
        c.layer = c._index % 2;
        if (c.type == ComponentType::Nmos || c.type == ComponentType::Pmos) c.source_pin = c._index % 3;
    }
    // The placements bring in the "context" and "group" keys, each with its own group index and
    // name so that mixed-up entries would show.
    for (std::uint32_t i = 0; i < 20; ++i) {
        const std::uint32_t k = drawing::addPlacement(ctx, i + 1);
        ctx.components[k].group_index = i;
        ctx.components[k].name = "g" + std::to_string(i);
    }
    for (Segment& s : ctx.segments) s.color_index = static_cast<std::uint8_t>(s.a % 5);
    // Confirms the drawing is sound before saving, so a problem found after reading comes from the
    // round trip.
    ASSERT_EQ(editor::checkContextIndices(ctx), "");
    // Keeps the test large: if the generator ever makes fewer elements, this fails instead of
    // quietly testing less.
    ASSERT_GE(ctx.countVertices() + ctx.countSegments() + ctx.countComponents(), 10000u);

    const std::string first = dump(editor::contextToJson(ctx));
    // A new context with the same number and parent, since both are part of the text being
    // compared.
    Context back(ws, 0, InvalidIndex);
    editor::contextFromJson(back, Json::parse(first));
    EXPECT_EQ(editor::checkContextIndices(back), "");
    // Equal texts show that writing is stable, but a field lost by the writer would be missing
    // from both. The comparison of elements below catches that.
    EXPECT_EQ(dump(editor::contextToJson(back)), first);

    // Equal element by element (free slots behind the last live one are not restored).
    auto liveEnd = [](const auto& list) {
        // Steps back over the free slots at the end. For live, free, live, free it gives 3, the
        // size the reader restores.
        std::size_t n = list.size();
        while (n > 0 && list[n - 1].invalid()) --n;
        return n;
    };
    ASSERT_EQ(back.vertices.size(), liveEnd(ctx.vertices));
    ASSERT_EQ(back.segments.size(), liveEnd(ctx.segments));
    ASSERT_EQ(back.components.size(), liveEnd(ctx.components));
    // The sizes were asserted above, so each index here is also valid in the original list.
    for (std::size_t i = 0; i < back.vertices.size(); ++i) {
        const Vertex& a = ctx.vertices[i];
        const Vertex& b = back.vertices[i];
        ASSERT_EQ(a, b) << "vertex " << i;
        // For a free slot only its being free has to match; leftover contents do not count.
        if (a.invalid()) continue;
        EXPECT_EQ(a.pos.x, b.pos.x);
        EXPECT_EQ(a.pos.y, b.pos.y);
        EXPECT_EQ(a.connected, b.connected);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.via, b.via);
    }
    for (std::size_t i = 0; i < back.segments.size(); ++i) {
        const Segment& a = ctx.segments[i];
        const Segment& b = back.segments[i];
        // ASSERT stops at the first slot that differs, as a shifted list would otherwise report
        // thousands of failures.
        ASSERT_EQ(a._index, b._index);
        if (a.invalid()) continue;
        EXPECT_EQ(a.a, b.a);
        EXPECT_EQ(a.b, b.b);
        EXPECT_EQ(a.color_index, b.color_index);
        EXPECT_EQ(a.layer, b.layer);
    }
    for (std::size_t i = 0; i < back.components.size(); ++i) {
        const Component& a = ctx.components[i];
        const Component& b = back.components[i];
        ASSERT_EQ(a, b) << "component " << i;
        if (a.invalid()) continue;
        // The fields are compared one by one so that a failure names the one that was not carried
        // over. Coordinates must match exactly, without tolerance, so the written text needs
        // enough digits to give back the same float.
        EXPECT_EQ(a.pos.x, b.pos.x);
        EXPECT_EQ(a.pos.y, b.pos.y);
        EXPECT_EQ(a.transfo, b.transfo);
        EXPECT_EQ(a.color_index, b.color_index);
        EXPECT_EQ(a.layer, b.layer);
        EXPECT_EQ(a.source_pin, b.source_pin);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.context_index, b.context_index);
        EXPECT_EQ(a.group_index, b.group_index);
    }
}

} // namespace
