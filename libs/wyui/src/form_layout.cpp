/*
 * Lays out rows of a label and a field in two columns, with spanning rows that use the full width.
 * Adding a row adopts its widgets and invalidates the layout; resize() then works out the column
 * widths and row heights and gives each widget its place. sizeHint() measures the same rows and
 * sets the floor for resize(). Rendering, skins, moves, hit tests and the focus chain are passed
 * on to the row widgets. Positions share one coordinate space with the form's own, so moving the
 * form has to move its children as well.
 */
#include "wyui/form_layout.h"

#include <algorithm>
#include <cstdint>

#include "layout_util.h"
#include "wyui/label.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

// A missing widget measures 0.
Size prefOrZero(const std::shared_ptr<Widget>& w) {
    return w ? detail::prefOf(*w) : Size{};
}

} // namespace

FormLayout::FormLayout() {
    horizontalPolicy = SizePolicy::Expanding;
    verticalPolicy = SizePolicy::Expanding;
}

// The rows share ownership of their widgets, which may therefore outlive the form; each one is
// released from it first.
FormLayout::~FormLayout() {
    for (const FormRow& row : rows) {
        if (row.field) releaseChild(*row.field);
        if (row.label) releaseChild(*row.label);
    }
}

// Null is accepted, since a row may lack a label or a field. The skin is handed over only if the
// form has one; otherwise setSkin() supplies it later.
void FormLayout::adopt(const std::shared_ptr<Widget>& widget) {
    if (!widget) return;
    adoptChild(*widget);
    if (skin != nullptr) widget->setSkin(skin);
}

void FormLayout::addRow(const std::string& text, std::shared_ptr<Widget> field) {
    addRow(std::make_shared<Label>(text), std::move(field));
}

void FormLayout::addRow(std::shared_ptr<Widget> label, std::shared_ptr<Widget> field) {
    // Both are adopted before the moves below empty the local pointers.
    adopt(label);
    adopt(field);
    rows.push_back({std::move(label), std::move(field), false});
    invalidateLayout();
}

void FormLayout::addRow(std::shared_ptr<Widget> widget) {
    adopt(widget);
    // A spanning widget is stored as the row's field with no label, so code that walks the fields
    // reaches it too.
    rows.push_back({nullptr, std::move(widget), true});
    invalidateLayout();
}

void FormLayout::setContentsMargins(int left, int top, int right, int bottom) {
    margins = {left, top, right, bottom};
    invalidateLayout();
}

void FormLayout::draw(const PaintContext& context) {
    if (panel && skin != nullptr) skin->drawPanel(*context.renderer, pos, size);
}

void FormLayout::render(IRenderer& renderer, const Rect& clip) {
    // A false result skips the children along with the form itself.
    if (!detail::renderOwnRect(*this, renderer, clip)) return;
    for (const FormRow& row : rows) {
        if (row.label) row.label->render(renderer, clip);
        if (row.field) row.field->render(renderer, clip);
    }
}

bool FormLayout::isPanel() {
    return panel;
}

// The widest preferred label over the two-column rows, or 0 if there is none. sizeHint() and
// resize() both start from it.
std::int32_t FormLayout::labelColumnWidth() {
    std::int32_t lw = 0;
    for (const FormRow& row : rows)
        if (!row.spanning && row.label) lw = std::max(lw, detail::prefOf(*row.label).width);
    return lw;
}

// The width is the widest row and the height the sum of the rows plus the gaps. With a label
// column of 60, a gap of 8 and a field of 100, a row needs 168 before margins.
Size FormLayout::sizeHint() {
    const float s = detail::scaleOf(skin);
    const std::int64_t lw = labelColumnWidth();
    const std::int64_t gap = detail::styleToPixels(columnSpacing, s);
    std::int64_t width = 0, height = 0;
    for (const FormRow& row : rows) {
        const Size field = prefOrZero(row.field);
        if (row.spanning) {
            width = std::max<std::int64_t>(width, field.width);
            height += field.height;
        } else {
            // The label column and the gap count even in a row without a label.
            width = std::max(width, lw + gap + field.width);
            height += std::max(field.height, prefOrZero(row.label).height);
        }
    }
    if (rows.size() >= 2)
        height +=
            std::int64_t{detail::styleToPixels(rowSpacing, s)} * static_cast<std::int64_t>(rows.size() - 1);
    return detail::withMargins(width, height, margins, s);
}

