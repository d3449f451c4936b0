// The wave view: its geometry, what it draws (waves, hatching, grid, ruler, labels, cursor), painting and
// scrubbing with the mouse, zooming and scrolling with the wheel, and long recordings at large zoom.
#include "wave_view.h"

#include "morl/signals.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using editor::WaveMetrics;
using editor::WaveView;
using testing::ElementsAre;
namespace palette = editor::wave_palette;

constexpr int kX = 10; // the view's position, so that every coordinate is checked relative to it
constexpr int kY = 5;

std::uint32_t packed(const wy::Color& c) {
    return wy::packColor(c);
}

wy::ui::MouseEvent mouse(int x, int y, int button = 0) {
    wy::ui::MouseEvent e;
    e.pos = {kX + x, kY + y};
    e.button = button;
    return e;
}

wy::ui::MouseEvent wheelAt(int x, float delta, bool ctrl = false, bool shift = false) {
    wy::ui::MouseEvent e = mouse(x, 50);
    e.wheelDelta = delta;
    e.ctrl = ctrl;
    e.shift = shift;
    return e;
}

// Rects of one colour in the renderer's log, as integer rectangles.
std::vector<wy::Rect> fills(const wy::test::RecordingRenderer& r, const wy::Color& color) {
    std::vector<wy::Rect> out;
    for (const wy::test::RendererCall& c : r.only("fillRect"))
        if (c.color == packed(color)) out.push_back(c.rect());
    return out;
}

bool hasFill(const wy::test::RecordingRenderer& r, const wy::Color& color, const wy::Rect& rect) {
    const std::vector<wy::Rect> f = fills(r, color);
    return std::find(f.begin(), f.end(), rect) != f.end();
}

std::vector<std::string> texts(const wy::test::TestSkin& skin) {
    std::vector<std::string> out;
    for (const auto& d : skin.draws)
        if (d.op == "drawText") out.push_back(d.text);
    return out;
}

// 2 inputs (a, b), 1 output (y), 10 steps, in a 252 × 93 view: every row fits exactly.
struct Fixture {
    wy::test::TestSkin skin;
    wy::test::RecordingRenderer renderer;
    wy::test::RecordingRepaintSink sink;
    morl::SignalTable table;
    std::shared_ptr<WaveView> view = std::make_shared<WaveView>();
    int cursorSignals = 0;
    int lastCursor = -100;
    int editedSignals = 0;
    int scrolledSignals = 0;
    std::vector<std::string> messages;

    explicit Fixture(int steps = 10, int inputs = 2, int outputs = 1, wy::Size size = {252, 93}) {
        table.reset(static_cast<std::uint32_t>(inputs), static_cast<std::uint32_t>(outputs));
        table.resize(static_cast<std::uint32_t>(steps));
        view->setSkin(&skin);
        view->host = &sink;
        view->pos = {kX, kY};
        view->size = size;
        view->setTable(&table);
        view->setRowNames({"a", "b"}, {"y"});
        view->cursorChanged.connect([this](int s) {
            ++cursorSignals;
            lastCursor = s;
        });
        view->edited.connect([this] { ++editedSignals; });
        view->scrolled.connect([this] { ++scrolledSignals; });
        view->message.connect([this](std::string m) { messages.push_back(m); });
    }

    void paint() {
        renderer.calls.clear();
        skin.draws.clear();
        view->render(renderer, {-10000, -10000, 20000, 20000});
    }
};

TEST(WaveView, ConstructionState) {
    WaveView v;
    EXPECT_EQ(v.sizeHint(), (wy::Size{240, 120}));
    EXPECT_EQ(v.horizontalPolicy, wy::ui::SizePolicy::Expanding);
    EXPECT_EQ(v.verticalPolicy, wy::ui::SizePolicy::Expanding);
    EXPECT_EQ(v.cursorStep, -1);
    EXPECT_EQ(v.cellWidth, 18);
    EXPECT_EQ(v.dragMode, 0);
    EXPECT_EQ(v.lastCell.row, -1);
    EXPECT_EQ(v.lastCell.step, -1);
    EXPECT_FALSE(v.acceptsFocus());
}

