/*
 * Checks the sizes and positions FormLayout hands out, using probe widgets with set preferred
 * sizes that write their calls to a shared log. Most cases follow one path: add rows, call resize,
 * then read the children's pos and size or the logged resize calls. Children get their places from
 * resize, so it has to come before those reads, while sizeHint can be asked as soon as the rows
 * are in. Expected values are spelled out as sums in layout order: margin, label column, gap,
 * field, margin.
 */
#include "wyui/form_layout.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/label.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"

namespace wy::ui {
namespace {

using test::FakeSkin;
using test::ProbeLog;
using test::ProbeWidget;
using ::testing::ElementsAre;

// The Maximum policy lets the probe stay at its preferred height when it is offered more, which
// the label centring cases depend on.
std::shared_ptr<ProbeWidget> caption(const char* name, Size pref, const std::shared_ptr<ProbeLog>& log) {
    auto p = std::make_shared<ProbeWidget>(name, log);
    p->preferredSize = pref;
    p->horizontalPolicy = p->verticalPolicy = SizePolicy::Maximum; // as a label
    return p;
}

// The vertical policy is a parameter because it decides whether the row may take spare height; the
// horizontal one stays at the probe's default.
std::shared_ptr<ProbeWidget> field(const char* name, Size pref, SizePolicy vertical,
                                   const std::shared_ptr<ProbeLog>& log) {
    auto p = std::make_shared<ProbeWidget>(name, log);
    p->preferredSize = pref;
    p->verticalPolicy = vertical;
    return p;
}

// An empty form's hint is its margins alone, 4 + 4 each way; neither spacing is counted without
// rows.
TEST(FormLayout, StartsWithTheDocumentedValues) {
    auto form = std::make_shared<FormLayout>();
    EXPECT_EQ(form->margins, (Margins{4, 4, 4, 4}));
    EXPECT_EQ(form->rowSpacing, 4);
    EXPECT_EQ(form->columnSpacing, 8);
    EXPECT_EQ(form->labelAlignment, 0);
    EXPECT_TRUE(form->isPanel());
    EXPECT_EQ(form->horizontalPolicy, SizePolicy::Expanding);
    EXPECT_EQ(form->sizeHint(), (Size{8, 8}));
}

// Both rows share one label column, max(40, 52) = 52, so the two fields start at the same x.
TEST(FormLayout, TheLabelColumnIsAsWideAsTheWidestLabel) {
    for (int alignment : {0, 1}) {
        SCOPED_TRACE(alignment);
        auto log = std::make_shared<ProbeLog>();
        auto form = std::make_shared<FormLayout>();
        form->pos = {100, 200};
        form->labelAlignment = alignment;
        auto shortLabel = caption("short", {40, 14}, log);
        auto longLabel = caption("long", {52, 14}, log);
        auto f1 = field("f1", {60, 14}, SizePolicy::Fixed, log);
        auto f2 = field("f2", {60, 14}, SizePolicy::Fixed, log);
        form->addRow(shortLabel, f1);
        form->addRow(longLabel, f2);
        // Zero is below the hint in both directions, so the form takes exactly its hint: 128 × 40
        // here.
        form->resize({0, 0});
        EXPECT_EQ(form->size, (Size{4 + 52 + 8 + 60 + 4, 4 + 14 + 4 + 14 + 4}));
        EXPECT_EQ(f1->pos, (Pos{100 + 4 + 52 + 8, 204}));
        EXPECT_EQ(f2->pos, (Pos{100 + 4 + 52 + 8, 204 + 14 + 4}));
        EXPECT_EQ(longLabel->pos.x, 104);
        // Alignment 1 pushes a label to the right end of its column, 52 - 40 = 12 further;
        // alignment 0 leaves it at the margin.
        EXPECT_EQ(shortLabel->pos.x, alignment == 1 ? 104 + 12 : 104);
    }
}

// The label is offered the field's height, 24, keeps its own 14 and is centred in the rest: (24 -
// 14) / 2 = 5 below the margin.
TEST(FormLayout, ALabelLinesUpWithTheMiddleOfAFixedField) {
    auto log = std::make_shared<ProbeLog>();
    auto form = std::make_shared<FormLayout>();
    auto label = caption("label", {40, 14}, log);
    auto f = field("field", {60, 24}, SizePolicy::Fixed, log);
    form->addRow(label, f);
    form->resize({0, 0});
    EXPECT_EQ(f->pos.y, 4);
    EXPECT_EQ(f->size.height, 24);
    EXPECT_EQ(label->pos.y, 4 + 5);
    EXPECT_THAT(log->lines({"resize"}), ElementsAre("label.resize(40,24)", "field.resize(60,24)"));
}

TEST(FormLayout, ALabelBesideAGrowingFieldStaysAtTheTopOfTheRow) {
    auto log = std::make_shared<ProbeLog>();
    auto form = std::make_shared<FormLayout>();
    auto label = caption("label", {40, 14}, log);
    auto f = field("field", {60, 24}, SizePolicy::Expanding, log);
    form->addRow(label, f);
    // The hint is 4 + 24 + 4 = 32 high, so exactly 100 is spare and the single growing row takes
    // all of it.
    form->resize({0, form->sizeHint().height + 100});
    EXPECT_EQ(f->size.height, 124);
    // Offered the field's preferred height, not the grown row's.
    EXPECT_THAT(log->lines({"resize"}), ElementsAre("label.resize(40,24)", "field.resize(60,124)"));
    EXPECT_EQ(label->pos.y, 4 + 5);
}

// The spare 100 is split 1 : 3 over the growing rows, 25 and 75, and added to their preferred 20,
// giving 45 and 95. The fixed row between them gets nothing but still pushes the last row down.
TEST(FormLayout, GrowingRowsShareTheSpareHeightByStretch) {
    auto log = std::make_shared<ProbeLog>();
    auto form = std::make_shared<FormLayout>();
    form->setContentsMargins(0, 0, 0, 0);
    auto a = field("a", {50, 20}, SizePolicy::Expanding, log);
    auto b = field("b", {50, 20}, SizePolicy::Expanding, log);
    auto fixed = field("fixed", {50, 20}, SizePolicy::Fixed, log);
    a->stretch = 1;
    b->stretch = 3;
    // The typed null pointer picks the overload that takes a label widget, not the one that takes
    // a text.
    form->addRow(std::shared_ptr<Widget>(), a);
    form->addRow(std::shared_ptr<Widget>(), fixed);
    form->addRow(std::shared_ptr<Widget>(), b);
    const Size hint = form->sizeHint();
    EXPECT_EQ(hint.height, 20 * 3 + 4 * 2);
    form->resize({hint.width, hint.height + 100});
    EXPECT_EQ(a->size.height, 45);
    EXPECT_EQ(fixed->size.height, 20);
    EXPECT_EQ(b->size.height, 95);
    EXPECT_EQ(b->pos.y, 45 + 4 + 20 + 4);
}

// Neither Fixed nor Maximum fields grow: the rows need 52 of the 500, and the rest stays empty
// inside the form.
TEST(FormLayout, FixedRowsLeaveTheSpareHeightBelowTheLastRow) {
    auto log = std::make_shared<ProbeLog>();
    auto form = std::make_shared<FormLayout>();
    auto a = field("a", {50, 20}, SizePolicy::Fixed, log);
    auto b = field("b", {50, 20}, SizePolicy::Maximum, log);
    form->addRow("first", a);
    form->addRow("second", b);
    form->resize({200, 500});
    EXPECT_EQ(form->size.height, 500);
    EXPECT_EQ(a->pos.y, 4);
    EXPECT_EQ(b->pos.y, 4 + 20 + 4);
    EXPECT_EQ(b->size.height, 20);
}

// The spanning field gets 40 + 8 + 252 = 300, the whole inner width, although it prefers 10. That
// 10 does not widen the hint either, as the two columns already need 108.
TEST(FormLayout, ASpanningRowCoversBothColumnsAndTheGap) {
    auto log = std::make_shared<ProbeLog>();
    auto form = std::make_shared<FormLayout>();
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(caption("label", {40, 14}, log), field("f", {60, 14}, SizePolicy::Fixed, log));
    auto wide = field("wide", {10, 30}, SizePolicy::Fixed, log);
    form->addRow(wide);
    form->resize({300, 0});
    EXPECT_EQ(wide->pos, (Pos{0, 14 + 4}));
    EXPECT_THAT(log->lines({"resize"}),
                ElementsAre("label.resize(40,14)", "f.resize(252,14)", "wide.resize(300,30)"));
    EXPECT_EQ(form->sizeHint().width, 40 + 8 + 60);
}

// The columns are measured apart: 40 comes from the first row and 100 from the second, although no
// single row needs both.
TEST(FormLayout, ARowWithoutALabelStillCountsTheLabelColumn) {
    auto log = std::make_shared<ProbeLog>();
    auto form = std::make_shared<FormLayout>();
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(caption("label", {40, 14}, log), field("f", {60, 14}, SizePolicy::Fixed, log));
    form->addRow(std::shared_ptr<Widget>(), field("g", {100, 14}, SizePolicy::Fixed, log));
    EXPECT_EQ(form->sizeHint().width, 40 + 8 + 100);
}

TEST(FormLayout, AFormOfferedLessThanItsHintKeepsTheHint) {
    auto log = std::make_shared<ProbeLog>();
    auto form = std::make_shared<FormLayout>();
    form->addRow(caption("label", {40, 14}, log), field("f", {60, 14}, SizePolicy::Preferred, log));
    const Size hint = form->sizeHint();
    form->resize({10, 10});
    EXPECT_EQ(form->size, hint);
}

TEST(FormLayout, ANegativeFieldHintHeightCountsAsZero) {
    auto log = std::make_shared<ProbeLog>();
    auto form = std::make_shared<FormLayout>();
    form->setContentsMargins(0, 0, 0, 0);
    auto f = field("f", {}, SizePolicy::Fixed, log);
    // This hint answers in place of the preferred size. Its width of 20 plus the 8 gap makes the
    // form 28 wide; its height of -30 must not shrink the row below 0.
    f->hint = Size{20, -30};
    form->addRow(std::shared_ptr<Widget>(), f);
    form->resize({0, 0});
    // Without a label column the field column takes the whole inner width, the gap included.
    EXPECT_THAT(log->lines({"resize"}), ElementsAre("f.resize(28,0)"));
}

TEST(FormLayout, AddRowWithATextMakesASkinnedLabel) {
    FakeSkin skin;
    auto log = std::make_shared<ProbeLog>();
    auto form = std::make_shared<FormLayout>();
    // The skin is set before the row exists, so addRow has to pass it on to both the new label and
    // the field.
    form->setSkin(&skin);
    auto f = field("f", {60, 16}, SizePolicy::Fixed, log);
    form->addRow("Name", f);
    ASSERT_EQ(form->rows.size(), 1u);
    auto label = std::dynamic_pointer_cast<Label>(form->rows[0].label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Name");
    EXPECT_EQ(label->parent, form.get());
    EXPECT_EQ(label->skin, &skin);
    EXPECT_EQ(f->skin, &skin);
    form->resize({0, 0});
    EXPECT_EQ(f->pos.x, 4 + 32 + 8);
}

// The two orders are opposite: a point is tried against the field first, while the focus chain
// lists the label first.
TEST(FormLayout, HitTestsFieldsBeforeLabelsAndCollectsRowByRow) {
    auto log = std::make_shared<ProbeLog>();
    auto form = std::make_shared<FormLayout>();
    auto label = caption("label", {40, 14}, log);
    auto f = field("f", {60, 14}, SizePolicy::Fixed, log);
    label->acceptsFocusAnswer = f->acceptsFocusAnswer = true;
    form->addRow(label, f);
    form->size = {100, 100};
    // Sizes are set by hand with no layout, so both children lie at 0, 0 and overlap. The point
    // 10, 10 is inside both and shows which one wins; 80, 80 misses both and falls to the form.
    label->size = f->size = {50, 50};
    EXPECT_EQ(form->childAt({10, 10}), f);
    EXPECT_EQ(form->childAt({80, 80}), form);
    std::vector<Widget*> chain;
    form->collectFocusChain(chain);
    EXPECT_THAT(chain, ElementsAre(label.get(), f.get()));
    form->moveBy({1, 2});
    EXPECT_EQ(f->pos, (Pos{1, 2}));
}

} // namespace
} // namespace wy::ui