void FormLayout::resize(const Size& offered) {
    // A form never shrinks below its hint.
    const Size hint = sizeHint();
    size = detail::ownSizeNeverBelowHint(*this, hint, offered);
    // Stops before n - 1 is used for the gaps and before rows are indexed.
    if (rows.empty()) {
        layoutDirty = false;
        return;
    }

    const float s = detail::scaleOf(skin);
    const std::int64_t qL = detail::styleToPixels(margins.left, s);
    const std::int64_t qT = detail::styleToPixels(margins.top, s);
    const std::int64_t qR = detail::styleToPixels(margins.right, s);
    const std::int64_t qB = detail::styleToPixels(margins.bottom, s);
    const std::int64_t columnGap = detail::styleToPixels(columnSpacing, s);
    const std::int64_t rowGap = detail::styleToPixels(rowSpacing, s);
    const std::int64_t left = pos.x + qL;
    const std::int64_t top = pos.y + qT;
    // May be negative when the margins exceed the size; the widths below are held at 0 for that
    // case.
    const std::int64_t innerW = size.width - qL - qR;
    const std::int64_t innerH = size.height - qT - qB;

    // Labels claim their width first and the field gets the rest: an inner width of 200 with
    // labels of 60 and a gap of 8 leaves 132 for the field.
    const std::int64_t labelWidth = innerW < 0 ? 0 : std::min<std::int64_t>(labelColumnWidth(), innerW);
    std::int64_t fieldX = left;
    std::int64_t fieldW = std::max<std::int64_t>(innerW, 0);
    // Without a label column there is no gap either, and fields start at the left margin.
    if (labelWidth > 0) {
        fieldX = left + labelWidth + columnGap;
        fieldW = std::max<std::int64_t>(innerW - labelWidth - columnGap, 0);
    }

    const std::size_t n = rows.size();
    std::vector<std::int64_t> heights(n);
    std::vector<bool> growing(n, false);
    std::int64_t heightSum = 0, stretchSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const FormRow& row = rows[i];
        std::int64_t h = 0;
        if (row.field) {
            Widget& f = *row.field;
            // A row is as tall as the largest of the field's preferred, hinted and minimum
            // heights, and no shorter than its label.
            h = std::max({std::int64_t{f.preferredSize.height},
                          std::max<std::int64_t>(f.sizeHint().height, 0),
                          std::int64_t{f.minimumSize.height}});
            if (!row.spanning) h = std::max<std::int64_t>(h, prefOrZero(row.label).height);
            growing[i] = detail::grows(f.verticalPolicy);
            // A stretch below 1 counts as 1, so a growing row gets a share even if none was set.
            // The field's policy alone decides whether the row grows.
            if (growing[i]) stretchSum += std::max<std::int64_t>(f.stretch, 1);
        } else if (!row.spanning) {
            h = prefOrZero(row.label).height;
        }
        heights[i] = h;
        heightSum += h;
    }
    // Height left after all rows and gaps. If it is zero or negative, the rows keep their natural
    // heights.
    const std::int64_t extra = innerH - rowGap * static_cast<std::int64_t>(n - 1) - heightSum;
    if (extra > 0 && stretchSum > 0) {
        std::int64_t handed = 0;
        std::size_t last = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (!growing[i]) continue;
            // Integer division loses a remainder: 10 extra pixels over stretches 1 and 2 give 3
            // and 6, and the last growing row receives the missing 1, so nothing is left over.
            // stretchSum > 0 guarantees that such a row exists.
            const std::int64_t add = std::max<std::int64_t>(rows[i].field->stretch, 1) * extra / stretchSum;
            heights[i] += add;
            handed += add;
            last = i;
        }
        heights[last] += extra - handed;
    }

    // Writes the position directly, lays the widget out there, centres a Fixed or Maximum one that came out
    // shorter than `height`, then moves it (and its subtree) to its final place once.
    const auto place = [](Widget& w, std::int64_t x, std::int64_t y, std::int64_t width,
                          std::int64_t height) {
        // The position has to be set before resize(), because a nested layout such as this one
        // places its children relative to its own pos.
        w.pos = {detail::clampToInt(x), detail::clampToInt(y)};
        w.resize({detail::clampToInt(width), detail::clampToInt(height)});
        std::int64_t finalY = y;
        if (w.size.height < height && detail::keepsSize(w.verticalPolicy))
            finalY += (height - w.size.height) / 2;
        detail::moveTo(w, {detail::clampToInt(x), detail::clampToInt(finalY)});
    };

    std::int64_t y = top;
    for (std::size_t i = 0; i < n; ++i) {
        const FormRow& row = rows[i];
        const std::int64_t rowH = heights[i];
        if (row.spanning) {
            if (row.field) place(*row.field, left, y, std::max<std::int64_t>(innerW, 0), rowH);
        } else {
            if (row.label) {
                Widget& l = *row.label;
                // A label gets no more than its preferred width, so right alignment moves the
                // widget itself: 40 wide in a column of 60 starts at left + 20.
                const std::int64_t width = std::min<std::int64_t>(labelWidth, detail::prefOf(l).width);
                std::int64_t height = rowH;
                if (row.field) {
                    // The label lines up with the middle of the field's preferred height.
                    Widget& f = *row.field;
                    const std::int64_t fieldHeight =
                        std::max({std::max<std::int64_t>(f.sizeHint().height, 1),
                                  std::int64_t{f.preferredSize.height}, std::int64_t{f.minimumSize.height}});
                    // In a row stretched to 100 with a field height of 24, the label is placed
                    // within the first 24 pixels rather than halfway down the row.
                    height = std::min(rowH, fieldHeight);
                }
                const std::int64_t x = labelAlignment == 1 ? left + (labelWidth - width) : left;
                place(l, x, y, width, height);
            }
            if (row.field) place(*row.field, fieldX, y, fieldW, rowH);
        }
        // Advances by the planned row height, not by what a widget made of it, so an odd-sized
        // widget does not shift the rows below.
        y += rowH + rowGap;
    }
    layoutDirty = false;
}

