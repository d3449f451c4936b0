/*
 * Shows a signal table as rows of waveforms under a step ruler and beside a label column, and lets
 * the mouse edit the input cells. Painting and hit testing both start from metrics, a snapshot of
 * sizes and clamped offsets, so that a pixel and a cell mean the same to both. A press chooses a
 * drag mode, moves act according to it and the release ends it, reporting a stroke that changed
 * cells once through edited. Offsets change through scrollTo, setCellWidth and setTable, which
 * emit scrolled for the surrounding container. Mismatch hatching comes from a small cached texture
 * tied to one renderer.
 */
#include "wave_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "wyui/skin.h"

namespace editor {

namespace {

constexpr int kLeftButton = 0;
constexpr int kRightButton = 1;
constexpr int kMiddleButton = 2;
// The values of dragMode: a press leaves idle, and moves are ignored until it does.
constexpr std::uint8_t kIdle = 0;
constexpr std::uint8_t kPainting = 1;
constexpr std::uint8_t kScrubbing = 2;
constexpr std::uint8_t kPanning = 3;

constexpr int kHintWidth = 240;
constexpr int kHintHeight = 120;
// Unscaled measures used without a skin.
constexpr int kDefaultRowHeight = 22;
constexpr int kDefaultRulerHeight = 20;
constexpr int kDefaultLabelWidth = 128;
constexpr int kDefaultGroupGap = 7;
// Style units.
constexpr int kRowHeight = 22;
constexpr int kRowTextPad = 6;
constexpr int kRulerHeight = 20;
constexpr int kRulerTextPad = 4;
constexpr int kMinLabelWidth = 72;
constexpr int kMaxLabelWidth = 240;
constexpr int kLabelPad = 8;
constexpr int kGroupGap = 7;
constexpr int kRulerLabelGap = 6;
constexpr int kRulerLabelInset = 3;
// Pixels.
constexpr int kFineCellWidth = 8; // narrower columns get step lines only at multiples of 5
constexpr int kStripeSpacing = 5;
constexpr int kWheelStepsPerNotch = 6;
constexpr int kWheelRowsPerNotch = 3;
// Bounds the doubling of the ruler's label interval, which would otherwise not end with columns 0
// pixels wide.
constexpr int kMaxRulerInterval = 999999;

int clampToInt(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Counts above the int range saturate, so a huge table cannot produce a negative number of steps
// or rows.
int countToInt(std::uint32_t v) {
    return clampToInt(std::int64_t{v});
}

void fill(wy::IRenderer& renderer, const wy::Color& color, std::int64_t x, std::int64_t y, std::int64_t w,
          std::int64_t h) {
    if (w <= 0 || h <= 0) return;
    renderer.fillRect(wy::packColor(color), static_cast<float>(x), static_cast<float>(y),
                      static_cast<float>(w), static_cast<float>(h));
}

// The y offsets within a row of the three levels, and the line width.
struct Levels {
    int lineWidth = 1;
    int high = 0;
    int low = 0;
    int middle = 0;

    // A 22 pixel row gets a 1 pixel line with high at 4, middle at 11 and low at 17. A 48 pixel
    // row gets a 4 pixel line, high at 9 and low at 35; its middle is 22, raised by half the line
    // width so that the line is centred on 24.
    explicit Levels(int rowHeight) {
        int margin = 0;
        int middleOffset = 0;
        constexpr int kThickRows = 24;
        if (rowHeight < kThickRows) {
            lineWidth = 1;
            margin = rowHeight <= 19 ? 3 : 4;
        } else {
            lineWidth = rowHeight / 12;
            margin = rowHeight / 5;
            middleOffset = -(rowHeight / 24);
        }
        high = margin;
        low = rowHeight - margin - lineWidth;
        middle = rowHeight / 2 + middleOffset;
    }

    int of(std::uint8_t value) const {
        if (value == morl::SignalLow) return low;
        if (value == morl::SignalHigh) return high;
        // Whatever is neither low nor high is drawn at mid height.
        return middle;
    }
};

} // namespace

// ---- WaveMetrics ----------------------------------------------------------------------------------------

int WaveMetrics::waveWidth() const {
    // Zero, not negative, when the label column is wider than the view; clip sizes and scroll
    // limits build on this.
    return std::max(0, clampToInt(std::int64_t{width} - labelWidth));
}

int WaveMetrics::waveHeight() const {
    return std::max(0, clampToInt(std::int64_t{height} - rulerHeight));
}

int WaveMetrics::contentWidth() const {
    return clampToInt(std::int64_t{steps} * cellWidth);
}

int WaveMetrics::contentHeight() const {
    std::int64_t h = (std::int64_t{inputs} + outputs) * rowHeight;
    // The gap exists only between two groups, so a table with inputs alone or outputs alone has
    // its rows packed from the ruler down.
    if (bothGroups()) h += groupGap;
    return clampToInt(h);
}

int WaveMetrics::maxScrollX() const {
    return clampToInt(std::max<std::int64_t>(0, std::int64_t{contentWidth()} - waveWidth()));
}

int WaveMetrics::maxScrollY() const {
    return clampToInt(std::max<std::int64_t>(0, std::int64_t{contentHeight()} - waveHeight()));
}

int WaveMetrics::columnLeft(std::int64_t step) const {
    // Relative to the view, not the window. With labels of 128, cells of 16 and scrollX 40, step 5
    // starts at 128 + 80 - 40 = 168.
    return clampToInt(labelWidth + step * cellWidth - scrollX);
}

int WaveMetrics::rowTop(std::int64_t row) const {
    std::int64_t top = rulerHeight + row * rowHeight - scrollY;
    // Output rows follow the input rows in one numbering, so the gap shifts the first output and
    // those after it. rowAt must undo exactly this.
    if (row >= inputs && bothGroups()) top += groupGap;
    return clampToInt(top);
}

void WaveMetrics::visibleSteps(int& first, int& end) const {
    first = end = 0;
    if (cellWidth < 1) return;
    first = clampToInt(std::clamp<std::int64_t>(scrollX / cellWidth, 0, steps));
    // The range is half open and has one spare column, which the clip cuts off. With cells of 16,
    // scrollX 40 and a wave area of 100, first is 2 and end is 155 / 16 + 1 = 10, though the last
    // pixel lies in step 8.
    const std::int64_t last = (std::int64_t{scrollX} + waveWidth() + cellWidth - 1) / cellWidth + 1;
    end = clampToInt(std::max<std::int64_t>(0, std::min<std::int64_t>(steps, last)));
}

void WaveMetrics::visibleRows(int& first, int& end) const {
    // Row tops rise with the row, so both ends are found by bisection: the cost follows the view's
    // height, not the number of rows.
    const auto firstWhere = [this](auto&& pred) {
        int lo = 0, hi = rows();
        // Needs a predicate that turns from false to true once along the rows; if it holds for no
        // row, the result is rows().
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (pred(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // With a ruler of 20, rows of 22, scrollY 50, height 100 and a single group, row 1 ends at 14
    // and is hidden while row 2 ends at 36, so first is 2. Row 6 starts at 102, so end is 6.
    first = firstWhere([this](int r) { return std::int64_t{rowTop(r)} + rowHeight > rulerHeight; });
    end = firstWhere([this](int r) { return rowTop(r) >= height; });
    if (end < first) end = first;
}

int WaveMetrics::rowAt(int y) const {
    // Inverse of rowTop, giving -1 above the rows, in the gap and below the last row. It does not
    // test whether y lies in the ruler, where a scrolled view would yield a hidden row, so callers
    // check that first.
    if (rowHeight < 1 || rows() < 1) return -1;
    std::int64_t t = std::int64_t{y} - rulerHeight + scrollY;
    if (t < 0) return -1;
    const std::int64_t inputsHeight = std::int64_t{inputs} * rowHeight;
    if (t < inputsHeight) return static_cast<int>(t / rowHeight);
    std::int64_t u = t - inputsHeight;
    if (inputs > 0) {
        // With 3 inputs of 22 pixels, a gap of 7 and a ruler of 20, y 88 is 2 pixels into the gap
        // and gives -1, while y 95 is 2 pixels into row 3, the first output.
        if (outputs < 1 || u < groupGap) return -1;
        u -= groupGap;
    }
    if (u / rowHeight >= outputs) return -1;
    return inputs + static_cast<int>(u / rowHeight);
}

int WaveMetrics::stepAt(int x) const {
    if (cellWidth < 1 || steps < 1) return -1;
    // Once scrolled, an x over the label column can also map to a step, one hidden behind the
    // labels; mousePress rules that out before calling.
    const std::int64_t t = std::int64_t{x} - labelWidth + scrollX;
    if (t < 0 || t / cellWidth >= steps) return -1;
    return static_cast<int>(t / cellWidth);
}

// ---- HatchTexture ---------------------------------------------------------------------------------------

HatchTexture::~HatchTexture() {
    drop();
}

// In a cell 22 pixels high, row 0 has dots at x 3, 8 and 13, and row 1 at 4, 9 and 14. The texture
// and the dot by dot fallback share this test, so both give the same pattern.
bool HatchTexture::onStripe(int x, int y, int height) {
    // Dots at (d + k, k) for d = -height, -height + 5, ...: stripes 5 pixels apart, falling to the right.
    return (std::int64_t{x} - y + height) % kStripeSpacing == 0;
}

wy::TextureHandle HatchTexture::get(wy::IRenderer& renderer, int width, int height) {
    if (renderer_ == &renderer && handle_ != 0 && width_ == width && height_ == height) return handle_;
    // A refusal is remembered, so the cells that follow go straight to the fallback instead of
    // filling and uploading a buffer again.
    if (refused_) return 0;
    drop();
    constexpr int kMaxSide = 4096;
    // The limit also keeps the buffer below to at most 4096 × 4096 × 4 bytes, which is 64 MiB.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        refused_ = true;
        return 0;
    }
    // Starts as all zeros, so pixels between the stripes keep alpha 0 and the wave beneath shows
    // through.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                                     0);
    const wy::Color c = wave_palette::mismatch;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!onStripe(x, y, height)) continue;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(x)) *
                                      4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    handle_ = renderer.createTexture(width, height, pixels.data(), false);
    if (handle_ == 0) {
        refused_ = true;
        return 0;
    }
    // Set and registered only once the texture exists: a failed creation leaves nothing for drop
    // to undo.
    renderer_ = &renderer;
    renderer_->addResourceClient(this);
    width_ = width;
    height_ = height;
    return handle_;
}

void HatchTexture::drop() {
    // The renderer can be known while the handle is 0, after invalidateResources. The registration
    // must still be removed then, but there is no texture to destroy.
    if (renderer_ != nullptr) {
        if (handle_ != 0) renderer_->destroyTexture(handle_);
        renderer_->removeResourceClient(this);
    }
    renderer_ = nullptr;
    handle_ = 0;
    width_ = height_ = 0;
}

void HatchTexture::releaseResources() {
    // Forgets the renderer along with the handle, so a later drop neither destroys the texture nor
    // unregisters through that pointer.
    renderer_ = nullptr;
    handle_ = 0;
}

void HatchTexture::invalidateResources() {
    // The renderer stays known because the registration still stands. The next get finds no
    // handle, unregisters through drop and builds the texture anew.
    handle_ = 0;
}

// ---- WaveView: state ------------------------------------------------------------------------------------

WaveView::WaveView() {
    preferredSize = {kHintWidth, kHintHeight};
    horizontalPolicy = wy::ui::SizePolicy::Expanding;
    verticalPolicy = wy::ui::SizePolicy::Expanding;
}

WaveView::~WaveView() = default;

int WaveView::scaled(int v) const {
    if (skin == nullptr || !(skin->uiScale > 0.0f)) return v;
    // Adding 0.5 before the truncating cast rounds to the nearest pixel: 7 at a scale of 1.5 is
    // 10.5 and becomes 11. The clamp comes before the cast, since converting a double outside the
    // target's range is undefined.
    const double pixels = static_cast<double>(v) * static_cast<double>(skin->uiScale) + 0.5;
    return clampToInt(static_cast<std::int64_t>(std::clamp(pixels, -2147483648.0, 2147483647.0)));
}

WaveMetrics WaveView::metrics() const {
    WaveMetrics m;
    if (table != nullptr) {
        m.steps = countToInt(table->steps);
        m.inputs = countToInt(table->inputs);
        m.outputs = countToInt(table->outputs);
    }
    m.scrollX = scrollX;
    m.scrollY = scrollY;
    // This early return leaves width and height at their defaults and hands the offsets on
    // unclamped.
    if (skin == nullptr) {
        m.cellWidth = cellWidth;
        m.rowHeight = kDefaultRowHeight;
        m.rulerHeight = kDefaultRulerHeight;
        m.labelWidth = kDefaultLabelWidth;
        m.groupGap = kDefaultGroupGap;
        return m;
    }
    const int lineHeight = skin->lineHeight();
    m.cellWidth = scaled(cellWidth);
    // The text decides when it is taller than the design size: at scale 1, a line height of 18
    // gives max(22, 24) = 24.
    m.rowHeight = std::max(scaled(kRowHeight), lineHeight + scaled(kRowTextPad));
    m.rulerHeight = std::max(scaled(kRulerHeight), lineHeight + scaled(kRulerTextPad));
    int widest = 0;
    // Every row is measured, not just the visible ones, so the label column keeps its width while
    // the rows scroll.
    for (int r = 0; r < m.rows(); ++r) {
        const std::string& name = rowName(r);
        if (!name.empty()) widest = std::max(widest, skin->textWidth(name));
    }
    // Three pads: before the name, between name and marker, and after the marker. At scale 1, a
    // widest name of 60 and a marker of 20 give 104; a widest name of 20 gives 64, raised to the
    // minimum of 72.
    const std::int64_t wanted =
        std::int64_t{widest} + skin->textWidth("out") + 3 * std::int64_t{scaled(kLabelPad)};
    m.labelWidth =
        std::max(scaled(kMinLabelWidth), clampToInt(std::min<std::int64_t>(scaled(kMaxLabelWidth), wanted)));
    m.groupGap = scaled(kGroupGap);
    m.width = size.width;
    m.height = size.height;
    // Only the snapshot is clamped. The stored offsets may exceed the limits after a size or table
    // change until scrollTo or setTable writes them back.
    m.scrollX = std::clamp(scrollX, 0, m.maxScrollX());
    m.scrollY = std::clamp(scrollY, 0, m.maxScrollY());
    return m;
}

void WaveView::setTable(morl::SignalTable* newTable) {
    // The table is borrowed and must outlive its use here. Passing the same pointer does nothing,
    // so a table changed in place needs its own repaint and layout.
    if (newTable == table) return;
    table = newTable;
    const WaveMetrics m = metrics();
    if (m.scrollX != scrollX || m.scrollY != scrollY) {
        scrollX = m.scrollX;
        scrollY = m.scrollY;
        scrolled.emit();
    }
    update();
}

void WaveView::setRowNames(std::vector<std::string> inputs, std::vector<std::string> outputs) {
    inputNames = std::move(inputs);
    // References obtained from rowName end here, as they point into the replaced vectors.
    outputNames = std::move(outputs);
    update();
}

void WaveView::setRecording(bool value) {
    if (value == recording) return;
    recording = value;
    // Input cells are locked while recording, so a paint stroke ends at the switch, whereas
    // panning and scrubbing go on. With strokeChanged cleared, the button release that follows
    // does not emit edited.
    if (dragMode == kPainting) {
        dragMode = kIdle;
        lastCell = {};
    }
    strokeChanged = false;
}

void WaveView::setCursor(int step) {
    if (step == cursorStep) return;
    // The step is stored without a range check; drawCursor draws nothing for one outside the
    // table, such as -1. The signal comes last, so listeners already read the new step.
    cursorStep = step;
    update();
    cursorChanged.emit(step);
}

void WaveView::ensureStepVisible(int step) {
    const WaveMetrics m = metrics();
    if (step < 0 || step >= m.steps || m.cellWidth < 1) return;
    // Scrolls by the least amount. With cells of 16, a wave area of 100 and scrollX 40, step 1
    // aligns left at 16, step 5 is already visible and leaves 40, and step 10 ends at 176 and
    // aligns right at 76.
    std::int64_t a = std::int64_t{step} * m.cellWidth;
    const std::int64_t c = scrollX;
    if (a < c) {
        scrollTo(clampToInt(a), scrollY);
        return;
    }
    a += m.cellWidth;
    const int waveWidth = m.waveWidth();
    if (waveWidth > 0) a = c + waveWidth < a ? a - waveWidth : c;
    scrollTo(clampToInt(a), scrollY);
}

void WaveView::setCellWidth(int width, int anchorX) {
    width = std::clamp(width, kMinCellWidth, kMaxCellWidth);
    if (width == cellWidth) return;
    const WaveMetrics m0 = metrics();
    cellWidth = width;
    const WaveMetrics m1 = metrics();
    // A negative anchor stands for the left edge of the wave area, which keeps the first visible
    // position in place.
    if (anchorX < 0) anchorX = m0.labelWidth;
    std::int64_t x = m0.scrollX;
    if (m0.cellWidth >= 1 && m1.cellWidth >= 1) {
        const std::int64_t a = std::min(m0.width, anchorX);
        const std::int64_t offset = a > m0.labelWidth ? a - m0.labelWidth : 0;
        // Keeps the content under the anchor where it is. With scrollX 160 and the anchor 100
        // pixels into the waves, going from 16 to 20 pixel cells maps 260 to 325, so the new
        // offset is 225 and step 16.25 stays under the pointer.
        x = (m0.scrollX + offset) * m1.cellWidth / m0.cellWidth - offset;
        x = std::min(x, std::max<std::int64_t>(0, std::int64_t{m0.steps} * m1.cellWidth - m0.waveWidth()));
        if (x <= 0) x = 0;
    }
    scrollX = clampToInt(std::clamp<std::int64_t>(x, 0, m1.maxScrollX()));
    scrollY = std::clamp(scrollY, 0, m1.maxScrollY());
    update();
    // Emitted even if the offsets stayed the same, because the content width, and with it the
    // scroll bar's range, has changed.
    scrolled.emit();
}

void WaveView::scrollTo(int x, int y) {
    const WaveMetrics m = metrics();
    const int nx = std::clamp(x, 0, m.maxScrollX());
    const int ny = std::clamp(y, 0, m.maxScrollY());
    // Stopping on unchanged offsets is what ends the exchange between the view and the bars that
    // mirror it.
    if (nx == scrollX && ny == scrollY) return;
    scrollX = nx;
    scrollY = ny;
    update();
    scrolled.emit();
}

std::uint8_t WaveView::cellValue(int row, int step) const {
    // Only null and negative positions are answered here; the callers keep row and step below the
    // table's counts.
    if (table == nullptr || row < 0 || step < 0) return morl::SignalUndriven;
    const auto s = static_cast<std::uint32_t>(step);
    const auto r = static_cast<std::uint32_t>(row);
    if (r < table->inputs) return table->input(s, r);
    return table->output(s, r - table->inputs);
}

const std::string& WaveView::rowName(int row) const {
    static const std::string none;
    if (row < 0) return none;
    const int inputs = table == nullptr ? 0 : countToInt(table->inputs);
    const auto& names = row < inputs ? inputNames : outputNames;
    const std::size_t index = static_cast<std::size_t>(row < inputs ? row : row - inputs);
    // Fewer names than rows is allowed: the missing ones come back empty and the label column
    // shows a dash.
    return index < names.size() ? names[index] : none;
}

bool WaveView::setInputCell(int row, int step, std::uint8_t value) {
    if (table == nullptr || recording || row < 0 || step < 0) return false;
    const auto s = static_cast<std::uint32_t>(step);
    const auto r = static_cast<std::uint32_t>(row);
    // Output rows are refused along with steps past the end. An unchanged value also returns
    // false, so painting over equal cells does not count as an edit.
    if (r >= table->inputs || s >= table->steps || table->input(s, r) == value) return false;
    table->setInput(s, r, value);
    return true;
}

void WaveView::paintTo(int row, int step) {
    // A negative last cell means that no segment is open: the stroke has just begun, or the
    // pointer left the input rows and came back.
    if (lastCell.row < 0 || lastCell.step < 0) {
        if (setInputCell(row, step, paintValue)) {
            strokeChanged = true;
            update();
        }
        lastCell = {row, step};
        return;
    }
    // Bresenham on the (step, row) grid, both ends included: fast pointer moves leave no gaps.
    std::int64_t s = lastCell.step;
    std::int64_t r = lastCell.row;
    const std::int64_t ds = std::abs(std::int64_t{step} - s);
    const std::int64_t dr = std::abs(std::int64_t{row} - r);
    const int stepDir = step > s ? 1 : -1;
    const int rowDir = row > r ? 1 : -1;
    std::int64_t err = ds - dr;
    bool changed = false;
    for (;;) {
        if (setInputCell(static_cast<int>(r), static_cast<int>(s), paintValue)) changed = true;
        if (s == step && r == row) break;
        // Both tests use the error from before this round, which allows a diagonal move. From step
        // 2, row 0 to step 5, row 1, the cells painted are (2,0), (3,0), (4,1) and (5,1).
        const std::int64_t e2 = 2 * err;
        if (e2 >= -dr) {
            err -= dr;
            s += stepDir;
        }
        if (e2 <= ds) {
            err += ds;
            r += rowDir;
        }
    }
    lastCell = {row, step};
    if (changed) {
        strokeChanged = true;
        update();
    }
}

// ---- WaveView: drawing ----------------------------------------------------------------------------------

void WaveView::draw(const wy::ui::PaintContext& context) {
    if (skin == nullptr || context.renderer == nullptr) return;
    wy::IRenderer& renderer = *context.renderer;
    const WaveMetrics m = metrics();
    hatch_.beginPaint();
    fill(renderer, wave_palette::background, pos.x, pos.y, m.width, m.height);
    if (table == nullptr || m.rows() == 0) {
        const char* text = table == nullptr ? kNoCircuitText : kNoSignalsText;
        skin->drawText(renderer, {pos.x + m.width / 2, pos.y + m.height / 2}, text, 1, 1,
                       wave_palette::dimText);
        return;
    }
    // Partly scrolled cells and the spare column reach beyond the wave area; this clip keeps them
    // off the labels and the ruler.
    renderer.pushClip(pos.x + m.labelWidth, pos.y + m.rulerHeight, m.waveWidth(), m.waveHeight());
    drawGrid(renderer, m);
    drawWaves(renderer, m);
    drawCursor(renderer, m);
    renderer.popClip();
    // The ruler goes first and the labels second, because the label background covers the corner
    // above the rows too. The separators lie inside these two areas and would be painted over if
    // drawn earlier.
    drawRuler(renderer, m);
    drawLabels(renderer, m);
    fill(renderer, wave_palette::separator, std::int64_t{pos.x} + m.labelWidth - 1, pos.y, 1, m.height);
    fill(renderer, wave_palette::separator, pos.x, std::int64_t{pos.y} + m.rulerHeight - 1, m.width, 1);
}

void WaveView::drawGrid(wy::IRenderer& renderer, const WaveMetrics& m) {
    const int waveHeight = m.waveHeight();
    const std::int64_t top = std::int64_t{pos.y} + m.rulerHeight;
    int first = 0, end = 0;
    m.visibleSteps(first, end);
    if (waveHeight > 0) {
        for (int i = first; i < end; ++i) {
            const wy::Color* color = nullptr;
            if (i % 10 == 0)
                color = &wave_palette::majorGrid;
            else if (i % 5 == 0 || m.cellWidth >= kFineCellWidth)
                color = &wave_palette::minorGrid;
            if (color != nullptr)
                fill(renderer, *color, std::int64_t{pos.x} + m.columnLeft(i), top, 1, waveHeight);
        }
    }
    if (m.bothGroups() && m.waveWidth() > 0) {
        // Centres the line in the gap: with a gap of 7 it sits 7 - 3 - 1 = 3 pixels below the last
        // input row.
        const std::int64_t y = std::int64_t{m.rulerHeight} + std::int64_t{m.inputs} * m.rowHeight +
                               m.groupGap - m.scrollY - m.groupGap / 2 - 1;
        fill(renderer, wave_palette::majorGrid, std::int64_t{pos.x} + m.labelWidth, pos.y + y, m.waveWidth(),
             1);
    }
}

void WaveView::drawWaves(wy::IRenderer& renderer, const WaveMetrics& m) {
    const Levels levels(m.rowHeight);
    const int lw = levels.lineWidth;
    const int cw = m.cellWidth;
    // Dashes and spaces are equally long: a 16 pixel cell gets dashes of 4 at offsets 0 and 8.
    const int dash = cw >= 12 ? cw / 4 : 2;
    int firstStep = 0, endStep = 0, firstRow = 0, endRow = 0;
    m.visibleSteps(firstStep, endStep);
    m.visibleRows(firstRow, endRow);
    for (int row = firstRow; row < endRow; ++row) {
        const bool input = row < m.inputs;
        const wy::Color& rowColor = input ? wave_palette::inputWave : wave_palette::outputWave;
        const std::int64_t top = std::int64_t{pos.y} + m.rowTop(row);
        // The step just left of the visible range is read too, so that a change at the first
        // visible column still gets its vertical edge.
        std::uint8_t previous = firstStep > 0 ? cellValue(row, firstStep - 1) : morl::SignalUndriven;
        for (int step = firstStep; step < endStep; ++step) {
            const std::uint8_t value = cellValue(row, step);
            const std::int64_t left = std::int64_t{pos.x} + m.columnLeft(step);
            const bool driven = value == morl::SignalLow || value == morl::SignalHigh;
            if (driven) {
                fill(renderer, rowColor, left, top + levels.of(value), cw, lw);
            } else {
                for (int offset = 0; offset < cw; offset += 2 * dash)
                    fill(renderer, wave_palette::undriven, left + offset, top + levels.middle,
                         std::min(dash, cw - offset), lw);
            }
            // The edge stands at the column's left and includes the line width, so it covers both
            // levels: in a 22 pixel row, from 4 through 17. Step 0 has nothing to change from.
            if (step > 0 && value != previous) {
                const int a = levels.of(previous);
                const int b = levels.of(value);
                fill(renderer, driven ? rowColor : wave_palette::undriven, left, top + std::min(a, b), lw,
                     std::abs(a - b) + lw);
            }
            previous = value;
        }
    }
    // The hatching after every row's waves: no cell's waves reach into another cell, so the pixels are
    // those of hatching each cell in turn, and the textured quads come in one run instead of breaking
    // the renderer's batch at every cell.
    for (int row = showMismatches ? std::max(firstRow, m.inputs) : endRow; row < endRow; ++row) {
        const std::int64_t top = std::int64_t{pos.y} + m.rowTop(row);
        // Mismatches are looked up by output index. The loop starts no earlier than the first
        // output, so this cannot go negative; with showMismatches off it starts at endRow and does
        // nothing.
        const auto out = static_cast<std::uint32_t>(row - m.inputs);
        for (int step = firstStep; step < endStep; ++step)
            if (table->isMismatch(static_cast<std::uint32_t>(step), out))
                drawHatching(renderer, m, clampToInt(std::int64_t{pos.x} + m.columnLeft(step)),
                             clampToInt(top));
    }
}

void WaveView::drawHatching(wy::IRenderer& renderer, const WaveMetrics& m, int left, int top) {
    const int cw = m.cellWidth;
    const int rh = m.rowHeight;
    // The texture has exactly the cell's size, so one quad covers the cell without stretching the
    // stripes.
    if (const wy::TextureHandle pattern = hatch_.get(renderer, cw, rh); pattern != 0) {
        constexpr std::uint32_t kNoTint = 0xffffffffu;
        renderer.drawTexture(pattern, kNoTint, static_cast<float>(left), static_cast<float>(top),
                             static_cast<float>(cw), static_cast<float>(rh), 0, 0, 1, 1);
        return;
    }
    // No texture to be had: the same dots one by one.
    for (int k = 0; k < rh; ++k)
        for (int x = 0; x < cw; ++x)
            if (HatchTexture::onStripe(x, k, rh))
                fill(renderer, wave_palette::mismatch, std::int64_t{left} + x, std::int64_t{top} + k, 1, 1);
}

void WaveView::drawCursor(wy::IRenderer& renderer, const WaveMetrics& m) {
    if (cursorStep < 0 || cursorStep >= m.steps) return;
    const std::int64_t left = std::int64_t{pos.x} + m.columnLeft(cursorStep);
    const std::int64_t top = std::int64_t{pos.y} + m.rulerHeight;
    fill(renderer, wave_palette::cursorFill, left, top, m.cellWidth, m.waveHeight());
    fill(renderer, wave_palette::cursorLine, left, top, 1, m.waveHeight());
}

void WaveView::drawRuler(wy::IRenderer& renderer, const WaveMetrics& m) {
    fill(renderer, wave_palette::rulerBackground, pos.x, pos.y, m.width, m.rulerHeight);
    renderer.pushClip(pos.x + m.labelWidth, pos.y, m.waveWidth(), m.rulerHeight);
    const std::int64_t labelSpace = std::int64_t{skin->textWidth("000")} + scaled(kRulerLabelGap);
    // Doubles until a label fits: if 30 pixels are needed and cells are 2 wide, 10 steps give 20
    // and 20 steps give 40, so every 20th step is numbered.
    std::int64_t interval = 10;
    while (interval * m.cellWidth < labelSpace && interval <= kMaxRulerInterval) interval *= 2;
    const int majorTick = m.rulerHeight / 3;
    const int minorTick = m.rulerHeight / 5;
    const std::int64_t bottom = std::int64_t{pos.y} + m.rulerHeight;
    int first = 0, end = 0;
    m.visibleSteps(first, end);
    for (int i = first; i < end; ++i) {
        const std::int64_t left = std::int64_t{pos.x} + m.columnLeft(i);
        if (i % 5 == 0) {
            const int tick = i % 10 == 0 ? majorTick : minorTick;
            fill(renderer, wave_palette::separator, left, bottom - tick, 1, tick);
        }
        if (i % interval == 0)
            skin->drawText(renderer, {clampToInt(left + scaled(kRulerLabelInset)), pos.y + m.rulerHeight / 2},
                           std::to_string(i), 0, 1, wave_palette::dimText);
    }
    renderer.popClip();
}

void WaveView::drawLabels(wy::IRenderer& renderer, const WaveMetrics& m) {
    fill(renderer, wave_palette::labelBackground, pos.x, pos.y, m.labelWidth, m.height);
    // The ruler is already drawn, so rows scrolled partly beneath it must be clipped here;
    // overlong names are cut at the column's edge as well.
    renderer.pushClip(pos.x, pos.y + m.rulerHeight, m.labelWidth, m.waveHeight());
    int first = 0, end = 0;
    m.visibleRows(first, end);
    const int nameX = pos.x + scaled(kLabelPad);
    const int markerX = clampToInt(std::int64_t{pos.x} + m.labelWidth - scaled(kLabelPad));
    for (int row = first; row < end; ++row) {
        const int y = clampToInt(std::int64_t{pos.y} + m.rowTop(row) + m.rowHeight / 2);
        const std::string& name = rowName(row);
        skin->drawText(renderer, {nameX, y}, name.empty() ? "-" : name, 0, 1, wave_palette::labelText);
        if (row < m.inputs)
            skin->drawText(renderer, {markerX, y}, "in", 2, 1, wave_palette::dimText);
        else
            skin->drawText(renderer, {markerX, y}, "out", 2, 1, wave_palette::outputWave);
    }
    renderer.popClip();
}

// ---- WaveView: input ------------------------------------------------------------------------------------

void WaveView::mousePress(const wy::ui::MouseEvent& event) {
    const int x = clampToInt(std::int64_t{event.pos.x} - pos.x);
    const int y = clampToInt(std::int64_t{event.pos.y} - pos.y);
    if (event.button == kMiddleButton) {
        dragMode = kPanning;
        // Keeps the pointer and the offsets of the press; mouseMove works from these rather than
        // from the previous move.
        panStart = {x, y, scrollX, scrollY};
        return;
    }
    if (table == nullptr) return;
    const WaveMetrics m = metrics();
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) return;
    if (x < m.labelWidth) return;
    const int step = m.stepAt(x);
    if (y < m.rulerHeight) {
        if (event.button != kLeftButton && event.button != kRightButton) return;
        // Scrubbing starts even past the last step: the cursor stays put, and a following move
        // takes the nearest step.
        dragMode = kScrubbing;
        if (step >= 0) setCursor(step);
        return;
    }
    if (step < 0) {
        if (event.button == kRightButton) dragMode = kScrubbing;
        return;
    }
    if (event.button == kRightButton) {
        dragMode = kScrubbing;
        setCursor(step);
        return;
    }
    if (event.button != kLeftButton) return;
    const int row = m.rowAt(y);
    if (row < 0) return;
    if (recording) {
        message.emit(kRecordingMessage);
        return;
    }
    if (row >= m.inputs) {
        message.emit(kOutputMessage);
        return;
    }
    // The value is chosen once, from the pressed cell, and the whole stroke writes it, so dragging
    // over mixed cells makes them equal instead of advancing each one.
    paintValue = morl::nextSignalValue(cellValue(row, step));
    dragMode = kPainting;
    lastCell = {};
    paintTo(row, step);
}

void WaveView::mouseMove(const wy::ui::MouseEvent& event) {
    if (dragMode == kIdle) return;
    const int x = clampToInt(std::int64_t{event.pos.x} - pos.x);
    const int y = clampToInt(std::int64_t{event.pos.y} - pos.y);
    if (dragMode == kPanning) {
        // Measured from the press, so moves clamped at an edge do not add up: pressed at x 300
        // with offset 100, a pointer at 260 gives 140 whatever came between.
        scrollTo(clampToInt(std::int64_t{panStart.scrollX} + panStart.x - x),
                 clampToInt(std::int64_t{panStart.scrollY} + panStart.y - y));
        return;
    }
    if (dragMode != kPainting && dragMode != kScrubbing) return;
    WaveMetrics m = metrics();
    // Outside the wave area, each move event scrolls by one column, and when painting by one row
    // as well, so a drag can go beyond what is visible.
    int dx = 0, dy = 0;
    if (x < m.labelWidth)
        dx = -m.cellWidth;
    else if (x >= m.width)
        dx = m.cellWidth;
    if (dragMode == kPainting) {
        if (y < m.rulerHeight)
            dy = -m.rowHeight;
        else if (y >= m.height)
            dy = m.rowHeight;
    }
    if (dx != 0 || dy != 0) {
        scrollTo(clampToInt(std::int64_t{scrollX} + dx), clampToInt(std::int64_t{scrollY} + dy));
        // The offsets have just changed, so the step and row below must come from a fresh
        // snapshot.
        m = metrics();
    }
    if (m.cellWidth < 1 || m.steps < 1) {
        if (dragMode == kPainting) lastCell = {};
        return;
    }
    const std::int64_t t = std::int64_t{x} - m.labelWidth + m.scrollX;
    // Unlike stepAt, positions outside are drawn to the nearest step: with 10 steps of 16 pixels,
    // 272 pixels in would be step 17 and becomes 9.
    const int step = t < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(t / m.cellWidth, m.steps - 1));
    if (dragMode == kScrubbing) {
        setCursor(step);
        return;
    }
    // Over outputs, the gap or outside the view the segment is closed, so that coming back does
    // not paint a line across the cells skipped.
    const int row = y >= m.rulerHeight && y < m.height ? m.rowAt(y) : -1;
    if (row >= 0 && row < m.inputs)
        paintTo(row, step);
    else
        lastCell = {};
}