TEST(WaveView, MetricsAtScaleOneAndTwoAndWithoutSkin) {
    Fixture f;
    WaveMetrics m = f.view->metrics();
    EXPECT_EQ(m.steps, 10);
    EXPECT_EQ(m.inputs, 2);
    EXPECT_EQ(m.outputs, 1);
    EXPECT_EQ(m.cellWidth, 18);
    EXPECT_EQ(m.rowHeight, 22);
    EXPECT_EQ(m.rulerHeight, 20);
    EXPECT_EQ(m.groupGap, 7);
    EXPECT_EQ(m.labelWidth, 72);
    EXPECT_EQ(m.width, 252);
    EXPECT_EQ(m.height, 93);
    EXPECT_EQ(m.contentHeight(), 73);
    EXPECT_EQ(m.waveWidth(), 180);

    // The widest name plus "out" plus 3 × 8, held within 72..240.
    f.view->setRowNames({"abcdefgh", "b"}, {"y"});
    EXPECT_EQ(f.view->metrics().labelWidth, 80 + 30 + 24);
    f.view->setRowNames({std::string(40, 'n')}, {});
    EXPECT_EQ(f.view->metrics().labelWidth, 240);

    // A tall font raises the rows and the ruler.
    f.skin.lineHeightPx = 20;
    m = f.view->metrics();
    EXPECT_EQ(m.rowHeight, 26);
    EXPECT_EQ(m.rulerHeight, 24);
    f.skin.lineHeightPx = 14;

    f.skin.uiScale = 2.0f;
    f.view->setRowNames({"a", "b"}, {"y"});
    m = f.view->metrics();
    EXPECT_EQ(m.cellWidth, 36);
    EXPECT_EQ(m.rowHeight, 44);
    EXPECT_EQ(m.rulerHeight, 40);
    EXPECT_EQ(m.labelWidth, 144);
    EXPECT_EQ(m.groupGap, 14);

    f.skin.uiScale = 1.25f; // S(v) rounds half up: 18 × 1.25 = 22.5 → 23
    EXPECT_EQ(f.view->metrics().cellWidth, 23);
    EXPECT_EQ(f.view->metrics().groupGap, 9);

    // Without a skin: the unscaled defaults, and the offsets unclamped.
    WaveView bare;
    bare.table = &f.table;
    bare.scrollX = 5000;
    m = bare.metrics();
    EXPECT_EQ(m.cellWidth, 18);
    EXPECT_EQ(m.rowHeight, 22);
    EXPECT_EQ(m.rulerHeight, 20);
    EXPECT_EQ(m.labelWidth, 128);
    EXPECT_EQ(m.groupGap, 7);
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(m.scrollX, 5000);
}

