// The one object through which the program builds and shows its widget toolkit: the GL renderer, the
// skin with its fonts and icons, the toolkit root with its root box, and the input layer that feeds the
// root from the router. Every frame the program calls resize, cursorShapeAt and render.
//
// Index: construction (the program's form, the window-less form for tests) · clipboard · per frame ·
// style sheets · access.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "uikit/wyui_input_layer.h"
#include "uikit/wyui_renderer.h"
#include "wyui/box_layout.h"
#include "wyui/font.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

class Clipboard;

namespace input {
class Router;
}

namespace uikit {

class WyuiRuntime {
public:
    // Read relative to the working directory, which is the installation directory.
    static constexpr const char* kSkinFontDescriptor = "assets/ui_skin/Fonts/standard.font";
    static constexpr const char* kSkinFontImage = "assets/ui_skin/Fonts/standard.png";
    // Laid over the built-in role styles at construction.
    static constexpr const char* kBuiltInStyleSheet =
        "Window, Dialog { background: #31363b; border: 1px solid #1e2225; border-radius: 3px; }";

    // The program's runtime, made after the window's context and the GL 2D renderer: the skin in styled
    // mode with the bitmap skin font, the UI scale (1 when not above 0), the TrueType interface font when
    // the path is not empty and the size above 0, and the built-in style sheet. Writes nothing; the
    // program reads skinFontLoaded and freetypeLoaded. The router must outlive the runtime.
    WyuiRuntime(input::Router& router, int framebufferWidth, int framebufferHeight,
                const std::string& fontPath, int fontPixelSize, float uiScale);
    // Window-less, for tests: draws through `renderer` with `skin` as it is given (neither owned, both
    // must outlive the runtime) and reads no file. A styled skin gets the built-in style sheet.
    WyuiRuntime(input::Router& router, wy::IRenderer& renderer, wy::ui::Skin& skin, int framebufferWidth,
                int framebufferHeight);
    // Empties the clipboard hooks, leaves the router, releases the root with its overlays and backing
    // store, then the skin with its fonts and atlases, then the renderer, whose remaining clients are
    // released before their textures go.
    ~WyuiRuntime();
    WyuiRuntime(const WyuiRuntime&) = delete;
    WyuiRuntime& operator=(const WyuiRuntime&) = delete;

    // ---- clipboard: the six process-wide hooks of line edits, text edits and spin boxes read and write
    // `clipboard`, which must outlive the runtime.
    void setClipboard(Clipboard& clipboard);

    // ---- per frame
    // A new framebuffer size; nothing for a side ≤ 0 (a minimised window) or the stored size.
    void resize(int width, int height);
    // The cursor shape (0 to 8) the toolkit wants at a point in window coordinates; 0 for none.
    int cursorShapeAt(int x, int y);
    // Ticks the widgets that asked, then paints the tree and overlays into the backing store and presents
    // it, between two flushes of the GL 2D renderer. True when the root painted.
    bool render();

    // ---- style sheets
    // The skin's setStyleSheet (back to the built-in styles, then the sheet), then a layout pass and a
    // full repaint on the next frame.
    bool setStyleSheet(const std::string& sheet, std::vector<std::string>* errors);

    // ---- access
    wy::IRenderer& renderer() { return *renderer_; }
    wy::ui::Skin& skin() { return *skin_; }
    wy::ui::UiRoot& uiRoot() { return uiRoot_; }
    // The root box below the toolkit root, to which the program adds its rows.
    wy::ui::VBoxLayout& rootWidget() { return *rootWidget_; }
    WyuiInputLayer& inputLayer() { return *inputLayer_; }
    bool skinFontLoaded() const { return skinFontLoaded_; }
    bool freetypeLoaded() const { return freetypeLoaded_; }
    int framebufferWidth() const { return framebufferWidth_; }
    int framebufferHeight() const { return framebufferHeight_; }

private:
    WyuiRuntime(input::Router& router, std::unique_ptr<WyuiRenderer> ownedRenderer, wy::IRenderer* renderer,
                std::unique_ptr<wy::ui::Skin> ownedSkin, wy::ui::Skin* skin, int framebufferWidth,
                int framebufferHeight);
    // The root takes the skin and the bare root box, its size and the transparent full-repaint mode.
    void attachRoot();

    // Declared in construction order; destroyed in reverse, which is the teardown order above.
    std::unique_ptr<WyuiRenderer> ownedRenderer_;
    wy::IRenderer* renderer_;
    std::unique_ptr<wy::ui::Skin> ownedSkin_;
    wy::ui::Skin* skin_;
    // Owned here, as the skin only points to it; destroyed before the skin.
    std::unique_ptr<wy::FreetypeFont> freetype_;
    wy::ui::UiRoot uiRoot_;
    std::shared_ptr<wy::ui::VBoxLayout> rootWidget_;
    std::unique_ptr<WyuiInputLayer> inputLayer_;
    bool skinFontLoaded_ = false;
    bool freetypeLoaded_ = false;
    int framebufferWidth_;
    int framebufferHeight_;
    // The time of the last render, for the widgets' ticks; unset before the first.
    std::chrono::steady_clock::time_point lastFrame_{};
};

} // namespace uikit