void WaveView::mouseRelease(const wy::ui::MouseEvent&) {
    dragMode = kIdle;
    lastCell = {};
    if (!strokeChanged) return;
    // Cleared before the signal, so a handler that calls back into the view finds the stroke
    // finished.
    strokeChanged = false;
    edited.emit();
}

bool WaveView::wheel(const wy::ui::MouseEvent& event) {
    const float d = event.wheelDelta;
    // Written so that a NaN delta is refused along with zero. Only the sign is used below, so one
    // event counts as one notch whatever its size.
    if (table == nullptr || !(d > 0.0f || d < 0.0f)) return false;
    const int dir = d > 0.0f ? 1 : -1;
    if (event.ctrl) {
        const int before = cellWidth;
        int width = dir > 0 ? before * 5 / 4 : before * 4 / 5;
        // Integer division can stall the zoom: 3 * 5 / 4 is 3 again, so the width moves by one
        // instead. From 16 it goes to 20, and back to 16.
        if (width == before) width = before + dir;
        setCellWidth(std::clamp(width, kMinCellWidth, kMaxCellWidth),
                     clampToInt(std::int64_t{event.pos.x} - pos.x));
        return cellWidth != before;
    }
    // Rows take the wheel while they overflow; with Shift, or when they all fit, it moves along
    // the steps, 96 pixels per event for 16 pixel cells. The result is false at a limit, where
    // nothing moved.
    const int beforeX = scrollX;
    const int beforeY = scrollY;
    const WaveMetrics m = metrics();
    // A positive delta moves toward the first step and the first row.
    if (!event.shift && m.contentHeight() > m.waveHeight())
        scrollTo(scrollX,
                 clampToInt(std::int64_t{scrollY} - std::int64_t{kWheelRowsPerNotch} * dir * m.rowHeight));
    else
        scrollTo(clampToInt(std::int64_t{scrollX} - std::int64_t{kWheelStepsPerNotch} * dir * m.cellWidth),
                 scrollY);
    return scrollX != beforeX || scrollY != beforeY;
}

} // namespace editor