TEST(WaveView, RowUnderY) {
    Fixture f;
    const WaveMetrics m = f.view->metrics();
    struct Case {
        int y, row;
    };
    const Case cases[] = {{0, -1},  {19, -1}, {20, 0}, {41, 0}, {42, 1},  {63, 1},
                          {64, -1}, {70, -1}, {71, 2}, {92, 2}, {93, -1}, {500, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(m.rowAt(c.y), c.row);
    }
    // Outputs only: no gap; inputs only: nothing below them.
    Fixture outputsOnly(10, 0, 2);
    EXPECT_EQ(outputsOnly.view->metrics().rowAt(20), 0);
    EXPECT_EQ(outputsOnly.view->metrics().rowAt(42), 1);
    Fixture inputsOnly(10, 2, 0);
    EXPECT_EQ(inputsOnly.view->metrics().rowAt(63), 1);
    EXPECT_EQ(inputsOnly.view->metrics().rowAt(64), -1);
}

TEST(WaveView, DrawOrderAndFrame) {
    Fixture f;
    f.paint();
    const std::vector<std::string> ops = f.renderer.ops();
    ASSERT_GE(ops.size(), 10u);
    // render's own clip, then the background first.
    EXPECT_EQ(ops[0], "pushClip");
    EXPECT_EQ(f.renderer.calls[1].op, "fillRect");
    EXPECT_EQ(f.renderer.calls[1].color, packed(palette::background));
    EXPECT_EQ(f.renderer.calls[1].rect(), (wy::Rect{kX, kY, 252, 93}));
    // The wave area clip, then the ruler with its clip, the label column with its clip, two separators.
    const std::vector<wy::test::RendererCall> clips = f.renderer.only("pushClip");
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_EQ(clips[1].clip, (wy::Rect{kX + 72, kY + 20, 180, 73}));
    EXPECT_EQ(clips[2].clip, (wy::Rect{kX + 72, kY, 180, 20}));
    EXPECT_EQ(clips[3].clip, (wy::Rect{kX, kY + 20, 72, 73}));
    const auto& calls = f.renderer.calls;
    const std::size_t n = calls.size();
    EXPECT_EQ(calls[n - 1].op, "popClip"); // render's own
    EXPECT_EQ(calls[n - 2].rect(), (wy::Rect{kX, kY + 19, 252, 1}));
    EXPECT_EQ(calls[n - 3].rect(), (wy::Rect{kX + 71, kY, 1, 93}));
    EXPECT_EQ(calls[n - 2].color, packed(palette::separator));
    EXPECT_EQ(calls[n - 3].color, packed(palette::separator));
    EXPECT_TRUE(hasFill(f.renderer, palette::rulerBackground, {kX, kY, 252, 20}));
    EXPECT_TRUE(hasFill(f.renderer, palette::labelBackground, {kX, kY, 72, 93}));
    // The rule between inputs and outputs lies at y 67.
    EXPECT_TRUE(hasFill(f.renderer, palette::majorGrid, {kX + 72, kY + 67, 180, 1}));
}

TEST(WaveView, EmptyViewsShowTheirText) {
    Fixture f;
    f.view->setTable(nullptr);
    f.paint();
    EXPECT_EQ(fills(f.renderer, palette::background).size(), 1u);
    EXPECT_EQ(f.renderer.only("fillRect").size(), 1u);
    ASSERT_EQ(f.skin.draws.size(), 1u);
    EXPECT_EQ(f.skin.draws[0].text, "No circuit built");
    EXPECT_EQ(f.skin.draws[0].rect.x, kX + 126);
    EXPECT_EQ(f.skin.draws[0].rect.y, kY + 46);
    EXPECT_EQ(f.skin.draws[0].color, palette::dimText);

    morl::SignalTable empty;
    empty.reset(0, 0);
    empty.resize(5);
    f.view->setTable(&empty);
    f.paint();
    EXPECT_THAT(texts(f.skin), ElementsAre("No signals - build the circuit or add steps"));

    // Without a skin nothing is drawn at all.
    WaveView bare;
    bare.size = {100, 100};
    wy::test::RecordingRenderer r;
    bare.render(r, {0, 0, 100, 100});
    EXPECT_TRUE(r.only("fillRect").empty());
}

TEST(WaveView, LevelsDashesAndEdgesAtRowHeight22) {
    Fixture f;
    // Input a: 1, 0, 2, 1 ...; the row's top T is 20.
    f.table.setInput(0, 0, 1);
    f.table.setInput(1, 0, 0);
    f.table.setInput(2, 0, 2);
    f.table.setInput(3, 0, 1);
    f.paint();
    const int T = kY + 20;
    const int L = kX + 72;
    EXPECT_TRUE(hasFill(f.renderer, palette::inputWave, {L, T + 4, 18, 1}));       // level 1
    EXPECT_TRUE(hasFill(f.renderer, palette::inputWave, {L + 18, T + 17, 18, 1})); // level 0
    // Value 2: dashes at offsets 0, 8, 16, widths 4, 4, 2, at T + 11.
    std::vector<wy::Rect> dashes;
    for (const wy::Rect& r : fills(f.renderer, palette::undriven))
        if (r.height == 1 && r.x >= L + 36 && r.x < L + 54 && r.y == T + 11) dashes.push_back(r);
    EXPECT_THAT(dashes, ElementsAre(wy::Rect{L + 36, T + 11, 4, 1}, wy::Rect{L + 44, T + 11, 4, 1},
                                    wy::Rect{L + 52, T + 11, 2, 1}));
    // Edges: 1 → 0 in the row colour from level 1 to level 0; 0 → 2 in the undriven colour; 2 → 1 back.
    EXPECT_TRUE(hasFill(f.renderer, palette::inputWave, {L + 18, T + 4, 1, 14}));
    EXPECT_TRUE(hasFill(f.renderer, palette::undriven, {L + 36, T + 11, 1, 7}));
    EXPECT_TRUE(hasFill(f.renderer, palette::inputWave, {L + 54, T + 4, 1, 8}));
    // No edge before the first step, none between equal values (steps 4..9 hold 0 after step 3's 1).
    EXPECT_FALSE(hasFill(f.renderer, palette::inputWave, {L, T + 4, 1, 14}));
    EXPECT_FALSE(hasFill(f.renderer, palette::inputWave, {L + 5 * 18, T + 4, 1, 14}));
    // Output rows draw in the output colour, below the gap.
    EXPECT_TRUE(hasFill(f.renderer, palette::outputWave, {L, kY + 71 + 17, 18, 1}));
}

TEST(WaveView, LevelsAtScaleTwo) {
    Fixture f(10, 2, 1, {600, 300});
    f.skin.uiScale = 2.0f;
    f.table.setInput(0, 0, 1);
    f.table.setInput(1, 0, 0);
    f.table.setInput(2, 0, 2);
    f.paint();
    const WaveMetrics m = f.view->metrics();
    ASSERT_EQ(m.rowHeight, 44);
    const int T = kY + m.rulerHeight;
    const int L = kX + m.labelWidth;
    EXPECT_TRUE(hasFill(f.renderer, palette::inputWave, {L, T + 8, 36, 3}));
    EXPECT_TRUE(hasFill(f.renderer, palette::inputWave, {L + 36, T + 33, 36, 3}));
    EXPECT_TRUE(hasFill(f.renderer, palette::undriven, {L + 72, T + 21, 9, 3}));  // dash = 36 / 4
    EXPECT_TRUE(hasFill(f.renderer, palette::inputWave, {L + 36, T + 8, 3, 28})); // edge 8..33 + 3
}

// The stripes as the hatching rule states them: dots at (d + k, k) for d = -h, -h + 5, ... below w.
std::vector<bool> ruleStripes(int w, int h) {
    std::vector<bool> dots(static_cast<std::size_t>(w * h), false);
    for (int d = -h; d < w; d += 5)
        for (int k = 0; k < h; ++k)
            if (d + k >= 0 && d + k < w) dots[static_cast<std::size_t>(k * w + d + k)] = true;
    return dots;
}

TEST(WaveView, MismatchHatchingCoversExactlyTheStripes) {
    Fixture f;
    f.table.setExpected(3, 0, 1); // recorded 0: a mismatch at step 3
    f.paint();
    const std::vector<wy::test::RendererCall> quads = f.renderer.only("drawTexture");
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].rect(), (wy::Rect{kX + 72 + 3 * 18, kY + 71, 18, 22}));
    EXPECT_EQ(quads[0].color, 0xffffffffu);
    EXPECT_EQ(quads[0].s0, 0.0f);
    EXPECT_EQ(quads[0].s1, 1.0f);
    const std::vector<std::uint8_t>& px = f.renderer.createdPixels.at(quads[0].texture);
    ASSERT_EQ(px.size(), 18u * 22u * 4u);
    const std::vector<bool> want = ruleStripes(18, 22);
    int dots = 0;
    for (int i = 0; i < 18 * 22; ++i) {
        const wy::Color c{px[4 * i], px[4 * i + 1], px[4 * i + 2], px[4 * i + 3]};
        const bool dot = c == palette::mismatch;
        EXPECT_TRUE(dot || c.a == 0) << i;
        EXPECT_EQ(dot, want[static_cast<std::size_t>(i)]) << "pixel " << i % 18 << "," << i / 18;
        dots += dot;
    }
    EXPECT_EQ(dots, 78);
    // (0, 2) lies on the stripe of offset -2 = -22 + 4 × 5; (0, 0) on none.
    EXPECT_TRUE(want[2 * 18 + 0]);  // (0, 2): d = -2
    EXPECT_FALSE(want[0 * 18 + 0]); // (0, 0): d = 0 is not -22 + 5j

    // The pattern is made once per cell size and renderer.
    f.table.setExpected(5, 0, 1);
    f.paint();
    EXPECT_EQ(f.renderer.only("drawTexture").size(), 2u);
    EXPECT_TRUE(f.renderer.only("createTexture").empty());
    // A matching expectation or no expectation draws no hatching.
    f.table.setExpected(3, 0, 0);
    f.table.setExpected(5, 0, 2);
    f.paint();
    EXPECT_TRUE(f.renderer.only("drawTexture").empty());
}

