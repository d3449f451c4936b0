// The panel test kit: the editor under synthetic input together with a window-less toolkit runtime on
// a recording renderer and a styled TestSkin, as the editor's panels are tested; and the traced sample
// document the panel tests and their screen shots share.
#pragma once

#include "quorrel_test/editor_driver.h"

#include "uikit/wyui_runtime.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

#include <cstdint>
#include <memory>

namespace quorrel_test {

// Declared in construction order: the editor (with the router) first, then the renderer and the skin,
// then the runtime, which must go before both. The editor's runtime pointer is set to the runtime.
class PanelKit {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 640;

    explicit PanelKit(int framebufferWidth = kWidth, int framebufferHeight = kHeight);
    ~PanelKit();
    PanelKit(const PanelKit&) = delete;
    PanelKit& operator=(const PanelKit&) = delete;

    editor::Editor& ed() { return driver.ed(); }
    uikit::WyuiRuntime& ui() { return *runtime; }
    // A layout pass of the whole root at the framebuffer size, as the next render would run it.
    void layout();

    EditorDriver driver;
    wy::test::RecordingRenderer renderer; // before the skin, which hands its textures back to it
    wy::test::TestSkin skin;              // styled
    std::unique_ptr<uikit::WyuiRuntime> runtime;
};

// What makeTracedSample built, by index in the root context.
struct TracedSample {
    std::uint32_t metal = 0, poly = 1; // trace layers
    std::uint32_t input = 0, output = 0, nmos = 0, pullup = 0, gnd = 0;
    std::uint32_t bufOverImage = 0, buf = 0; // the two placements of "buf"
    std::uint32_t bufDefinition = 0;
    std::uint32_t bufContext = 0;
    std::uint32_t netA = 0, netY = 0; // a wire vertex of each named net
    std::uint32_t looseWire = 0;      // the middle vertex of the unnamed two-wire net
};

// Trace layers "metal" (orange) and "poly" (cyan); a 64 × 48 reference image "die_top.png", written
// into the editor's base folder, at (-40, -30) with alpha 0.5; at the root an nmos inverter (Input a,
// Output y, a VccR pull-up and a Gnd; nets a, y, the merged ground net and one unnamed two-wire net)
// and a two-pin group "buf" placed twice, once over the image. Made through the model inside named
// history records: "add trace layers", "draw inverter", "wire inverter", "place buf", "place buf again",
// "select", then a "select none" joined with a "select".
TracedSample makeTracedSample(editor::Editor& editor);

} // namespace quorrel_test
