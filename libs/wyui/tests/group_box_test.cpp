// The group box: insets from frame, title line and margins, the size hint with the title's need, resize
// without a maximum, forwarding to the content, and painting the frame with its title gap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wyui/group_box.h"
#include "wyui/skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Holds the four out-parameters of GroupBox::insets in their order, so that a test can compare
// them in a single expectation.
struct Insets {
    int left, top, right, bottom;
    friend bool operator==(const Insets&, const Insets&) = default;
};

Insets insetsOf(const ui::GroupBox& box) {
    Insets i{};
    box.insets(i.left, i.top, i.right, i.bottom);
    return i;
}

// Sets the probe's own size hint, leaving its stored preferred and minimum sizes for tests that
// need them. The log may be left out when a test does not look at the calls.
std::shared_ptr<ProbeWidget> content(Size hint, std::shared_ptr<ProbeLog> log = nullptr) {
    auto probe = std::make_shared<ProbeWidget>("content", std::move(log));
    probe->hint = hint;
    return probe;
}

// The sides are the frame's 1 plus a margin of 8. The title line of 16 replaces the frame's 1 at
// the top, giving 16 + 6 = 22, or 1 + 6 = 7 with no title. Around a 50 by 20 content that makes 50
// + 18 = 68 by 20 + 31 = 51.
TEST(GroupBox, WithoutSkinTheTitleLineIsSixteenPixelsAndTheFrameOne) {
    struct Case {
        const char* title;
        Insets insets;
        Size hint;
    };
    const Case cases[] = {
        {"Options", {9, 22, 9, 9}, {68, 51}},
        {"", {9, 7, 9, 9}, {68, 36}},
        // Without a skin a title has no width to measure.
        {"A very long title indeed", {9, 22, 9, 9}, {68, 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto box = std::make_shared<ui::GroupBox>(c.title);
        box->setContent(content({50, 20}));
        EXPECT_EQ(box->frameWidth(), 1);
        EXPECT_EQ(insetsOf(*box), c.insets);
        EXPECT_EQ(box->sizeHint(), c.hint);
        EXPECT_EQ(box->minimumSizeHint(), c.hint);
    }
}

// The maximum is taken per axis, so width and height may come from different sources: 70 from the
// stored hint and 30 from the minimum. Insets of 18 and 16 bring that to 88 by 46.
TEST(GroupBox, ContentHintIsTheLargestOfItsStoredHintMinimumAndSizeHint) {
    auto box = std::make_shared<ui::GroupBox>("");
    auto c = content({50, 20});
    c->preferredSize = {70, 5};
    c->minimumSize = {10, 30};
    box->setContent(c);
    EXPECT_EQ(box->sizeHint(), (Size{88, 46}));
    box->setMargins(0, 0, 0, 0);
    EXPECT_EQ(insetsOf(*box), (Insets{1, 1, 1, 1}));
    EXPECT_EQ(box->sizeHint(), (Size{72, 32}));
    auto empty = std::make_shared<ui::GroupBox>("t");
    // Without content the hint is just the insets, 9 + 9 by 22 + 9.
    EXPECT_EQ(empty->sizeHint(), (Size{18, 31}));
}

TEST(GroupBox, MarginsRoundHalfUpAndTheFrameWidthToNearest) {
    TestSkin skin;
    skin.uiScale = 1.25f;
    auto box = std::make_shared<ui::GroupBox>("Title");
    box->setSkin(&skin);
    // Sprite mode: fw = max(1, rnd(1.25)) = 1; 8 × 1.25 = 10, 6 × 1.25 = 7.5 → 8; the line is 14.
    EXPECT_EQ(insetsOf(*box), (Insets{11, 22, 11, 11}));
    box->setMargins(2, 2, 2, 2); // 2.5 → 3
    EXPECT_EQ(insetsOf(*box), (Insets{4, 17, 4, 4}));
    // 2.5 rounds up to a 3-pixel frame in sprite mode; in styled mode, below, the width comes from
    // the style's border.
    skin.uiScale = 2.5f;
    EXPECT_EQ(box->frameWidth(), 3);

    TestSkin styled;
    styled.loadStyledSkin("", "");
    styled.styles["GroupBox"][ui::StyleState::Normal].borderWidth = 3;
    // The entry for the object name wins over the plain type entry. A name with no entry falls
    // back to the type's 3, and a border of 0 is still raised to 1.
    styled.styles["GroupBox#framed"][ui::StyleState::Normal].borderWidth = 5;
    auto framed = std::make_shared<ui::GroupBox>("t");
    framed->setSkin(&styled);
    EXPECT_EQ(framed->frameWidth(), 3);
    framed->objectName = "framed";
    EXPECT_EQ(framed->frameWidth(), 5);
    framed->objectName = "unknown";
    EXPECT_EQ(framed->frameWidth(), 3);
    styled.styles["GroupBox"][ui::StyleState::Normal].borderWidth = 0;
    EXPECT_EQ(framed->frameWidth(), 1);
}

TEST(GroupBox, ALongTitleWidensTheHintToItsNeedPlusBothInsets) {
    TestSkin skin;
    auto box = std::make_shared<ui::GroupBox>("Preferences"); // 110 px
    box->setSkin(&skin);
    box->setContent(content({50, 20}));
    // Insets 9, 6 + 14, 9, 9; the title needs 110 + 2 × 4.
    EXPECT_EQ(box->sizeHint(), (Size{9 + 118 + 9, 20 + 20 + 9}));
    // The title now needs only 20 + 8 = 28, less than the content's 50, so the content sets the
    // width again: 9 + 50 + 9.
    box->title = "ab";
    EXPECT_EQ(box->sizeHint(), (Size{68, 49}));
}

// The title's need is 50 + 2 × 4 = 58, well above the content's 10, so a change in the title's
// need shows directly in the hint's width.
TEST(GroupBox, TheStyleIconCountsOnlyWhenTheLibraryKnowsIt) {
    RecordingRenderer renderer; // outlives the skin's icon atlas
    TestSkin skin;
    skin.loadStyledSkin("", "");
    auto box = std::make_shared<ui::GroupBox>("Group"); // 50 px
    box->setSkin(&skin);
    box->setContent(content({10, 10}));
    const Size plain = box->sizeHint();
    EXPECT_EQ(plain.width, 2 * (box->frameWidth() + 8) + 58);

    // An icon name the library cannot find yields an empty titleIcon, so it neither reserves space
    // nor reaches the drawing code.
    skin.styles["GroupBox"][ui::StyleState::Normal].icon = "no such icon";
    EXPECT_EQ(box->titleIcon(), "");
    EXPECT_EQ(box->sizeHint(), plain);
    box->resize({});
    box->render(renderer, {0, 0, 500, 500});
    EXPECT_THAT(skin.drawOps(), testing::Not(testing::Contains("drawIcon")));

    skin.styles["GroupBox"][ui::StyleState::Normal].icon = ui::kCheckmarkIcon;
    EXPECT_EQ(box->titleIcon(), ui::kCheckmarkIcon);
    // The icon is a line high (14) with a 4-pixel gap.
    EXPECT_EQ(box->sizeHint(), (Size{plain.width + 18, plain.height}));
    // The style still names the icon, but without a title there is no icon either.
    box->title.clear();
    EXPECT_EQ(box->titleIcon(), "");
}

// The maximum of 80 by 60 does not hold the box back. The content gets what the insets leave, 300
// - 18 = 282 by 200 - 31 = 169, placed at (10 + 9, 20 + 22).
TEST(GroupBox, ResizeGrowsPastTheMaximumAndPlacesTheContentInsideTheInsets) {
    auto log = std::make_shared<ProbeLog>();
    auto box = std::make_shared<ui::GroupBox>("Options");
    auto c = content({50, 20}, log);
    box->setContent(c);
    box->pos = {10, 20};
    box->maximumSize = {80, 60};
    box->resize({300, 200});
    EXPECT_EQ(box->size, (Size{300, 200}));
    EXPECT_EQ(c->pos, (Pos{19, 42}));
    EXPECT_THAT(log->lines({"resize"}), ElementsAre("content.resize(282,169)"));
    EXPECT_FALSE(box->layoutDirty);

    // A fixed policy keeps the hint; a stored hint or minimum above it wins.
    box->horizontalPolicy = ui::SizePolicy::Fixed;
    box->verticalPolicy = ui::SizePolicy::Fixed;
    box->resize({300, 200});
    EXPECT_EQ(box->size, (Size{68, 51}));
    // Each axis has its own winner over the 68 by 51 hint: the minimum gives 100 across, the
    // stored hint 70 down. The smaller offer of 10 by 10 changes nothing.
    box->minimumSize = {100, 0};
    box->preferredSize = {0, 70};
    box->resize({10, 10});
    EXPECT_EQ(box->size, (Size{100, 70}));
}

TEST(GroupBox, MoveByMovesTheContentWithoutLayingItOut) {
    auto log = std::make_shared<ProbeLog>();
    auto box = std::make_shared<ui::GroupBox>("Options");
    auto c = content({50, 20}, log);
    box->setContent(c);
    box->resize({});
    const Size before = c->size;
    // Drops the calls made by the first layout, so the unfiltered check below proves that the move
    // causes a single moveBy and no resize. The content goes from (9, 22) to (14, 29).
    log->clear();
    box->moveBy({5, 7});
    EXPECT_EQ(box->pos, (Pos{5, 7}));
    EXPECT_EQ(c->pos, (Pos{14, 29}));
    EXPECT_EQ(c->size, before);
    EXPECT_THAT(log->lines(), ElementsAre("content.moveBy(5,7)"));
}

TEST(GroupBox, HitsFocusAndSkinGoToTheContent) {
    TestSkin skin;
    auto box = std::make_shared<ui::GroupBox>("Options");
    auto c = content({50, 20});
    c->acceptsFocusAnswer = true;
    box->setContent(c);
    box->resize({});
    // The box covers 68 by 51 and its content 50 by 20 from (9, 22). A point on the content finds
    // the content, one in the margin finds the box.
    EXPECT_EQ(box->childAt({20, 30}), c);
    EXPECT_EQ(box->childAt({2, 2}), box);
    EXPECT_EQ(box->childAt({68, 51}), box) << "edges included";
    EXPECT_EQ(box->childAt({69, 51}), nullptr);
    std::vector<ui::Widget*> chain;
    box->collectFocusChain(chain);
    // The box adds only its content to the chain, not itself.
    EXPECT_THAT(chain, ElementsAre(c.get()));
    // A skin set after the layout reaches the content at once and marks the box for a new layout,
    // as the title line and frame are measured through the skin.
    box->setSkin(&skin);
    EXPECT_EQ(c->skin, &skin);
    EXPECT_TRUE(box->layoutDirty);
    // A new content replaces the old one, whose parent is cleared.
    auto next = content({1, 1});
    box->setContent(next);
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_EQ(next->parent, box.get());
    EXPECT_EQ(next->skin, &skin);
}

TEST(GroupBox, WithoutSkinOnlyTheContentPaints) {
    auto log = std::make_shared<ProbeLog>();
    auto box = std::make_shared<ui::GroupBox>("Options");
    box->setContent(content({50, 20}, log));
    box->resize({});
    RecordingRenderer renderer;
    log->clear();
    box->render(renderer, {0, 0, 500, 500});
    EXPECT_THAT(log->lines({"render", "paint"}), ElementsAre("content.render(0,0,500,500)", "content.paint"));
    std::vector<Rect> fills;
    for (const RendererCall& call : renderer.calls)
        if (call.op == "fillRect") fills.push_back(call.rect());
    // The only fill is the content's own, at its place inside the insets; no frame bar is drawn
    // without a skin.
    EXPECT_THAT(fills, ElementsAre(Rect{9, 22, 50, 20}));
    // Outside the clip: nothing at all.
    log->clear();
    box->render(renderer, {200, 200, 10, 10});
    EXPECT_THAT(log->lines({"render"}), IsEmpty());
}

// The insets are 9 and 9 across and 20 and 9 down, so a 100 by 40 content gives 118 by 69. The
// frame loses the upper half of the title line, 69 - 7 = 62 high. Its top edge runs 9 pixels from
// x = 10, breaks at 19 for the title's 50 + 8, and resumes at 77 for the last 51.
TEST(GroupBox, PaintsTheFrameThroughTheTitleLineWithAGapAndTheTitleText) {
    TestSkin skin; // sprite mode: the frame is four bars in the text colour
    auto box = std::make_shared<ui::GroupBox>("Group"); // 50 px
    box->setSkin(&skin);
    box->setContent(content({100, 40}));
    box->pos = {10, 10};
    box->resize({});
    ASSERT_EQ(box->size, (Size{118, 69}));
    RecordingRenderer renderer;
    box->render(renderer, {0, 0, 500, 500});
    std::vector<Rect> frame;
    // Filtering by the text colour picks out the frame's bars among the other fills.
    for (const RendererCall& call : renderer.calls)
        if (call.op == "fillRect" && call.color == packColor(skin.colors.text)) frame.push_back(call.rect());
    // Half the 14-pixel line: the frame starts at y + 7; the top edge leaves out 58 pixels from x + 9.
    EXPECT_THAT(frame, testing::Contains(Rect{10, 17, 1, 62}));
    EXPECT_THAT(frame, testing::Contains(Rect{10, 17, 9, 1}));
    EXPECT_THAT(frame, testing::Contains(Rect{77, 17, 51, 1}));
    std::vector<SkinDrawCall> texts;
    for (const SkinDrawCall& d : skin.draws)
        if (d.op == "drawText") texts.push_back(d);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Group");
    // The text starts 4 pixels into the gap, and its y is the middle of the title line, the same
    // 17 at which the frame's top edge runs.
    EXPECT_EQ((Pos{texts[0].rect.x, texts[0].rect.y}), (Pos{10 + 1 + 8 + 4, 17}));
    EXPECT_EQ(texts[0].state, 0);
    EXPECT_EQ(texts[0].vAlign, 1);
    EXPECT_EQ(texts[0].color, skin.colors.text);
}

// The style is found through the box's style class, and its text colour tints both the icon and
// the title.
TEST(GroupBox, StyledTitleUsesTheStyleColourAndTheIconBeforeTheText) {
    RecordingRenderer renderer; // outlives the skin's icon atlas
    TestSkin skin;
    skin.loadStyledSkin("", "");
    const Color teal{0x10, 0x80, 0x80, 0xff};
    skin.styles["GroupBox.boxed"][ui::StyleState::Normal].textColor = teal;
    skin.styles["GroupBox.boxed"][ui::StyleState::Normal].icon = ui::kCheckmarkIcon;
    auto box = std::make_shared<ui::GroupBox>("Group");
    box->styleClass = "boxed";
    box->setSkin(&skin);
    box->setContent(content({100, 40}));
    box->resize({});
    box->render(renderer, {0, 0, 500, 500});
    std::vector<SkinDrawCall> drawn;
    for (const SkinDrawCall& d : skin.draws)
        if (d.op == "drawIcon" || d.op == "drawText") drawn.push_back(d);
    ASSERT_EQ(drawn.size(), 2u);
    const int fw = box->frameWidth();
    EXPECT_EQ(drawn[0].op, "drawIcon");
    // The icon fills the 14-pixel title line from its top, where the text would otherwise begin.
    // The text moves right by 14 + 4 = 18 and keeps its y at the line's middle, 7.
    EXPECT_EQ(drawn[0].rect, (Rect{fw + 8 + 4, 0, 14, 14}));
    EXPECT_EQ(drawn[0].color, teal);
    EXPECT_EQ(drawn[1].op, "drawText");
    EXPECT_EQ((Pos{drawn[1].rect.x, drawn[1].rect.y}), (Pos{fw + 8 + 4 + 18, 7}));
    EXPECT_EQ(drawn[1].color, teal);
}

} // namespace
} // namespace wy::test