// A renderer that cannot make textures.
class NoTextureRenderer : public wy::test::RecordingRenderer {
public:
    int asked = 0;
    TextureHandle createTexture(int, int, const void*, bool) override {
        ++asked;
        return 0;
    }
};

TEST(WaveView, HatchingFallsBackToDotsWithoutTextures) {
    Fixture f;
    NoTextureRenderer r;
    f.table.setExpected(0, 0, 1);
    f.view->render(r, {-10000, -10000, 20000, 20000});
    EXPECT_EQ(r.asked, 1);
    const std::vector<wy::Rect> dots = fills(r, palette::mismatch);
    ASSERT_EQ(dots.size(), 78u);
    const std::vector<bool> want = ruleStripes(18, 22);
    for (const wy::Rect& d : dots) {
        EXPECT_EQ(d.width, 1);
        EXPECT_EQ(d.height, 1);
        EXPECT_TRUE(want[static_cast<std::size_t>((d.y - kY - 71) * 18 + d.x - kX - 72)]);
    }
    // Several mismatching cells: the renderer is asked once a frame, and every cell gets its dots.
    f.table.setExpected(1, 0, 1);
    f.table.setExpected(2, 0, 1);
    r.calls.clear();
    f.view->render(r, {-10000, -10000, 20000, 20000});
    EXPECT_EQ(r.asked, 2);
    EXPECT_EQ(fills(r, palette::mismatch).size(), 3u * 78u);
}

TEST(WaveView, TheHatchTextureFollowsCellSizeAndRenderer) {
    Fixture f;
    f.table.setExpected(0, 0, 1);
    f.paint();
    const wy::TextureHandle first = f.renderer.only("drawTexture").at(0).texture;
    f.view->setCellWidth(22);
    f.paint();
    EXPECT_EQ(f.renderer.only("destroyTexture").size(), 1u);
    EXPECT_EQ(f.renderer.only("createTexture").size(), 1u);
    EXPECT_NE(f.renderer.only("drawTexture").at(0).texture, first);
    {
        // A renderer that goes away takes its texture along; the view makes a new one in the next.
        wy::test::RecordingRenderer other;
        f.view->render(other, {-10000, -10000, 20000, 20000});
        EXPECT_EQ(other.only("createTexture").size(), 1u);
    }
    f.paint();
    EXPECT_EQ(f.renderer.only("createTexture").size(), 1u);
}

TEST(WaveView, StepLinesFollowTheCellWidth) {
    Fixture f(30, 2, 1, {400, 93});
    const auto lines = [&f] {
        std::vector<int> steps;
        for (const wy::test::RendererCall& c : f.renderer.only("fillRect")) {
            const wy::Rect r = c.rect();
            const bool grid = c.color == packed(palette::minorGrid) || c.color == packed(palette::majorGrid);
            if (grid && r.width == 1 && r.y == kY + 20) steps.push_back(r.x);
        }
        return steps;
    };
    f.paint();
    // Every step at 18 px: the visible range runs one column past the 328 px area (steps 0..19).
    EXPECT_EQ(lines().size(), 20u);
    EXPECT_TRUE(hasFill(f.renderer, palette::majorGrid, {kX + 72 + 10 * 18, kY + 20, 1, 73}));
    EXPECT_TRUE(hasFill(f.renderer, palette::minorGrid, {kX + 72 + 18, kY + 20, 1, 73}));
    f.view->setCellWidth(7);
    f.paint();
    const int L = kX + 72;
    EXPECT_THAT(lines(), ElementsAre(L, L + 35, L + 70, L + 105, L + 140, L + 175));
}

