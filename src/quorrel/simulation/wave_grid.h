// The analyzer's container around a wave view: a horizontal bar under the wave area and a vertical bar
// beside the rows, each shown only while the content overflows that way, kept equal to the view's
// scroll offsets in both directions.
#pragma once

#include <memory>
#include <vector>

#include "wave_view.h"
#include "wyui/geometry.h"
#include "wyui/scroll_bar.h"
#include "wyui/signal.h"
#include "wyui/widget.h"

namespace editor {

class WaveGrid : public wy::ui::Widget {
public:
    static constexpr wy::Color kBarBackground{30, 30, 33, 255};
    static constexpr int kMinimumWidth = 120;
    static constexpr int kMinimumHeight = 60;

    // Owned; their parent is the grid. hbar's value is the view's scrollX, vbar's its scrollY.
    std::shared_ptr<WaveView> view;
    std::shared_ptr<wy::ui::ScrollBar> hbar;
    std::shared_ptr<wy::ui::ScrollBar> vbar;
    bool hbarShown = false;
    bool vbarShown = false;
    // True only while relayout runs: the bars' and the view's notifications are ignored meanwhile.
    bool syncing = false;

    WaveGrid();
    // Cuts the connections and releases the children: a view or bar handed out may outlive the grid.
    ~WaveGrid() override;

    // After a change of the view's table, row names or mode: relayout, then repaint.
    void refresh();
    // Decides the bars (settling within three passes), sizes the view, writes the bars' ranges, steps
    // and values, and places them. Virtual so tests can count the passes that notifications cause.
    virtual void relayout();

    void draw(const wy::ui::PaintContext& context) override;
    void render(wy::IRenderer& renderer, const wy::Rect& clip) override;
    // Shrinks below the size hint down to 120 × 60.
    void resize(const wy::Size& offered) override;
    wy::Size sizeHint() override;
    wy::Size minimumSizeHint() override;
    void setSkin(wy::ui::Skin* newSkin) override;
    std::shared_ptr<wy::ui::Widget> childAt(const wy::Pos& p) override;
    void moveBy(const wy::Pos& delta) override;
    // The shown bars only; the view takes no focus.
    void collectFocusChain(std::vector<wy::ui::Widget*>& chain) override;

private:
    void placeView(int reserveWidth, int reserveHeight);

    wy::Connection hbarConnection_;
    wy::Connection vbarConnection_;
    wy::Connection viewConnection_;
};

} // namespace editor
