// The net list panel: row labels and order, the rows and summary of a context, the signature and the
// per-frame update, selecting and centring a net, the hover-reporting list and the highlighted net.
#include "net_list_panel.h"

#include "dock_host.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/scoped_catalog.h"

#include "core/i18n.h"
#include "editor/elements.h"
#include "editor/history.h"
#include "editor/net.h"
#include "editor/record_delta.h"
#include "wyui/skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using editor::ComponentType;
using editor::Context;
using editor::NetListRow;

// Each line is a key and its text; the summary is quoted because it contains a comma. Keys left
// out here, such as panel.nets and nets.refresh, show up as the key itself, which the construction
// test relies on.
constexpr const char* kCatalog = "nets.none,No nets\n"
                                 "nets.shorted,%1 shorted\n"
                                 "nets.summary,\"%1 nets, %2 named\"\n"
                                 "nets.unnamed,net #%1\n"
                                 "nets.unwired_many,%1 unwired\n"
                                 "nets.unwired_one,%1 unwired net\n";

std::uint32_t vertexAt(Context& c, core::Vec2 p) {
    const std::uint32_t v = c.addVertex();
    c.vertices[v].pos = p;
    return v;
}

// Both lookups use at(), so a wrong component index or a component without pins throws at once and
// cannot feed a stray vertex into a test.
std::uint32_t pinOf(const Context& c, std::uint32_t component) {
    return c.components.at(component).connected.at(0);
}

std::uint32_t place(Context& c, ComponentType type, core::Vec2 p) {
    return c.addComponent(type, p, 0, false);
}

// The initialisers give vertex, name, wires, components, then three flags: VCC, GND and a resistor
// pull. VCC with GND reads as SHORT unless the pull flag is set; a pull without either supply adds
// nothing; zero components drop the "c" part.
TEST(NetListRow, Labels) {
    quorrel_test::ScopedCatalog catalog(kCatalog);
    const struct {
        NetListRow row;
        const char* label;
    } cases[] = {
        {{0, "clk", 12, 3, false, false, false}, "clk  -  12w 3c"},
        {{7, "", 4, 2, false, true, true}, "net #7  -  4w 2c  -  GND (R)"},
        {{7, "", 4, 0, false, false, false}, "net #7  -  4w"},
        {{1, "r", 1, 2, true, true, false}, "r  -  1w 2c  -  SHORT (VCC+GND)"},
        {{1, "r", 1, 3, true, true, true}, "r  -  1w 3c  -  VCC+GND (R)"},
        {{1, "r", 1, 1, true, false, false}, "r  -  1w 1c  -  VCC"},
        {{1, "r", 1, 2, true, false, true}, "r  -  1w 2c  -  VCC (R)"},
        {{1, "r", 1, 1, false, true, false}, "r  -  1w 1c  -  GND"},
        {{1, "r", 1, 1, false, false, true}, "r  -  1w 1c"},
        {{InvalidIndex, "", 2, 0, false, false, false}, "net #4294967295  -  2w"},
    };
    // The string starts filled and is reused by all cases, so a writeLabel() that appended to it
    // would fail from the first row on.
    std::string out = "left over";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.row.writeLabel(out);
        EXPECT_EQ(out, c.label);
    }
}