TEST(WaveView, CursorIsDrawnOnlyWithinTheTable) {
    Fixture f;
    f.view->setCursor(3);
    EXPECT_EQ(f.cursorSignals, 1);
    EXPECT_EQ(f.lastCursor, 3);
    f.paint();
    EXPECT_TRUE(hasFill(f.renderer, palette::cursorFill, {kX + 72 + 54, kY + 20, 18, 73}));
    EXPECT_TRUE(hasFill(f.renderer, palette::cursorLine, {kX + 72 + 54, kY + 20, 1, 73}));
    f.view->setCursor(3);
    EXPECT_EQ(f.cursorSignals, 1);
    f.view->setCursor(15);
    EXPECT_EQ(f.view->cursorStep, 15);
    EXPECT_EQ(f.cursorSignals, 2);
    f.paint();
    EXPECT_TRUE(fills(f.renderer, palette::cursorFill).empty());
    EXPECT_TRUE(fills(f.renderer, palette::cursorLine).empty());
}

TEST(WaveView, RulerTicksAndLabelInterval) {
    Fixture f(200, 1, 0, {600, 60});
    f.paint();
    // Labels every 10th step at L + 3, vertically centred on 10; ticks on the bottom edge.
    std::vector<std::string> numbers;
    for (const auto& d : f.skin.draws)
        if (d.op == "drawText" && d.color == palette::dimText && d.text != "in") numbers.push_back(d.text);
    ASSERT_GE(numbers.size(), 3u);
    EXPECT_EQ(numbers[0], "0");
    EXPECT_EQ(numbers[1], "10");
    EXPECT_EQ(numbers[2], "20");
    EXPECT_EQ(f.skin.draws[0].rect.x, kX + 72 + 3);
    EXPECT_EQ(f.skin.draws[0].rect.y, kY + 10);
    EXPECT_EQ(f.skin.draws[0].state, 0);
    EXPECT_EQ(f.skin.draws[0].vAlign, 1);
    EXPECT_TRUE(hasFill(f.renderer, palette::separator, {kX + 72, kY + 20 - 6, 1, 6}));      // step 0
    EXPECT_TRUE(hasFill(f.renderer, palette::separator, {kX + 72 + 90, kY + 20 - 4, 1, 4})); // step 5
    EXPECT_FALSE(hasFill(f.renderer, palette::separator, {kX + 72 + 18, kY + 20 - 4, 1, 4}));

    // At half scale a 4-unit column is 2 px: 10 × 2 is below "000" + 3, so the interval doubles to 20.
    f.skin.uiScale = 0.5f;
    f.view->setCellWidth(4);
    f.paint();
    numbers.clear();
    for (const auto& d : f.skin.draws)
        if (d.op == "drawText" && d.color == palette::dimText && d.text != "in") numbers.push_back(d.text);
    ASSERT_GE(numbers.size(), 3u);
    EXPECT_EQ(numbers[1], "20");
    EXPECT_EQ(numbers[2], "40");
}

TEST(WaveView, LabelColumnNamesAndMarkers) {
    Fixture f;
    f.view->setRowNames({"a", ""}, {}); // b empty, the output without a name
    f.paint();
    struct Want {
        std::string text;
        int x, y, hAlign;
        wy::Color color;
    };
    const std::vector<Want> want = {
        {"a", kX + 8, kY + 31, 0, palette::labelText}, {"in", kX + 64, kY + 31, 2, palette::dimText},
        {"-", kX + 8, kY + 53, 0, palette::labelText}, {"in", kX + 64, kY + 53, 2, palette::dimText},
        {"-", kX + 8, kY + 82, 0, palette::labelText}, {"out", kX + 64, kY + 82, 2, palette::outputWave}};
    std::vector<wy::test::SkinDrawCall> labels;
    for (const auto& d : f.skin.draws)
        if (d.op == "drawText" && d.rect.x < kX + 72) labels.push_back(d);
    ASSERT_EQ(labels.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(labels[i].text, want[i].text);
        EXPECT_EQ(labels[i].rect.x, want[i].x);
        EXPECT_EQ(labels[i].rect.y, want[i].y);
        EXPECT_EQ(labels[i].state, want[i].hAlign);
        EXPECT_EQ(labels[i].vAlign, 1);
        EXPECT_EQ(labels[i].color, want[i].color);
    }
}

TEST(WaveView, ZeroStepsDrawLabelsAndNoCells) {
    Fixture f(0);
    f.paint();
    EXPECT_EQ(texts(f.skin).size(), 6u); // three names, three markers
    EXPECT_TRUE(fills(f.renderer, palette::inputWave).empty());
    EXPECT_TRUE(fills(f.renderer, palette::minorGrid).empty());
    // Presses in the wave area change nothing; the right button still enters scrubbing.
    f.view->mousePress(mouse(100, 30, 0));
    EXPECT_EQ(f.view->dragMode, 0);
    f.view->mousePress(mouse(100, 30, 1));
    EXPECT_EQ(f.view->dragMode, 2);
    EXPECT_EQ(f.cursorSignals, 0);
}

// ---- painting -------------------------------------------------------------------------------------------

// The centre of cell (row, step) of the fixture, relative to the view.
wy::Pos cellAt(int row, int step) {
    const int top = row < 2 ? 20 + row * 22 : 71 + (row - 2) * 22;
    return {72 + step * 18 + 9, top + 11};
}

