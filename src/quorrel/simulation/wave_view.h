// The analyzer's waveform surface: one row per circuit input and output, one column per step of a signals
// table, a label column on the left and a step ruler on top. Input rows are drawn on with the mouse;
// output rows show the recorded run, with mismatches against the expected outputs hatched.
//
// Index: WaveMetrics (the geometry of one paint or hit test) · wave_palette · WaveView.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "morl/signals.h"
#include "wyui/geometry.h"
#include "wyui/renderer.h"
#include "wyui/signal.h"
#include "wyui/widget.h"

namespace editor {

// Pixel geometry of a wave view, computed afresh for every paint, hit test, scroll and zoom; never stored.
// Coordinates are relative to the view's top-left corner. Products of counts and lengths are taken in
// 64 bits and clamped to the int range, so a recording of millions of steps at a large zoom stays exact
// up to 2^31 pixels.
struct WaveMetrics {
    int steps = 0;
    int inputs = 0;
    int outputs = 0;
    int cellWidth = 18; // pixels
    int rowHeight = 22;
    int rulerHeight = 20;
    int labelWidth = 128;
    int groupGap = 7;
    int width = 0;
    int height = 0;
    int scrollX = 0; // clamped to [0, maxScrollX()] when the view has a skin
    int scrollY = 0;

    int rows() const { return inputs + outputs; }
    bool bothGroups() const { return inputs > 0 && outputs > 0; }
    // The wave area: x in [labelWidth, width), y in [rulerHeight, height).
    int waveWidth() const;
    int waveHeight() const;
    int contentWidth() const;  // steps × cellWidth
    int contentHeight() const; // rows × rowHeight, plus groupGap when both groups exist
    int maxScrollX() const;
    int maxScrollY() const;
    // Left edge of a step's column; top of a row (output rows below the gap).
    int columnLeft(std::int64_t step) const;
    int rowTop(std::int64_t row) const;
    // [first, end) of the steps and rows that reach into the wave area.
    void visibleSteps(int& first, int& end) const;
    void visibleRows(int& first, int& end) const;
    // The row under a y, -1 for none (the ruler, the gap, below the last row).
    int rowAt(int y) const;
    // The step under an x, -1 when it is not a step of the table.
    int stepAt(int x) const;
};

// Fixed colours of the surface (not taken from the skin).
namespace wave_palette {
inline constexpr wy::Color background{20, 20, 22, 255};
inline constexpr wy::Color labelBackground{30, 30, 33, 255};
inline constexpr wy::Color rulerBackground{30, 30, 33, 255};
inline constexpr wy::Color separator{58, 58, 62, 255};
inline constexpr wy::Color minorGrid{38, 38, 42, 255};
inline constexpr wy::Color majorGrid{52, 52, 57, 255};
inline constexpr wy::Color inputWave{255, 176, 64, 255};
inline constexpr wy::Color outputWave{96, 208, 255, 255};
inline constexpr wy::Color undriven{122, 122, 128, 255};
inline constexpr wy::Color labelText{206, 206, 210, 255};
inline constexpr wy::Color dimText{138, 138, 144, 255};
inline constexpr wy::Color cursorFill{255, 255, 255, 40};
inline constexpr wy::Color cursorLine{255, 255, 255, 190};
inline constexpr wy::Color mismatch{226, 64, 64, 190};
} // namespace wave_palette

// The hatching of one mismatching cell as a texture of the cell's size, made once per cell size and
// renderer: one textured quad per cell puts the mismatch colour on exactly the pixels of the stripes.
class HatchTexture : public wy::IRenderer::ResourceClient {
public:
    HatchTexture() = default;
    ~HatchTexture();
    HatchTexture(const HatchTexture&) = delete;
    HatchTexture& operator=(const HatchTexture&) = delete;

    // The pattern for a width × height cell in this renderer; 0 when the renderer cannot make it. A
    // refusal is remembered until the next beginPaint, so a frame asks the renderer at most once.
    wy::TextureHandle get(wy::IRenderer& renderer, int width, int height);
    void beginPaint() { refused_ = false; }
    // Whether the pixel (x, y) of a cell of this height lies on a stripe.
    static bool onStripe(int x, int y, int height);

    void releaseResources() override;
    void invalidateResources() override;

private:
    void drop();