TEST(NetListRow, Order) {
    // Fields not set here keep their defaults, so the rows differ in nothing but vertex, name and
    // wires.
    auto row = [](std::uint32_t vertex, const char* name, std::uint32_t wires) {
        NetListRow r;
        r.vertex = vertex;
        r.name = name;
        r.wires = wires;
        return r;
    };
    // In list order: B, a, b (vertices 2 before 9), the unnamed by falling wires, then by vertex.
    const std::vector<NetListRow> expected = {row(4, "B", 1), row(3, "a", 1), row(2, "b", 1),
                                              row(9, "b", 7), row(8, "", 5),  row(1, "", 1),
                                              row(6, "", 1),  row(0, "ab", 1)};
    std::vector<NetListRow> sorted = expected;
    // "ab" sorts right after "a": put it there, then try the rows in many arrangements.
    std::rotate(sorted.begin() + 2, sorted.end() - 1, sorted.end());
    // The vertex is part of the text because two rows are called "b". Names compare by character
    // code, which puts "B" before "a", and equal names fall back to the vertex: "b/2" with 1 wire
    // precedes "b/9" with 7. Among the unnamed, "/8" leads with 5 wires, then "/1" and "/6" tie on
    // 1 wire and go by vertex.
    std::vector<std::string> wanted;
    for (const NetListRow& r : sorted) wanted.push_back(r.name + "/" + std::to_string(r.vertex));
    std::vector<std::size_t> order(sorted.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    int arrangements = 0;
    // Eight rows have 8! = 40320 arrangements; the counter ends the loop after 2000 of them. The
    // result has to be the same each time, whatever order the rows arrive in.
    do {
        std::vector<NetListRow> rows;
        for (std::size_t i : order) rows.push_back(sorted[i]);
        std::sort(rows.begin(), rows.end(), editor::netListRowLess);
        std::vector<std::string> got;
        for (const NetListRow& r : rows) got.push_back(r.name + "/" + std::to_string(r.vertex));
        ASSERT_EQ(got, wanted);
    } while (std::next_permutation(order.begin(), order.end()) && ++arrangements < 2000);
    // std::sort requires that no element is less than itself; a comparison that answered true for
    // equal rows would make its behaviour undefined.
    EXPECT_FALSE(editor::netListRowLess(expected[0], expected[0])) << "a strict order";
}

class NetListPanelTest : public ::testing::Test {
protected:
    editor::Editor& ed() { return kit.ed(); }
    // This follows the editor's current context, so after enterGroup() it returns the entered
    // group's contents and no longer the top level.
    Context& root() { return *ed().current; }
    // Shown without the refresh toggle would make.
    void showDock() { host.showPanel(panel->dock.get(), 1); }
    // Compare the result with an earlier reading; the number by itself means nothing.
    int refreshes() const { return panel->list->listModel->nextId; } // ids grow with every refill
    std::vector<std::string> items() const {
        std::vector<std::string> out;
        for (const auto& item : panel->list->listModel->items) out.push_back(item.text);
        return out;
    }

    // Declaration order matters: the catalog must be in place before the panel looks up its first
    // texts, and the panel needs the kit and the host. Destruction runs backwards, so the panel
    // goes first.
    quorrel_test::ScopedCatalog catalog{kCatalog};
    quorrel_test::PanelKit kit;
    editor::DockHost host{kit.ui()};
    std::unique_ptr<editor::NetListPanel> panel =
        std::make_unique<editor::NetListPanel>(kit.ui(), ed(), host);
};

TEST_F(NetListPanelTest, Construction) {
    ASSERT_TRUE(panel->dock);
    EXPECT_EQ(host.findPanel("nets"), panel->dock);
    EXPECT_EQ(panel->dock->title, "panel.nets");
    // This is the text for a panel that has not been refreshed. A refresh of an empty context
    // gives "0 nets, 0 named" instead.
    EXPECT_EQ(panel->summary->text, "No nets");
    EXPECT_EQ(panel->refreshButton->text, "nets.refresh");
    EXPECT_EQ(panel->dock->minimumSize.width, 260);
    EXPECT_FALSE(host.isPanelShown(panel->dock.get()));
    EXPECT_TRUE(panel->rows.empty());
    // An invalid index matches no real context, so the first shown update is bound to see a
    // change.
    EXPECT_EQ(panel->seenContextIndex, InvalidIndex);

    // The width is scaled while the panel is constructed, 260 * 1.5 = 390, so the check needs a
    // second panel built after the scale has changed.
    kit.skin.uiScale = 1.5f;
    editor::NetListPanel scaled(kit.ui(), ed(), host);
    EXPECT_EQ(scaled.dock->minimumSize.width, 390);
}

TEST_F(NetListPanelTest, RowsAndSummary) {
    struct Case {
        const char* name;
        std::function<void(Context&)> build;
        std::vector<std::string> items;
        const char* summary;
    };
    // Only the unwired count has a singular and a plural text; the net count is put into one
    // template, hence "1 nets". The unwired and shorted parts are left out of the summary when
    // their count is zero.
    const std::vector<Case> cases = {
        {"nothing", [](Context&) {}, {}, "0 nets, 0 named"},
        {"a short and a pin without wires",
         [](Context& c) {
             // The supply pins and the middle vertex form one net with two wires and two
             // components, labelled by vertex 0, the VCC pin. The input's pin has no wire: it gets
             // no row and is counted as unwired.
             const std::uint32_t vcc = place(c, ComponentType::Vcc, {0, 0});
             const std::uint32_t gnd = place(c, ComponentType::Gnd, {100, 0});
             place(c, ComponentType::Input, {0, 100});
             const std::uint32_t mid = vertexAt(c, {50, 0});
             c.connectVertices(pinOf(c, vcc), mid);
             c.connectVertices(mid, pinOf(c, gnd));
         },
         {"net #0  -  2w 2c  -  SHORT (VCC+GND)"},
         "1 nets, 0 named, 1 unwired net, 1 shorted"},
        {"a pull makes it no short",
         [](Context& c) {
             const std::uint32_t vcc = place(c, ComponentType::Vcc, {0, 0});
             const std::uint32_t gnd = place(c, ComponentType::Gnd, {100, 0});
             // The resistor ground joins the same net as both supplies. Its pull changes the label
             // from SHORT to "VCC+GND (R)" and takes the net out of the shorted count.
             const std::uint32_t pull = place(c, ComponentType::GndR, {50, 50});
             const std::uint32_t mid = vertexAt(c, {50, 0});
             c.connectVertices(pinOf(c, vcc), mid);
             c.connectVertices(mid, pinOf(c, gnd));
             c.connectVertices(mid, pinOf(c, pull));
             // Two bare vertices and one wire, so the label has no component part. The name alone
             // lifts this row above the unnamed net, although that one has three wires.
             const std::uint32_t a = vertexAt(c, {0, 200});
             c.connectVertices(a, vertexAt(c, {10, 200}));
             c.setNetName(a, "a");
         },
         {"a  -  1w", "net #0  -  3w 3c  -  VCC+GND (R)"},
         "2 nets, 1 named"},
        {"two unwired pins",
         [](Context& c) {
             // A pin without wires yields no row, so the list stays empty while the summary still
             // reports both pins.
             place(c, ComponentType::Input, {0, 100});
             place(c, ComponentType::Output, {100, 100});
         },
         {},
         "0 nets, 0 named, 2 unwired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own editor, because expected labels such as "net #0" depend on
        // vertices being numbered from an empty context.
        quorrel_test::PanelKit own;
        editor::DockHost ownHost(own.ui());
        editor::NetListPanel p(own.ui(), own.ed(), ownHost);
        c.build(*own.ed().current);
        // The dock was not shown here: refresh() fills the list regardless of visibility, whereas
        // update() does so only for a shown panel.
        p.refresh();
        std::vector<std::string> got;
        for (const auto& item : p.list->listModel->items) got.push_back(item.text);
        EXPECT_EQ(got, c.items);
        EXPECT_EQ(p.summary->text, c.summary);
        EXPECT_EQ(p.rows.size(), c.items.size());
        EXPECT_EQ(p.seenContextIndex, own.ed().current->index);
        EXPECT_EQ(p.seenRevision, 0u) << "refresh leaves the seen revision alone";
        // The stored signature describes the rows just built, so a later update can compare the
        // context with it and skip a needless refill.
        EXPECT_EQ(p.signature, p.contextSignature());
    }
}

TEST_F(NetListPanelTest, TheSampleListsNamedNetsFirst) {
    const quorrel_test::TracedSample s = quorrel_test::makeTracedSample(ed());
    panel->refresh();
    ASSERT_EQ(panel->rows.size(), 4u);
    EXPECT_EQ(panel->rows[0].name, "a");
    EXPECT_EQ(panel->rows[1].name, "y");
    // The third component is the VccR pull-up, which is where "VCC (R)" comes from.
    EXPECT_EQ(items()[1], "y  -  3w 3c  -  VCC (R)");
    EXPECT_EQ(panel->rows[2].wires, 2u) << "the loose wire before the one-wire ground net";
    EXPECT_EQ(panel->rows[3].wires, 1u);
    EXPECT_TRUE(panel->rows[3].gnd);
    // A row stands for its net by the net's front vertex. The sample's looseWire may be a
    // different vertex of that wire, so the net is looked up first.
    EXPECT_EQ(panel->rows[2].vertex, root().net(s.looseWire, editor::NetMerge::Separate).vertices.front());
}

TEST_F(NetListPanelTest, SignatureIgnoresPositionsOnly) {
    struct Case {
        const char* name;
        // The change receives the segment between the supply pin and the named vertex, and that
        // vertex itself.
        std::function<void(Context&, std::uint32_t seg, std::uint32_t v)> change;
        bool changes;
    };
    const std::vector<Case> cases = {
        {"move a vertex",
         [](Context& c, auto, auto v) {
             // Moving also bumps the revision, so this case shows that neither the position nor
             // the revision number enters the signature.
             c.vertices[v].pos = {999, 999};
             c.bumpRevision();
         },
         false},
        {"select", [](Context& c, auto, auto v) { c.vertices[v].selected = true; }, false},
        {"rename", [](Context& c, auto, auto v) { c.setNetName(v, "other"); }, true},
        {"name an unnamed net", [](Context& c, auto, auto) { c.setNetName(3, "n"); }, true},
        {"add a vertex",
         [](Context& c, auto, auto) {
             vertexAt(c, {5, 5});
         },
         true},
        {"remove a vertex", [](Context& c, auto, auto) { c.removeVertex(4); }, true},
        {"add a segment", [](Context& c, auto, auto v) { c.connectVertices(v, 4); }, true},
        {"remove a segment", [](Context& c, auto seg, auto) { c.removeSegment(seg); }, true},
        {"add a component",
         [](Context& c, auto, auto) {
             place(c, ComponentType::Gnd, {0, 0});
         },
         true},
        {"remove a component", [](Context& c, auto, auto) { c.removeComponent(0); }, true},
        {"reconnect a segment",
         [](Context& c, auto seg, auto v) {
             // The new segment takes the old one's slot, so the segment count and index are the
             // same as before. Just its ends differ, vertices 1 and 4 in place of 0 and 1, so the
             // signature has to cover the ends as well.
             c.removeSegment(seg);
             ASSERT_EQ(c.connectVertices(v, 4), seg) << "the freed slot is reused";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quorrel_test::PanelKit own;
        editor::DockHost ownHost(own.ui());
        editor::NetListPanel p(own.ui(), own.ed(), ownHost);
        Context& ctx = *own.ed().current;
        // The changes above name component 0 and vertices 3 and 4 by number, so the order of these
        // calls is fixed: the pin is 0, the named vertex 1, the loose wire 2 and 3, the lone
        // vertex 4.
        place(ctx, ComponentType::Vcc, {0, 0}); // component 0, vertex 0
        const std::uint32_t named = vertexAt(ctx, {10, 0});
        const std::uint32_t seg = ctx.connectVertices(pinOf(ctx, 0), named);
        ctx.setNetName(named, "vdd");
        const std::uint32_t loose = vertexAt(ctx, {20, 0}); // 2
        ctx.connectVertices(loose, vertexAt(ctx, {30, 0})); // 3
        vertexAt(ctx, {40, 0});                             // 4
        ASSERT_EQ(loose, 2u);
        // No refresh is needed beforehand: contextSignature() computes from the current context,
        // not from the rows.
        const std::uint64_t before = p.contextSignature();
        c.change(ctx, seg, named);
        EXPECT_EQ(p.contextSignature() != before, c.changes);
    }
}

TEST_F(NetListPanelTest, UpdateFollowsTheContextWhileShown) {
    const quorrel_test::TracedSample s = quorrel_test::makeTracedSample(ed());
    // Two rounds, because the net is set again before the second: clearing it just once on hiding
    // would pass the first round and fail here.
    for (int frame = 0; frame < 2; ++frame) {
        ed().highlightedNet = s.netA;
        panel->update();
        EXPECT_EQ(ed().highlightedNet, InvalidIndex) << "every hidden frame";
    }
    EXPECT_TRUE(panel->rows.empty()) << "nothing is built while hidden";
    EXPECT_EQ(panel->summary->text, "No nets");

    // The dock is shown behind the panel's back, so no toggle has filled the list and the refill
    // must come from update() itself.
    showDock();
    int count = refreshes();
    panel->update();
    EXPECT_EQ(panel->rows.size(), 4u) << "the first shown frame refreshes";
    EXPECT_GT(refreshes(), count);
    ed().highlightedNet = s.netA;
    panel->update();
    EXPECT_EQ(ed().highlightedNet, s.netA) << "a shown panel leaves the pointer's net";

    // The move raises the revision, which makes update() compute the signature anew. It comes out
    // equal, so the revision is noted as seen and the list is not refilled.
    count = refreshes();
    root().vertices[s.netA].pos = {1, 1};
    root().bumpRevision();
    panel->update();
    EXPECT_EQ(panel->seenRevision, root().revision);
    EXPECT_EQ(refreshes(), count) << "a move keeps the signature";

    // A non-zero state stands for an edit in progress. The rename would alter the signature, yet
    // both updates must pass it by.
    ed().editOps.state = 1;
    root().setNetName(s.looseWire, "loose");
    panel->update();
    panel->update();
    EXPECT_EQ(refreshes(), count) << "nothing is checked during a move";
    // The seen revision stays behind during the edit. That difference keeps the check pending; had
    // it been noted already, the first update after the edit would find nothing new.
    EXPECT_NE(panel->seenRevision, root().revision);
    ed().editOps.state = 0;
    panel->update();
    EXPECT_GT(refreshes(), count) << "the check runs after the commit";
    EXPECT_EQ(panel->rows[0].name, "a");
    // With its new name the loose wire moves from the unnamed rows to its place between "a" and
    // "y".
    EXPECT_EQ(panel->rows[1].name, "loose");

    // Entering the group changes the current context, so from here on root() is the inside of buf.
    ASSERT_TRUE(ed().enterGroup(root().components.at(s.buf)));
    panel->update();
    EXPECT_EQ(panel->seenContextIndex, s.bufContext) << "a new context refreshes at once";
    EXPECT_TRUE(panel->rows.empty()) << "buf holds only two pins";
    EXPECT_EQ(panel->summary->text, "0 nets, 0 named, 2 unwired");
}

TEST_F(NetListPanelTest, ANewDocumentRefreshesAlthoughItsRootHasTheSameIndexAndRevision) {
    quorrel_test::makeTracedSample(ed());
    showDock();
    panel->update();
    // The second update lets the seen revision catch up, since refresh() itself does not record
    // it; the assertions below depend on that.
    panel->update();
    ASSERT_EQ(panel->rows.size(), 4u);
    const std::uint64_t seen = panel->seenRevision;
    ASSERT_EQ(seen, root().revision);
    ed().clear();
    ASSERT_EQ(root().index, 0u);
    // Index and revision now both equal what the panel last saw, so that pair cannot tell the two
    // documents apart. The rows can only disappear if the panel notices the new document in some
    // other way.
    root().revision = seen;
    panel->update();
    EXPECT_TRUE(panel->rows.empty());
}

TEST_F(NetListPanelTest, ToggleHideAndRetranslate) {
    quorrel_test::makeTracedSample(ed());
    panel->toggle();
    EXPECT_TRUE(host.isPanelShown(panel->dock.get()));
    EXPECT_EQ(panel->rows.size(), 4u) << "showing refreshes";
    // The list gets the focus so that hiding has something to release; otherwise keys would still
    // go to a widget that is no longer shown.
    kit.ui().uiRoot().focus = panel->list;
    ASSERT_EQ(kit.ui().uiRoot().focusWidget(), panel->list);
    panel->toggle();
    EXPECT_FALSE(host.isPanelShown(panel->dock.get()));
    EXPECT_EQ(kit.ui().uiRoot().focusWidget(), nullptr);

    // The second catalog takes over from the fixture's for the rest of the test.
    quorrel_test::ScopedCatalog german("panel.nets,Netze\nnets.refresh,Neu\nnets.summary,%1/%2\n"
                                       "nets.unwired_many,%1 ohne\n");
    panel->retranslate();
    EXPECT_EQ(panel->dock->title, "Netze");
    EXPECT_EQ(panel->refreshButton->text, "Neu");
    // The panel is hidden at this point, so retranslate() has to rebuild the summary itself. The
    // counts are 4 nets, 2 named and 4 unwired pins; the comma between the parts does not come
    // from the catalog.
    EXPECT_EQ(panel->summary->text, "4/2, 4 ohne");
}

TEST_F(NetListPanelTest, SelectingARowIsOneStep) {
    const quorrel_test::TracedSample s = quorrel_test::makeTracedSample(ed());
    panel->refresh();
    editor::History& history = ed().history;
    const std::size_t entries = history.entries.size();

    // Making a row current goes through the list's signal to the panel, the same way as a click;
    // the calls below use selectNet() directly.
    panel->list->setCurrentRow(0, true); // the net "a"
    ASSERT_EQ(history.entries.size(), entries + 1);
    // The old entry count is the index of the entry just added.
    EXPECT_EQ(history.entryName(static_cast<std::uint32_t>(entries)), "select net");
    EXPECT_FALSE(history.open);
    EXPECT_TRUE(root().vertices[s.netA].selected);
    // The sample ends with the output selected, so this shows that the earlier selection was
    // replaced, not extended.
    EXPECT_FALSE(root().components[s.output].selected) << "everything else is deselected";

    // The net is already the whole selection, so there is nothing to change and no empty step may
    // appear in the history.
    panel->selectNet(0);
    EXPECT_EQ(history.entries.size(), entries + 1) << "already exactly selected";
    // There are four rows, so -1 stands for no row and 4 is the first index past the end; both are
    // ignored.
    for (int row : {-1, 4}) panel->selectNet(row);
    EXPECT_EQ(history.entries.size(), entries + 1);

    {
        // While an outer record is open, selecting must write into it and not open its own. The
        // count therefore rises by one for "outer" and no second "select net" follows.
        editor::HistoryScope outer(history, std::make_unique<editor::RecordDelta>("outer", 0));
        panel->selectNet(2);
        EXPECT_EQ(history.entries.size(), entries + 2) << "only the outer record";
    }
    EXPECT_EQ(history.entryName(static_cast<std::uint32_t>(entries + 1)), "outer");
    EXPECT_TRUE(root().vertices[s.looseWire].selected);

    // Switching the recording off must not switch off the edit: the selection moves from the loose
    // wire to net "a" while the entry count stays put.
    history.disabled = true;
    panel->selectNet(0);
    EXPECT_TRUE(root().vertices[s.netA].selected) << "recording off, the selection still changes";
    EXPECT_FALSE(root().vertices[s.looseWire].selected);
    EXPECT_EQ(history.entries.size(), entries + 2);
}

TEST_F(NetListPanelTest, TheMergedGroundRowSelectsTheWiresOfItsFirstVertexOnly) {
    Context& c = root();
    // Two ground symbols with no wire between them. The list merges them into one net: one wire at
    // the first and two at the second make the 3 wires of the row.
    const std::uint32_t g1 = place(c, ComponentType::Gnd, {0, 0});
    const std::uint32_t g2 = place(c, ComponentType::Gnd, {100, 0});
    const std::uint32_t near = vertexAt(c, {0, 50});
    c.connectVertices(pinOf(c, g1), near);
    const std::uint32_t far1 = vertexAt(c, {100, 50});
    const std::uint32_t far2 = vertexAt(c, {100, 100});
    c.connectVertices(pinOf(c, g2), far1);
    c.connectVertices(far1, far2);
    panel->refresh();
    ASSERT_EQ(panel->rows.size(), 1u);
    EXPECT_EQ(panel->rows[0].wires, 3u) << "listed merged";
    EXPECT_EQ(panel->rows[0].vertex, pinOf(c, g1));

    // Selecting starts at the row's vertex, the pin of the first ground, and follows actual wires.
    // The second ground's vertices count towards the row but are not reached from there.
    panel->selectNet(0);
    EXPECT_TRUE(c.vertices[near].selected);
    EXPECT_FALSE(c.vertices[far1].selected);
    EXPECT_FALSE(c.vertices[far2].selected);
}

TEST_F(NetListPanelTest, ActivatingARowCentresThenSelects) {
    const quorrel_test::TracedSample s = quorrel_test::makeTracedSample(ed());
    panel->refresh();
    // Zoom, position and canvas get values of their own, so that a camera that was reset or left
    // alone would not match the expected one by accident.
    ed().zoom = 2.5f;
    ed().pos = {7, 7};
    ed().canvasRect = {100, 50, 400, 300};
    const std::size_t entries = ed().history.entries.size();
    // Row 2: the loose wire, three vertices at x 64, 128, 192 and y 224.
    const editor::Camera expected = ed().centeredOn({128, 224}, ed().viewportRect());

    // The target is the middle of the wire's extent: (64 + 192) / 2 = 128 across and 224 down.
    // Activation moves the camera and selects, but adds one history entry, since the camera move
    // is not recorded.
    panel->list->activateRow(2);
    EXPECT_EQ(ed().pos, expected.pos);
    EXPECT_EQ(ed().zoom, 2.5f);
    EXPECT_TRUE(root().vertices[s.looseWire].selected);
    ASSERT_EQ(ed().history.entries.size(), entries + 1);
    EXPECT_EQ(ed().history.entryName(static_cast<std::uint32_t>(entries)), "select net");

    ed().pos = {7, 7};
    // Rows 4 and -1 lie outside the four rows, so the camera must stay where it was just put.
    panel->centreOnNet(4);
    panel->centreOnNet(-1);
    EXPECT_EQ(ed().pos, core::Vec2(7, 7));
}

TEST_F(NetListPanelTest, ANetWithoutLiveVerticesIsNotCentred) {
    quorrel_test::makeTracedSample(ed());
    panel->refresh();
    // Stands in for a row whose net has disappeared since the last refresh. centreOnNet() has to
    // find this out before it moves the camera or selects.
    panel->rows[0].vertex = InvalidIndex;
    const std::size_t entries = ed().history.entries.size();
    ed().pos = {7, 7};
    panel->centreOnNet(0);
    EXPECT_EQ(ed().pos, core::Vec2(7, 7));
    EXPECT_EQ(ed().history.entries.size(), entries) << "nothing is selected either";
}

TEST_F(NetListPanelTest, TheHoveredRowPinsItsNet) {
    quorrel_test::makeTracedSample(ed());
    panel->refresh();
    // Emitting the signal directly tests the panel's reaction without any layout or pointer
    // position.
    panel->list->hovered.emit(1);
    EXPECT_EQ(ed().highlightedNet, panel->rows[1].vertex);
    panel->refresh();
    EXPECT_EQ(ed().highlightedNet, panel->rows[1].vertex) << "a refresh keeps it";
    // -1 is what the list reports when the pointer is over no row; 4 and 100 are past the end. The
    // highlight is set to vertex 0 each time, so that clearing it is visible.
    for (int row : {-1, 4, 100}) {
        ed().highlightedNet = 0;
        panel->list->hovered.emit(row);
        EXPECT_EQ(ed().highlightedNet, InvalidIndex) << row;
    }
    panel->list->hovered.emit(0);
    ASSERT_NE(ed().highlightedNet, InvalidIndex);
    // This copy keeps the list alive after the panel is gone, which is what allows the emits below
    // to check that the panel's connections went with it.
    const std::shared_ptr<editor::HoverList> list = panel->list;
    panel.reset();
    EXPECT_EQ(ed().highlightedNet, InvalidIndex) << "the destructor clears it";
    list->hovered.emit(0); // the list outlives the panel in the dock: nothing may reach it
    list->currentRowChanged.emit(0);
    EXPECT_EQ(ed().highlightedNet, InvalidIndex);
}

TEST_F(NetListPanelTest, TheRefreshButtonRefreshes) {
    quorrel_test::makeTracedSample(ed());
    // The click refreshes even though the panel was never shown in this test.
    panel->refreshButton->clicked.emit();
    EXPECT_EQ(panel->rows.size(), 4u);
}

// ---- HoverList -------------------------------------------------------------------------------------

class HoverListTest : public ::testing::Test {
protected:
    // Ten rows, the viewport's top at y 10.
    void build(float scale, std::vector<bool> enabled = std::vector<bool>(10, true)) {
        // The skin comes first because the row height follows from its scale: 24 pixels at 1, 36
        // at 1.5.
        kit.skin.uiScale = scale;
        list->setSkin(&kit.skin);
        std::vector<wy::ui::ListModel::Item> items(enabled.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].text = "row " + std::to_string(i);
            items[i].enabled = enabled[i];
        }
        list->listModel->setItems(std::move(items));
        list->resize({300, 600});
        // Shifting by the difference puts the viewport's top at exactly 10, whatever margin the
        // list keeps around it, so tests can write pointer heights as plain numbers.
        list->moveBy({0, 10 - list->viewportRect().y});
        ASSERT_EQ(list->viewportRect().y, 10);
        // Ten rows need 240 pixels, or 360 at scale 1.5, and fit into the height of 600. Without
        // scrolling, a row follows from the pointer height alone.
        ASSERT_FALSE(list->vScrollVisible);
        // Connected last, so that whatever the setup above may emit is not recorded.
        list->hovered.connect([this](int row) { emitted.push_back(row); });
    }
    void moveTo(int y) {
        wy::ui::MouseEvent event;
        event.pos = {list->viewportRect().x + 5, y};
        list->mouseMove(event);
    }

    quorrel_test::PanelKit kit;
    std::shared_ptr<editor::HoverList> list = std::make_shared<editor::HoverList>();
    std::vector<int> emitted;
};

TEST_F(HoverListTest, RowsUnderThePointer) {
    build(1.0f);
    // This is 250, the first height below the last row: 249 still gives (249 - 10) / 24 = 9, while
    // 250 gives 10, which is no row.
    const int bottom = 10 + 10 * 24;
    // A row is reported when it changes, not on each move: 10 and 33 are both row 0 and emit once,
    // 34 starts row 1. Height 9 lies above the viewport, where (9 - 10) / 24 would be cut to 0 in
    // integer arithmetic, so it must be ruled out before dividing.
    const struct {
        int y;
        std::vector<int> emitted; // all so far
        int hover;
    } steps[] = {
        {10, {0}, 0},
        {33, {0}, 0},
        {34, {0, 1}, 1},
        {40, {0, 1}, 1},
        {bottom - 1, {0, 1, 9}, 9},
        {bottom, {0, 1, 9, -1}, -1},
        {bottom + 50, {0, 1, 9, -1}, -1},
        {9, {0, 1, 9, -1}, -1},
        {11, {0, 1, 9, -1, 0}, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.y);
        moveTo(step.y);
        EXPECT_EQ(emitted, step.emitted);
        EXPECT_EQ(list->hoverRow, step.hover);
    }
    wy::ui::MouseEvent left;
    // Height 20 belongs to row 0, so the horizontal position alone must turn this into "no row".
    left.pos = {list->viewportRect().x - 1, 20};
    list->mouseMove(left);
    EXPECT_EQ(emitted.back(), -1) << "left of the viewport";
    moveTo(20);
    // The first call reports -1 for the row left by the move before it; the second finds no row
    // and stays silent.
    list->leave({});
    list->leave({});
    EXPECT_EQ(emitted, (std::vector<int>{0, 1, 9, -1, 0, -1, 0, -1})) << "leaving emits once";
    EXPECT_EQ(list->hoverRow, -1);
}

TEST_F(HoverListTest, ADisabledRowIsReportedButNotHighlighted) {
    build(1.0f, {true, false, true});
    // Height 39 gives (39 - 10) / 24 = 1, the disabled row. Listeners of the signal still learn of
    // it, but the list does not mark it as hovered.
    moveTo(10 + 24 + 5);
    EXPECT_EQ(emitted, std::vector<int>{1});
    EXPECT_EQ(list->hoverRow, -1);
    moveTo(10 + 48 + 5);
    EXPECT_EQ(list->hoverRow, 2);
}

TEST_F(HoverListTest, RowsScaleWithTheSkin) {
    build(1.5f);
    // At scale 1.5 a row is 24 * 1.5 = 36 pixels high, so an offset of 35 is the last pixel of row
    // 0 and 36 the first of row 1.
    moveTo(10 + 35);
    moveTo(10 + 36);
    EXPECT_EQ(emitted, (std::vector<int>{0, 1}));
}

TEST_F(HoverListTest, NewItemsAreCountedBeforeThePointerIsPlaced) {
    build(1.0f);
    // The list shrinks from ten rows to two with no layout in between, so a row count remembered
    // from before would be out of date.
    list->listModel->setItems(std::vector<wy::ui::ListModel::Item>(2));
    // An offset of 120 points at row 5, which no longer exists. The pointer was over no row
    // before, so this is no change and nothing is emitted.
    moveTo(10 + 24 * 5);
    EXPECT_TRUE(emitted.empty()) << "row 5 is gone: nothing new to report";
    moveTo(10 + 24 + 1);
    EXPECT_EQ(emitted, std::vector<int>{1});
}

TEST_F(HoverListTest, AScrolledListCountsTheOffset) {
    build(1.0f);
    list->listModel->setItems(std::vector<wy::ui::ListModel::Item>(100));
    list->resize({300, 240});
    // Two rows of 24 pixels are scrolled out at the top, so the viewport's first pixel belongs to
    // row 48 / 24 = 2. The hundred rows are far taller than the 240 pixels, so such an offset can
    // really occur.
    list->scrollY = 48;
    moveTo(list->viewportRect().y);
    EXPECT_EQ(emitted, std::vector<int>{2});
}

} // namespace