TEST(WaveView, PressCyclesTheClickedCell) {
    struct Case {
        std::uint8_t before, after;
    };
    for (const Case c : {Case{2, 0}, Case{1, 2}, Case{0, 1}}) {
        SCOPED_TRACE(int(c.before));
        Fixture f;
        f.table.setInput(4, 1, c.before);
        const wy::Pos p = cellAt(1, 4);
        f.view->mousePress(mouse(p.x, p.y));
        EXPECT_EQ(f.table.input(4, 1), c.after);
        EXPECT_EQ(f.view->dragMode, 1);
        EXPECT_EQ(f.view->paintValue, c.after);
        EXPECT_EQ(f.editedSignals, 0);
        f.view->mouseRelease(mouse(p.x, p.y));
        EXPECT_EQ(f.editedSignals, 1);
        EXPECT_EQ(f.view->dragMode, 0);
    }
}

TEST(WaveView, StrokeFillsTheLineBetweenMoves) {
    Fixture f;
    const wy::Pos a = cellAt(0, 0);
    const wy::Pos b = cellAt(1, 5);
    f.view->mousePress(mouse(a.x, a.y));
    f.view->mouseMove(mouse(b.x, b.y));
    std::string row0, row1;
    for (std::uint32_t s = 0; s < 10; ++s) {
        row0 += morl::signalValueChar(f.table.input(s, 0));
        row1 += morl::signalValueChar(f.table.input(s, 1));
    }
    EXPECT_EQ(row0, "1110000000");
    EXPECT_EQ(row1, "0001110000");
    EXPECT_EQ(f.editedSignals, 0);
    f.view->mouseRelease(mouse(b.x, b.y));
    EXPECT_EQ(f.editedSignals, 1);
    f.view->mouseRelease(mouse(b.x, b.y));
    EXPECT_EQ(f.editedSignals, 1);
}

TEST(WaveView, CrossingTheOutputRowBreaksTheLine) {
    Fixture f;
    const wy::Pos start = cellAt(1, 0);
    f.view->mousePress(mouse(start.x, start.y));
    const wy::Pos out = cellAt(2, 3);
    f.view->mouseMove(mouse(out.x, out.y));
    EXPECT_EQ(f.view->lastCell.row, -1);
    const wy::Pos back = cellAt(1, 6);
    f.view->mouseMove(mouse(back.x, back.y));
    std::string row1;
    for (std::uint32_t s = 0; s < 10; ++s) row1 += morl::signalValueChar(f.table.input(s, 1));
    EXPECT_EQ(row1, "1000001000");
    EXPECT_EQ(f.table.output(3, 0), 0); // never written
    // The gap and the ruler break it too.
    f.view->mouseMove(mouse(back.x, 66));
    EXPECT_EQ(f.view->lastCell.row, -1);
}

TEST(WaveView, OutputsAndRecordingsAreNotDrawnOn) {
    Fixture f;
    const wy::Pos out = cellAt(2, 1);
    f.view->mousePress(mouse(out.x, out.y));
    EXPECT_THAT(
        f.messages,
        ElementsAre("That is an output: the circuit drives it. Draw on the input rows above the rule."));
    EXPECT_EQ(f.view->dragMode, 0);
    f.view->setRecording(true);
    f.messages.clear();
    for (int row = 0; row < 3; ++row) {
        const wy::Pos p = cellAt(row, 2);
        f.view->mousePress(mouse(p.x, p.y));
        f.view->mouseRelease(mouse(p.x, p.y));
    }
    EXPECT_EQ(f.messages.size(), 3u);
    for (const std::string& m : f.messages)
        EXPECT_EQ(m, "This is a recording of a run, not a program. Its cells are what the circuit did.");
    EXPECT_EQ(f.table.input(2, 0), 0);
    EXPECT_EQ(f.table.input(2, 1), 0);
    EXPECT_EQ(f.editedSignals, 0);
    // A press in the gap or the label column says nothing.
    f.messages.clear();
    f.view->mousePress(mouse(100, 66));
    f.view->mousePress(mouse(30, 30));
    EXPECT_TRUE(f.messages.empty());
}

TEST(WaveView, SetRecordingEndsAStrokeSilently) {
    Fixture f;
    const wy::Pos p = cellAt(0, 2);
    f.view->mousePress(mouse(p.x, p.y));
    EXPECT_TRUE(f.view->strokeChanged);
    f.sink.requests.clear();
    f.view->setRecording(true);
    EXPECT_EQ(f.view->dragMode, 0);
    EXPECT_FALSE(f.view->strokeChanged);
    EXPECT_TRUE(f.sink.requests.empty()); // no repaint
    f.view->mouseRelease(mouse(p.x, p.y));
    EXPECT_EQ(f.editedSignals, 0);
}

TEST(WaveView, SetInputCellRefusals) {
    Fixture f;
    EXPECT_TRUE(f.view->setInputCell(1, 9, 2));
    EXPECT_EQ(f.table.input(9, 1), 2);
    EXPECT_FALSE(f.view->setInputCell(1, 9, 2)); // already holds it
    EXPECT_FALSE(f.view->setInputCell(2, 0, 1)); // output row
    EXPECT_FALSE(f.view->setInputCell(-1, 0, 1));
    EXPECT_FALSE(f.view->setInputCell(0, -1, 1));
    EXPECT_FALSE(f.view->setInputCell(0, 10, 1));
    f.view->setRecording(true);
    EXPECT_FALSE(f.view->setInputCell(0, 0, 1));
    f.view->setTable(nullptr);
    EXPECT_FALSE(f.view->setInputCell(0, 0, 1));
    EXPECT_EQ(f.view->cellValue(0, 0), 2);
}