    wy::IRenderer* renderer_ = nullptr;
    wy::TextureHandle handle_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool refused_ = false;
};

class WaveView : public wy::ui::Widget {
public:
    static constexpr int kMinCellWidth = 4;  // style units
    static constexpr int kMaxCellWidth = 96; // style units
    static constexpr const char* kNoCircuitText = "No circuit built";
    static constexpr const char* kNoSignalsText = "No signals - build the circuit or add steps";
    static constexpr const char* kRecordingMessage =
        "This is a recording of a run, not a program. Its cells are what the circuit did.";
    static constexpr const char* kOutputMessage =
        "That is an output: the circuit drives it. Draw on the input rows above the rule.";

    struct Cell {
        int row = -1;
        int step = -1;
    };
    struct PanStart {
        int x = 0;
        int y = 0;
        int scrollX = 0;
        int scrollY = 0;
    };

    wy::Signal<int> cursorChanged;
    // A paint stroke changed at least one input cell; once, at mouse release.
    wy::Signal<> edited;
    // A scroll offset or the cell width changed.
    wy::Signal<> scrolled;
    wy::Signal<std::string> message;
    // Not owned; null means no circuit. The owner replaces or clears it before the table goes away.
    morl::SignalTable* table = nullptr;
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    // The table is a recording of a run: its cells cannot be edited.
    bool recording = false;
    // False while the output cells are not those of a run (nothing ran since the program changed): no
    // cell is hatched as a mismatch then.
    bool showMismatches = true;
    int cursorStep = -1;
    // Style units, always within kMinCellWidth..kMaxCellWidth.
    int cellWidth = 18;
    // Pixels, stored as set; every use clamps them through metrics().
    int scrollX = 0;
    int scrollY = 0;
    // 0 idle, 1 painting, 2 scrubbing the cursor, 3 panning.
    std::uint8_t dragMode = 0;
    // The value the current stroke writes.
    std::uint8_t paintValue = 0;
    Cell lastCell;
    bool strokeChanged = false;
    PanStart panStart;

    WaveView();
    ~WaveView() override;

    void setTable(morl::SignalTable* newTable);
    void setRowNames(std::vector<std::string> inputs, std::vector<std::string> outputs);
    // Ends a paint stroke in progress silently; does not repaint (the caller refreshes the grid).
    void setRecording(bool value);
    // Not clamped: a step beyond the table stays stored and is not drawn.
    void setCursor(int step);
    void ensureStepVisible(int step);
    // Zoom keeping the step column under anchorX (relative to the view; negative: the label column's
    // right edge) in place. Emits scrolled also when the offsets stay.
    void setCellWidth(int width, int anchorX = -1);
    void scrollTo(int x, int y);
    WaveMetrics metrics() const;
    // 2 without a table or out of range.
    std::uint8_t cellValue(int row, int step) const;
    // An empty string when the row has no name.
    const std::string& rowName(int row) const;
    // Writes an input cell; false (nothing written) without a table, out of range, on an output row, in
    // recording mode or when the cell already holds the value. Neither repaints nor signals.
    bool setInputCell(int row, int step, std::uint8_t value);
    // Paints paintValue on every cell of the straight line from lastCell to (row, step), or on that cell
    // alone when lastCell is none; lastCell becomes (row, step).
    void paintTo(int row, int step);

    void draw(const wy::ui::PaintContext& context) override;
    void mousePress(const wy::ui::MouseEvent& event) override;
    void mouseMove(const wy::ui::MouseEvent& event) override;
    void mouseRelease(const wy::ui::MouseEvent& event) override;
    bool wheel(const wy::ui::MouseEvent& event) override;

private:
    // S(v): style units to pixels.
    int scaled(int v) const;
    void drawGrid(wy::IRenderer& renderer, const WaveMetrics& m);
    void drawWaves(wy::IRenderer& renderer, const WaveMetrics& m);
    void drawHatching(wy::IRenderer& renderer, const WaveMetrics& m, int left, int top);
    void drawCursor(wy::IRenderer& renderer, const WaveMetrics& m);
    void drawRuler(wy::IRenderer& renderer, const WaveMetrics& m);
    void drawLabels(wy::IRenderer& renderer, const WaveMetrics& m);

    HatchTexture hatch_;
};

} // namespace editor