void FormLayout::setSkin(Skin* newSkin) {
    Widget::setSkin(newSkin);
    for (const FormRow& row : rows) {
        if (row.label) row.label->setSkin(newSkin);
        if (row.field) row.field->setSkin(newSkin);
    }
}

// Searches in the reverse of render(): last row first, and the field before its label, so the
// widget drawn on top is hit first. If no child answers, the form itself is the hit; outside its
// bounds the result is null.
std::shared_ptr<Widget> FormLayout::childAt(const Pos& p) {
    if (!contains(p)) return nullptr;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        for (const auto& w : {it->field, it->label}) {
            if (!w || !w->contains(p)) continue;
            if (auto hit = w->childAt(p)) return hit;
        }
    }
    return shared_from_this();
}

void FormLayout::moveBy(const Pos& delta) {
    Widget::moveBy(delta);
    for (const FormRow& row : rows) {
        if (row.label) row.label->moveBy(delta);
        if (row.field) row.field->moveBy(delta);
    }
}

// Gives the order for linear navigation and for score ties: rows from the top, label before field.
// The form does not add itself.
void FormLayout::collectFocusChain(std::vector<Widget*>& chain) {
    for (const FormRow& row : rows) {
        if (row.label) row.label->collectFocusChain(chain);
        if (row.field) row.field->collectFocusChain(chain);
    }
}

} // namespace wy::ui