TEST(WaveView, CellValueAndRowName) {
    Fixture f;
    f.table.setInput(1, 1, 1);
    f.table.setOutput(4, 0, 1);
    EXPECT_EQ(f.view->cellValue(1, 1), 1);
    EXPECT_EQ(f.view->cellValue(2, 4), 1);
    EXPECT_EQ(f.view->cellValue(3, 4), 2);
    EXPECT_EQ(f.view->cellValue(0, 10), 2);
    EXPECT_EQ(f.view->cellValue(-1, 0), 2);
    EXPECT_EQ(f.view->rowName(1), "b");
    EXPECT_EQ(f.view->rowName(2), "y");
    EXPECT_EQ(f.view->rowName(3), "");
}

// ---- scrubbing, panning, edge scrolling -----------------------------------------------------------------

TEST(WaveView, ScrubbingFromTheRulerAndTheRightButton) {
    Fixture f;
    f.view->mousePress(mouse(72 + 2 * 18 + 1, 5)); // the ruler over step 2
    EXPECT_EQ(f.view->dragMode, 2);
    EXPECT_EQ(f.view->cursorStep, 2);
    f.view->mouseMove(mouse(72 + 7 * 18, 200)); // anywhere: the column under x counts
    EXPECT_EQ(f.view->cursorStep, 7);
    f.view->mouseMove(mouse(-50, 200)); // left of the area: step 0
    EXPECT_EQ(f.view->cursorStep, 0);
    EXPECT_EQ(f.cursorSignals, 3);
    f.view->mouseRelease(mouse(0, 0));
    EXPECT_EQ(f.view->dragMode, 0);
    // The right button over the gap moves the cursor too; the label column and its corner ignore presses.
    f.view->mousePress(mouse(72 + 5 * 18, 66, 1));
    EXPECT_EQ(f.view->cursorStep, 5);
    f.view->mouseRelease(mouse(0, 0));
    f.view->mousePress(mouse(10, 5, 1));
    f.view->mousePress(mouse(10, 30, 0));
    EXPECT_EQ(f.view->dragMode, 0);
    // The middle button pans, with or without a table.
    f.view->setTable(nullptr);
    f.view->mousePress(mouse(100, 50, 2));
    EXPECT_EQ(f.view->dragMode, 3);
}

TEST(WaveView, PanningFollowsThePointer) {
    Fixture f(100, 2, 1, {252, 60});
    f.view->mousePress(mouse(200, 40, 2));
    f.view->mouseMove(mouse(150, 30, 2));
    EXPECT_EQ(f.view->scrollX, 50);
    EXPECT_EQ(f.view->scrollY, 10);
    f.view->mouseMove(mouse(400, 40, 2));
    EXPECT_EQ(f.view->scrollX, 0); // clamped
}

TEST(WaveView, EdgeScrollingMovesOneCellPerMove) {
    Fixture f(100, 2, 1, {252, 60});
    const wy::Pos p = cellAt(0, 1);
    f.view->mousePress(mouse(p.x, p.y));
    f.view->mouseMove(mouse(260, 25));
    EXPECT_EQ(f.view->scrollX, 18);
    f.view->mouseMove(mouse(400, 25));
    EXPECT_EQ(f.view->scrollX, 36);
    // Below the bottom while painting scrolls one row down.
    f.view->mouseMove(mouse(100, 70));
    EXPECT_EQ(f.view->scrollY, 22);
    f.view->mouseMove(mouse(100, 10));
    EXPECT_EQ(f.view->scrollY, 0);
    f.view->mouseRelease(mouse(0, 0));
    // Scrubbing scrolls sideways only.
    f.view->mousePress(mouse(100, 5));
    f.view->mouseMove(mouse(100, 70));
    EXPECT_EQ(f.view->scrollY, 0);
    f.view->mouseMove(mouse(30, 70));
    EXPECT_EQ(f.view->scrollX, 18);
}

// ---- wheel, zoom, scrolling -----------------------------------------------------------------------------

