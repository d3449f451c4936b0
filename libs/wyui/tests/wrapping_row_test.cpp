// The row that keeps its buttons in sight: plain widgets of known widths stand for the buttons, an
// eliding label (narrower at its minimum than at its preferred width) and the slider; no skin, so
// style units are pixels.
#include "wyui/wrapping_row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using wy::ui::WrappingRow;

class Box : public wy::ui::Widget {
public:
    Box(int preferred, int least, wy::ui::SizePolicy policy = wy::ui::SizePolicy::Maximum) : least_(least) {
        preferredSize = {preferred, 20};
        horizontalPolicy = policy;
        verticalPolicy = wy::ui::SizePolicy::Fixed;
    }
    wy::Size minimumSizeHint() override { return {least_, 20}; }
    // Takes what it is offered, as an eliding label does.
    void resize(const wy::Size& offered) override { size = offered; }

private:
    int least_;
};

// first, label, slider | stretch, run, reset; spacing 4, no margins.
struct Row {
    Row() {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(first);
        row->addWidget(label);
        row->addWidget(slider, 1);
        row->addStretch(1);
        row->addWidget(run);
        row->addWidget(reset);
        row->wrapAt = 3;
        row->droppable = {slider.get()};
    }
    void layout(int width) {
        row->pos = {0, 0};
        row->resize({width, 0});
    }
    bool inside(const wy::ui::Widget& w, int width) const {
        return w.size.width > 0 && w.pos.x >= 0 && w.pos.x + w.size.width <= width;
    }

    std::shared_ptr<WrappingRow> row = std::make_shared<WrappingRow>();
    std::shared_ptr<Box> first = std::make_shared<Box>(50, 50);
    std::shared_ptr<Box> label = std::make_shared<Box>(100, 20);
    std::shared_ptr<Box> slider = std::make_shared<Box>(120, 120, wy::ui::SizePolicy::Expanding);
    std::shared_ptr<Box> run = std::make_shared<Box>(60, 60);
    std::shared_ptr<Box> reset = std::make_shared<Box>(70, 70);
};

TEST(WrappingRow, TheSliderLeavesBeforeTheLabelElidesAndTheRowWrapsBeforeAButtonIsCut) {
    struct Case {
        int width;
        int rows;
        bool slider;
        int labelWidth; // -1: anything from its minimum up
    };
    // One row in full: 50+100+120+0+60+70 and five gaps = 420; without the slider 296, with the label
    // at its least 216. Wrapped: 50+20 (+4) beside 0+60+70 (+8).
    const Case cases[] = {
        {600, 1, true, 100}, {420, 1, true, 100},  {419, 1, false, 100}, {296, 1, false, 100},
        {216, 1, false, 20}, {215, 2, false, 100}, {138, 2, false, 84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Row r;
        r.layout(c.width);
        EXPECT_EQ(r.row->rows(), c.rows);
        EXPECT_EQ(r.row->isDropped(r.slider.get()), !c.slider);
        EXPECT_EQ(r.slider->size.width > 0, c.slider);
        if (c.labelWidth >= 0) {
            EXPECT_EQ(r.label->size.width, c.labelWidth);
        }
        EXPECT_GE(r.label->size.width, 20);
        for (const auto* button : {r.first.get(), r.run.get(), r.reset.get()})
            EXPECT_TRUE(r.inside(*button, c.width)) << button->pos.x << " " << button->size.width;
        EXPECT_EQ(r.row->size.height, c.rows == 1 ? 20 : 44);
        if (c.rows == 2) {
            EXPECT_GT(r.run->pos.y, r.first->pos.y) << "run and reset on the second row";
            EXPECT_EQ(r.reset->pos.x + r.reset->size.width, c.width) << "right-aligned";
        }
        // A dropped child is neither hit nor focused.
        if (!c.slider) {
            EXPECT_NE(r.row->childAt({r.slider->pos.x, r.slider->pos.y}), r.slider);
            std::vector<wy::ui::Widget*> chain;
            r.row->collectFocusChain(chain);
            EXPECT_EQ(std::find(chain.begin(), chain.end(), r.slider.get()), chain.end());
        }
    }
    // The least width asked for is that of the wider wrapped row without the slider: run and reset.
    Row r;
    EXPECT_EQ(r.row->minimumSizeHint().width, 60 + 4 + 70 + 4 + 0);
}

} // namespace
