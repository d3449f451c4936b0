/*
 * Checks how box layouts measure, place, draw and hit-test their children, and how children
 * outlive box, form and grid layouts. Probe widgets with preset size answers stand in for real
 * children and write the calls they get to a shared log. A typical test builds a row or column,
 * calls resize once, then compares the logged offers with the resulting sizes and positions. An
 * offer and a final size are separate things here, since a probe may settle on a size other than
 * the one it was offered. Skin, renderer and repaint sink are recording fakes, so drawing and
 * update requests can be checked without a window.
 */
#include "wyui/box_layout.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/form_layout.h"
#include "wyui/grid_layout.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"

namespace wy::ui {
namespace {

using test::FakeSkin;
using test::ProbeLog;
using test::ProbeWidget;
using test::RecordingRenderer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct ProbeSpec {
    const char* name;
    Size pref;
    Size minHint; // the minimumSizeHint answer
    SizePolicy horizontal = SizePolicy::Preferred;
    int stretch = 0;
    SizePolicy vertical = SizePolicy::Preferred;
};

// Probes made with the same log write to one list, which lets a test check the order of calls
// across siblings.
std::shared_ptr<ProbeWidget> makeProbe(const ProbeSpec& spec, const std::shared_ptr<ProbeLog>& log) {
    auto p = std::make_shared<ProbeWidget>(spec.name, log);
    p->preferredSize = spec.pref;
    p->minimumHint = spec.minHint;
    p->horizontalPolicy = spec.horizontal;
    p->verticalPolicy = spec.vertical;
    p->stretch = spec.stretch;
    return p;
}

// A row without margins or spacing.
std::shared_ptr<HBoxLayout> bareRow() {
    auto row = std::make_shared<HBoxLayout>();
    // With the default margins and spacing of 4, a row 300 wide with two children would have only
    // 288 to share; zeroes let the expected numbers add up to the width.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

// Other tests lean on these defaults: an empty row measures 8 by 8 from its margins alone, and a
// child is centred across because alignment starts at 1.
TEST(BoxLayout, StartsWithTheDocumentedValues) {
    auto row = std::make_shared<HBoxLayout>();
    auto column = std::make_shared<VBoxLayout>();
    EXPECT_EQ(row->orientation, 0);
    EXPECT_EQ(column->orientation, 1);
    EXPECT_EQ(row->margins, (Margins{4, 4, 4, 4}));
    EXPECT_EQ(row->spacing, 4);
    EXPECT_EQ(row->alignment, 1);
    EXPECT_TRUE(row->panel);
    EXPECT_TRUE(row->isPanel());
    EXPECT_EQ(row->horizontalPolicy, SizePolicy::Expanding);
    EXPECT_EQ(column->verticalPolicy, SizePolicy::Expanding);
}

// The lengths come about in stages: minimums first, then growth towards the preferred lengths,
// then the rest by stretch. In the second case both children grow from 50 to 100, and the 100 left
// over goes to the expanding one, which ends at 200.
TEST(BoxLayout, SharesTheMainLengthByPreferredSizePolicyAndStretch) {
    const Size p100{100, 20}, m50{50, 20}, zero{0, 20};
    struct Case {
        const char* name;
        int width;
        std::vector<ProbeSpec> children;
        // The main length each child must be offered, in child order. For the widths 51 and 52
        // sharing 102, proportional growth rounds down to 50 and 51, and the spare pixel brings
        // the last child to its preferred 52.
        std::vector<int> offered;
    };
    const Case cases[] = {
        {"grow to preferred, then share by stretch",
         300,
         {{"a", p100, m50, SizePolicy::Preferred, 1}, {"b", p100, m50, SizePolicy::Preferred, 1}},
         {150, 150}},
        {"an expanding sibling takes all of the stretch",
         300,
         {{"a", p100, m50, SizePolicy::Preferred, 1}, {"b", p100, m50, SizePolicy::Expanding, 1}},
         {100, 200}},
        {"too little to reach preferred: shared in proportion",
         150,
         {{"a", p100, m50, SizePolicy::Preferred, 1}, {"b", p100, m50, SizePolicy::Preferred, 1}},
         {75, 75}},
        {"the last child takes the rounding rest",
         100,
         {{"a", zero, zero, SizePolicy::Preferred, 1},
          {"b", zero, zero, SizePolicy::Preferred, 1},
          {"c", zero, zero, SizePolicy::Preferred, 1}},
         {33, 33, 34}},
        {"a stretch below 1 counts as 1",
         100,
         {{"a", zero, zero, SizePolicy::Preferred, 0}, {"b", zero, zero, SizePolicy::Preferred, -5}},
         {50, 50}},
        {"stretch 1 and 3",
         100,
         {{"a", zero, zero, SizePolicy::Expanding, 1}, {"b", zero, zero, SizePolicy::Expanding, 3}},
         {25, 75}},
        {"fixed children grow to preferred but take no stretch",
         300,
         {{"a", p100, m50, SizePolicy::Fixed, 1}, {"b", p100, m50, SizePolicy::Maximum, 1}},
         {100, 100}},
        {"the growth rest goes to the last growing child, capped at its preferred",
         102,
         {{"a", {51, 20}, zero, SizePolicy::Fixed}, {"b", {52, 20}, zero, SizePolicy::Fixed}},
         {50, 52}},
        {"not enough for the minimums: each keeps its minimum",
         60,
         {{"a", p100, m50, SizePolicy::Preferred, 1}, {"b", p100, m50, SizePolicy::Preferred, 1}},
         {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<ProbeLog>();
        auto row = bareRow();
        for (const ProbeSpec& spec : c.children) row->addWidget(makeProbe(spec, log));
        row->resize({c.width, 20});
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < c.children.size(); ++i)
            expected.push_back(std::string(c.children[i].name) + ".resize(" + std::to_string(c.offered[i]) +
                               ",20)");
        // Comparing the whole filtered list also proves that each child is resized exactly once,
        // and in order.
        EXPECT_EQ(log->lines({"resize"}), expected);
        EXPECT_FALSE(row->layoutDirty);
    }
}

// The two minimums use 100 of the 150, and the other 50 is split evenly, so each child is allotted
// 75. The probe still takes its preferred 100, so it overlaps its neighbour by 25: positions
// follow the allotted lengths, not the final sizes.
TEST(BoxLayout, AChildAllottedLessThanItPrefersKeepsItsSizeAndTheNextStartsAtTheAllottedLength) {
    auto log = std::make_shared<ProbeLog>();
    auto row = bareRow();
    auto a = makeProbe({"a", {100, 20}, {50, 20}, SizePolicy::Preferred, 1}, log);
    auto b = makeProbe({"b", {100, 20}, {50, 20}, SizePolicy::Preferred, 1}, log);
    row->addWidget(a);
    row->addWidget(b);
    row->resize({150, 20});
    EXPECT_EQ(a->size.width, 100);
    EXPECT_EQ(a->pos.x, 0);
    EXPECT_EQ(b->pos.x, 75);
}

TEST(BoxLayout, NarrowerThanTheMinimumsKeepsTheMinimumsAndRunsPastTheOffer) {
    auto log = std::make_shared<ProbeLog>();
    auto row = bareRow();
    auto a = makeProbe({"a", {100, 20}, {50, 20}}, log);
    auto b = makeProbe({"b", {100, 20}, {50, 20}}, log);
    row->addWidget(a);
    row->addWidget(b);
    // The minimums need 50 + 50 = 100, so an offer of 60 can be met neither by the row nor by its
    // children.
    row->resize({60, 20});
    EXPECT_EQ(row->size.width, 100); // not below its minimum
    EXPECT_THAT(log->lines({"resize"}), ElementsAre("a.resize(50,20)", "b.resize(50,20)"));
    EXPECT_EQ(b->pos.x, 50);
    // The child keeps its own preferred width and runs past the layout's edge.
    EXPECT_EQ(b->pos.x + b->size.width, 150);
}

// The offer counts only when it is positive, and the result is held at the children's minimum: 60
// becomes 100, while 0 and -10 both fall back to the hint of 200.
TEST(BoxLayout, OwnSizeFollowsPolicyOfferAndMinimum) {
    struct Case {
        const char* name;
        SizePolicy policy;
        int offered;
        int width;
    };
    // Children: hint 200 wide, minimum 100.
    const Case cases[] = {
        {"expanding grows to the offer", SizePolicy::Expanding, 500, 500},
        {"fixed keeps its hint", SizePolicy::Fixed, 500, 200},
        {"shrinks to the offer", SizePolicy::Expanding, 150, 150},
        {"not below the minimum", SizePolicy::Expanding, 60, 100},
        {"an offer of 0 keeps the hint", SizePolicy::Expanding, 0, 200},
        {"a negative offer keeps the hint", SizePolicy::Fixed, -10, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<ProbeLog>();
        auto row = bareRow();
        row->horizontalPolicy = c.policy;
        row->maximumSize = {10, 10}; // never read by a box
        row->addWidget(makeProbe({"a", {100, 20}, {50, 20}}, log));
        row->addWidget(makeProbe({"b", {100, 20}, {50, 20}}, log));
        row->resize({c.offered, 20});
        EXPECT_EQ(row->size.width, c.width);
    }
}

TEST(BoxLayout, HintsAddChildrenSpacingAndMargins) {
    auto log = std::make_shared<ProbeLog>();
    auto column = std::make_shared<VBoxLayout>();
    column->setContentsMargins(1, 2, 3, 4);
    column->setSpacing(5);
    column->addWidget(makeProbe({"a", {30, 10}, {20, 6}}, log));
    auto b = makeProbe({"b", {40, 12}, {10, 8}}, log);
    // The explicit minimum lifts the probe's hinted width from 10 to 25, which makes it the widest
    // minimum in the column, ahead of 20. The 0 leaves the hinted height of 8 as it is.
    b->minimumSize = {25, 0};
    column->addWidget(b);
    // Across the column the widest child counts, along it the children add up with one spacing
    // between them: 40 + 4 = 44 wide and 10 + 5 + 12 + 6 = 33 high.
    EXPECT_EQ(column->sizeHint(), (Size{40 + 1 + 3, 10 + 5 + 12 + 2 + 4}));
    EXPECT_EQ(column->minimumSizeHint(), (Size{25 + 1 + 3, 6 + 5 + 8 + 2 + 4}));
    auto empty = std::make_shared<HBoxLayout>();
    EXPECT_EQ(empty->sizeHint(), (Size{8, 8}));
}

TEST(BoxLayout, StretchesPushChildrenApartOrCentreThem) {
    auto log = std::make_shared<ProbeLog>();
    auto row = bareRow();
    auto a = makeProbe({"a", {50, 20}, {50, 20}, SizePolicy::Fixed}, log);
    auto b = makeProbe({"b", {50, 20}, {50, 20}, SizePolicy::Fixed}, log);
    row->addWidget(a);
    // The fixed children take 100 of the 300 and accept no stretch, so the gap gets the other 200
    // and the second child starts at 50 + 200 = 250.
    row->addStretch();
    row->addWidget(b);
    row->resize({300, 20});
    EXPECT_EQ(a->pos.x, 0);
    EXPECT_EQ(b->pos.x, 250);

    auto centred = bareRow();
    auto c = makeProbe({"c", {50, 20}, {50, 20}, SizePolicy::Fixed}, log);
    // Two equal stretches split the spare 250, which leaves 125 on either side of the child.
    centred->addStretch(1);
    centred->addWidget(c);
    centred->addStretch(1);
    centred->resize({300, 20});
    EXPECT_EQ(c->pos.x, 125);
}

TEST(BoxLayout, AddSpacingIsAFixedUnscaledGap) {
    FakeSkin skin;
    skin.uiScale = 2.0f;
    auto log = std::make_shared<ProbeLog>();
    auto row = bareRow();
    row->setSkin(&skin);
    auto a = makeProbe({"a", {10, 20}, {10, 20}, SizePolicy::Fixed}, log);
    auto b = makeProbe({"b", {10, 20}, {10, 20}, SizePolicy::Fixed}, log);
    row->addWidget(a);
    // The gap stays 7 although the skin's scale is 2: 10 + 7 + 10 = 27, where a scaled gap would
    // give 34. The row's own spacing is 0 and adds nothing.
    row->addSpacing(7);
    row->addWidget(b);
    EXPECT_EQ(row->sizeHint().width, 27);
    row->resize({27, 20});
    EXPECT_EQ(b->pos.x, 17);
}

TEST(BoxLayout, AlignsAChildAcross) {
    struct Case {
        int alignment;
        int x;
    };
    // The inner width is 208 less two margins of 4, so 200. A child of 80 leaves 120 free, and the
    // alignments place 0, 60 or 120 of that before it.
    const Case cases[] = {{0, 0}, {1, 60}, {2, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        auto log = std::make_shared<ProbeLog>();
        auto column = std::make_shared<VBoxLayout>();
        // Set before resize, since the children are placed relative to the position the layout has
        // at that moment.
        column->pos = {100, 50};
        column->alignment = c.alignment;
        auto child = makeProbe({"c", {80, 20}, {80, 20}, SizePolicy::Fixed}, log);
        column->addWidget(child);
        column->resize({208, 100});
        EXPECT_EQ(child->pos.x, 100 + 4 + c.x);
        EXPECT_EQ(child->pos.y, 50 + 4);
    }
}

TEST(BoxLayout, CrossOfferIsTheWholeExtentOnlyForExpanding) {
    auto log = std::make_shared<ProbeLog>();
    auto row = bareRow();
    row->addWidget(makeProbe({"fixed", {10, 20}, {10, 20}, SizePolicy::Fixed, 0, SizePolicy::Fixed}, log));
    row->addWidget(makeProbe({"pref", {10, 20}, {10, 20}, SizePolicy::Fixed, 0, SizePolicy::Preferred}, log));
    // Prefers 90 in a row 60 high, so its offer is cut to 60, while the two smaller children that
    // do not expand are offered just their preferred 20.
    row->addWidget(makeProbe({"big", {10, 90}, {10, 20}, SizePolicy::Fixed, 0, SizePolicy::Preferred}, log));
    row->addWidget(makeProbe({"exp", {10, 20}, {10, 20}, SizePolicy::Fixed, 0, SizePolicy::Expanding}, log));
    // The width equals the four children's 10 each, which leaves nothing to share along the row
    // and keeps the test to the cross direction.
    row->resize({40, 60});
    EXPECT_THAT(log->lines({"resize"}), ElementsAre("fixed.resize(10,20)", "pref.resize(10,20)",
                                                    "big.resize(10,60)", "exp.resize(10,60)"));
}

TEST(BoxLayout, CentresAChildSmallerThanItsAllottedLength) {
    auto log = std::make_shared<ProbeLog>();
    auto row = bareRow();
    auto child = makeProbe({"c", {0, 20}, {0, 20}}, log);
    // The row offers the full 150 regardless of this limit. The probe caps itself at 60, and the
    // row then centres it in its allotted length: (150 - 60) / 2 = 45.
    child->maximumSize = {60, 20};
    row->addWidget(child);
    row->resize({150, 20});
    EXPECT_THAT(log->lines({"resize"}), ElementsAre("c.resize(150,20)"));
    EXPECT_EQ(child->size.width, 60);
    EXPECT_EQ(child->pos.x, 45);
}

TEST(BoxLayout, ScalesMarginsAndSpacingEachOnItsOwn) {
    struct Case {
        float scale;
        int margin;
        int gap;
    };
    // Margins and spacing start at 4 and each is turned into whole pixels separately. At 1.1 each
    // 4.4 becomes 4, so two margins and a gap take 12, where converting their sum of 13.2 would
    // give 13.
    const Case cases[] = {{1.5f, 6, 6}, {1.25f, 5, 5}, {1.1f, 4, 4}, {1.75f, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        FakeSkin skin;
        skin.uiScale = c.scale;
        auto log = std::make_shared<ProbeLog>();
        auto row = std::make_shared<HBoxLayout>();
        row->setSkin(&skin);
        auto a = makeProbe({"a", {10, 10}, {10, 10}, SizePolicy::Fixed}, log);
        auto b = makeProbe({"b", {10, 10}, {10, 10}, SizePolicy::Fixed}, log);
        row->addWidget(a);
        row->addWidget(b);
        // An offer of 0 makes the row keep its hint, so the final size shows the scaled margins
        // and gap with no spare room mixed in.
        row->resize({0, 0});
        EXPECT_EQ(a->pos, (Pos{c.margin, c.margin}));
        EXPECT_EQ(b->pos.x, c.margin + 10 + c.gap);
        EXPECT_EQ(row->size, (Size{2 * c.margin + 20 + c.gap, 2 * c.margin + 10}));
    }
}

TEST(BoxLayout, ANestedLayoutIsLaidOutOncePerPassAndMovedByAlignment) {
    auto log = std::make_shared<ProbeLog>();
    auto outer = std::make_shared<VBoxLayout>();
    outer->setContentsMargins(0, 0, 0, 0);
    auto inner = bareRow();
    // Keeps the nested row at its hinted width of 40 instead of filling the 140, so there is room
    // left for the outer column to centre it.
    inner->horizontalPolicy = SizePolicy::Fixed;
    auto leaf = makeProbe({"leaf", {40, 20}, {40, 20}, SizePolicy::Fixed}, log);
    inner->addWidget(leaf);
    outer->addWidget(inner);
    outer->pos = {10, 10};
    outer->resize({140, 20});
    // The leaf is laid out once at the provisional position and then shifted by (140 - 40) / 2 =
    // 50. A second resize in this list would mean that alignment triggers another layout pass.
    EXPECT_THAT(log->lines({"resize", "moveBy"}), ElementsAre("leaf.resize(40,20)", "leaf.moveBy(50,0)"));
    EXPECT_EQ(leaf->pos, (Pos{60, 10}));
    EXPECT_EQ(inner->pos, (Pos{60, 10}));
}

TEST(BoxLayout, AddWidgetAdoptsSkinsAndTakesAPositiveStretch) {
    FakeSkin skin;
    auto log = std::make_shared<ProbeLog>();
    auto row = std::make_shared<HBoxLayout>();
    row->setSkin(&skin);
    auto a = makeProbe({"a", {}, {}}, log);
    a->stretch = 3;
    auto b = makeProbe({"b", {}, {}}, log);
    b->stretch = 3;
    // Cleared by hand so that the flag found set at the end must come from addWidget.
    row->layoutDirty = false;
    // A stretch of 0 leaves the child's own value of 3 in place, while the 2 passed for the next
    // child replaces it. A null child is ignored and does not add an entry.
    row->addWidget(a, 0);
    row->addWidget(b, 2);
    row->addWidget(nullptr);
    EXPECT_EQ(row->children.size(), 2u);
    EXPECT_EQ(a->parent, row.get());
    EXPECT_EQ(a->skin, &skin);
    EXPECT_EQ(a->stretch, 3);
    EXPECT_EQ(b->stretch, 2);
    EXPECT_TRUE(row->layoutDirty);
    FakeSkin other;
    // A skin set later must reach children that are already in the row, not just those added
    // afterwards.
    row->setSkin(&other);
    EXPECT_EQ(b->skin, &other);
}

TEST(BoxLayout, ChildAtPrefersTheLaterOfOverlappingChildren) {
    auto log = std::make_shared<ProbeLog>();
    auto row = bareRow();
    auto a = makeProbe({"a", {}, {}}, log);
    auto b = makeProbe({"b", {}, {}}, log);
    row->addWidget(a);
    row->addWidget(b);
    // Geometry is assigned directly, without resize, because a normal layout pass would not give
    // this overlap. Both children cover (30, 30), where the later one wins; (90, 90) lies in
    // neither and goes to the row.
    row->size = {100, 100};
    a->size = b->size = {50, 50};
    b->pos = {25, 25};
    EXPECT_EQ(row->childAt({30, 30}), b);
    EXPECT_EQ(row->childAt({10, 10}), a);
    EXPECT_EQ(row->childAt({90, 90}), row);
    EXPECT_EQ(row->childAt({101, 50}), nullptr);
}

TEST(BoxLayout, MovesAndCollectsThroughItsChildren) {
    auto log = std::make_shared<ProbeLog>();
    auto row = bareRow();
    auto a = makeProbe({"a", {}, {}}, log);
    auto b = makeProbe({"b", {}, {}}, log);
    auto c = makeProbe({"c", {}, {}}, log);
    // The middle child does not accept focus, so it must be missing from the chain while the other
    // two keep their order.
    a->acceptsFocusAnswer = c->acceptsFocusAnswer = true;
    row->addWidget(a);
    row->addWidget(b);
    row->addWidget(c);
    // No layout has run, so the row and its children all start at the origin and must end at the
    // same offset.
    row->moveBy({3, 4});
    EXPECT_EQ(row->pos, (Pos{3, 4}));
    EXPECT_EQ(c->pos, (Pos{3, 4}));
    std::vector<Widget*> chain;
    row->collectFocusChain(chain);
    EXPECT_THAT(chain, ElementsAre(a.get(), c.get()));
}

TEST(BoxLayout, RendersThePanelThenChildrenWithTheIncomingClip) {
    FakeSkin skin;
    RecordingRenderer renderer;
    auto log = std::make_shared<ProbeLog>();
    auto row = bareRow();
    row->setSkin(&skin);
    auto child = makeProbe({"child", {}, {}}, log);
    row->addWidget(child);
    row->size = {50, 50};
    // The child spans 45 to 65 and so sticks out of the row, which ends at 50. It must still
    // receive the caller's clip and not one narrowed to the row.
    child->pos = {45, 0};
    child->size = {20, 10};
    row->render(renderer, {0, 0, 200, 200});
    EXPECT_THAT(skin.drawOps(), ElementsAre("drawPanel"));
    EXPECT_EQ(skin.draws[0].rect, (Rect{0, 0, 50, 50}));
    EXPECT_THAT(log->lines({"render", "draw"}),
                ElementsAre("child.render(0,0,200,200)", "child.draw(45,0,20,10)"));

    // No panel: nothing drawn by the layout itself, children still rendered.
    row->panel = false;
    skin.draws.clear();
    log->clear();
    row->render(renderer, {0, 0, 200, 200});
    EXPECT_THAT(skin.draws, IsEmpty());
    EXPECT_THAT(log->lines({"render"}), ElementsAre("child.render(0,0,200,200)"));

    // Outside the clip: nothing at all, though the child lies inside it.
    log->clear();
    renderer.calls.clear();
    // This clip starts at 55, which touches the child but misses the row, so the row's own bounds
    // decide whether its children are rendered.
    row->render(renderer, {55, 0, 20, 20});
    EXPECT_THAT(log->lines({"render"}), IsEmpty());
    EXPECT_THAT(renderer.calls, IsEmpty());
}

TEST(Layouts, AChildHeldElsewhereOutlivesEachKindOfLayoutWithoutAParent) {
    test::RecordingRepaintSink sink;
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        auto child = std::make_shared<ProbeWidget>("child");
        auto label = std::make_shared<ProbeWidget>("label");
        {
            // The sole owner once the branch below ends, so leaving this block destroys the layout
            // while the test still holds both children.
            std::shared_ptr<Widget> layout;
            if (kind == 0) {
                auto box = std::make_shared<VBoxLayout>();
                box->addWidget(child);
                box->addWidget(label);
                layout = box;
            } else if (kind == 1) {
                auto form = std::make_shared<FormLayout>();
                form->addRow(label, child);
                layout = form;
            } else {
                auto grid = std::make_shared<GridLayout>();
                grid->addWidget(child, 0, 0);
                grid->addWidget(label, 1, 1);
                layout = grid;
            }
            // Gives the layout somewhere to report to, so a request that still travelled through
            // it would show up in the sink.
            layout->host = &sink;
            EXPECT_EQ(child->parent, layout.get());
        }
        // Destroying the layout must clear the children's parent pointers; otherwise the calls
        // below would follow a dangling one. With no parent they must do nothing visible.
        EXPECT_EQ(child->parent, nullptr);
        EXPECT_EQ(label->parent, nullptr);
        child->update();
        child->invalidateLayout();
        EXPECT_THAT(sink.requests, IsEmpty());
    }
}

} // namespace
} // namespace wy::ui