TEST(WaveView, CtrlWheelZooms) {
    struct Case {
        int from;
        float delta;
        int to;
        bool handled;
    };
    const Case cases[] = {{4, 1, 5, true},    {5, -1, 4, true},   {18, 1, 22, true},
                          {18, -1, 14, true}, {96, 1, 96, false}, {4, -1, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Fixture f;
        f.view->cellWidth = c.from;
        f.scrolledSignals = 0;
        EXPECT_EQ(f.view->wheel(wheelAt(100, c.delta, true)), c.handled);
        EXPECT_EQ(f.view->cellWidth, c.to);
        EXPECT_EQ(f.scrolledSignals, c.handled ? 1 : 0);
    }
    Fixture f;
    EXPECT_FALSE(f.view->wheel(wheelAt(100, 0.0f, true)));
    f.view->setTable(nullptr);
    EXPECT_FALSE(f.view->wheel(wheelAt(100, 1.0f, true)));
    EXPECT_EQ(f.view->cellWidth, 18);
}

TEST(WaveView, ZoomKeepsTheStepUnderTheAnchor) {
    Fixture f(100, 2, 1, {572, 93});
    EXPECT_EQ(f.view->metrics().waveWidth(), 500);
    f.view->ensureStepVisible(40);
    EXPECT_EQ(f.view->scrollX, 238);
    f.view->scrollTo(100, 0);
    f.scrolledSignals = 0;
    f.view->setCellWidth(22, 172);
    EXPECT_EQ(f.view->cellWidth, 22);
    EXPECT_EQ(f.view->scrollX, 144);
    EXPECT_EQ(f.scrolledSignals, 1);
    // Out of range widths are held in 4..96; the default anchor is the label column's edge.
    f.view->setCellWidth(500);
    EXPECT_EQ(f.view->cellWidth, 96);
    EXPECT_EQ(f.view->scrollX, 144 * 96 / 22);
    // scrolled also when the offsets stay.
    f.view->scrollTo(0, 0);
    f.scrolledSignals = 0;
    f.view->setCellWidth(50);
    EXPECT_EQ(f.view->scrollX, 0);
    EXPECT_EQ(f.scrolledSignals, 1);
}

TEST(WaveView, EnsureStepVisible) {
    Fixture f(100, 2, 1, {572, 93});
    f.view->scrollTo(300, 0);
    f.view->ensureStepVisible(10); // left of the view: to the left edge
    EXPECT_EQ(f.view->scrollX, 180);
    f.view->ensureStepVisible(20); // already visible: stays
    EXPECT_EQ(f.view->scrollX, 180);
    f.view->ensureStepVisible(100); // out of range
    f.view->ensureStepVisible(-1);
    EXPECT_EQ(f.view->scrollX, 180);
    f.view->ensureStepVisible(99);
    EXPECT_EQ(f.view->scrollX, 1300);
}

TEST(WaveView, WheelScrollsRowsOrSteps) {
    // Rows overflow: the plain wheel scrolls three rows, Shift six columns.
    Fixture f(100, 2, 1, {252, 60});
    f.view->scrollTo(200, 100);
    EXPECT_EQ(f.view->scrollY, 33); // clamped to 73 - 40
    EXPECT_TRUE(f.view->wheel(wheelAt(100, 1.0f)));
    EXPECT_EQ(f.view->scrollY, 0);
    EXPECT_FALSE(f.view->wheel(wheelAt(100, 1.0f))); // at the top already
    EXPECT_TRUE(f.view->wheel(wheelAt(100, -1.0f)));
    EXPECT_EQ(f.view->scrollY, 33);
    EXPECT_TRUE(f.view->wheel(wheelAt(100, 1.0f, false, true)));
    EXPECT_EQ(f.view->scrollX, 200 - 108);
    // Rows that fit: the plain wheel scrolls sideways.
    Fixture g(100);
    EXPECT_TRUE(g.view->wheel(wheelAt(100, -2.5f)));
    EXPECT_EQ(g.view->scrollX, 108);
    EXPECT_EQ(g.view->scrollY, 0);
}

TEST(WaveView, SetTableClampsTheOffsets) {
    Fixture f(100);
    f.view->scrollTo(1000, 0);
    ASSERT_EQ(f.view->scrollX, 1000);
    morl::SignalTable small;
    small.reset(2, 1);
    small.resize(20);
    f.scrolledSignals = 0;
    f.view->setTable(&small);
    EXPECT_EQ(f.view->scrollX, 20 * 18 - 180);
    EXPECT_EQ(f.scrolledSignals, 1);
    f.view->setTable(&small);
    morl::SignalTable same;
    same.reset(2, 1);
    same.resize(20);
    f.view->setTable(&same);
    EXPECT_EQ(f.scrolledSignals, 1);
}

// Content widths of long recordings exceed 2^31 pixels at large zoom: the view must neither wrap nor
// stop scrolling short of the end.
TEST(WaveView, LongRecordingsAtLargeZoomScrollToTheEnd) {
    constexpr std::uint32_t kSteps = 3000000;
    Fixture f(0, 1, 0, {800, 200});
    f.table.resize(kSteps);
    f.skin.uiScale = 8.0f;
    f.view->setCellWidth(96); // 768 px a step: 2.3e9 px of content
    const WaveMetrics m = f.view->metrics();
    EXPECT_EQ(m.cellWidth, 768);
    EXPECT_EQ(m.contentWidth(), std::numeric_limits<int>::max());
    f.view->scrollTo(2000000000, 0);
    EXPECT_EQ(f.view->scrollX, 2000000000);
    f.table.setInput(2000000000 / 768, 0, 1);
    f.paint();
    const int left = kX + m.labelWidth + (2000000000 / 768) * 768 - 2000000000;
    EXPECT_TRUE(hasFill(f.renderer, palette::inputWave,
                        {left, kY + m.rulerHeight + m.rowHeight / 5, 768, m.rowHeight / 12}));
    // The last step scrolls into view; scrollTo never overshoots the int range.
    f.view->ensureStepVisible(static_cast<int>(kSteps) - 1);
    EXPECT_EQ(f.view->scrollX, f.view->metrics().maxScrollX());
    EXPECT_GT(f.view->scrollX, 2000000000);
    f.view->setCellWidth(95, 400);
    EXPECT_GT(f.view->scrollX, 0);
}

} // namespace
