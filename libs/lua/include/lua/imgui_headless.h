// An ImGui context without a window or GL, for tests and fuzzing: frames are begun and rendered into
// draw lists that nobody draws.
#pragma once

struct ImFontAtlas;
struct ImGuiContext;
struct ImGuiIO;

namespace lua {

// Creates a context and makes it current: display 800 x 600, 1/60 s per frame, no ini file, the default
// font atlas built, the key map filled with ImGui's own key numbers (io.KeysDown[k] for key k), and,
// as the OpenGL 3 back end declares, a renderer that takes vertex offsets (large draw lists).
// With `sharedFonts` the context uses that atlas (built on first use), which saves building one per
// context. The destructor ends an open frame and destroys the context (the previous one becomes
// current).
class HeadlessImGui {
public:
    static constexpr float displayWidth = 800.0f;
    static constexpr float displayHeight = 600.0f;
    static constexpr float frameSeconds = 1.0f / 60.0f;

    explicit HeadlessImGui(ImFontAtlas* sharedFonts = nullptr);
    ~HeadlessImGui();
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    // NewFrame; the input in io() applies to it.
    void beginFrame();
    // Render (which ends the frame); nothing when no frame is open.
    void endFrame();
    bool frameOpen() const;
    ImGuiIO& io();
    ImGuiContext* context() const { return context_; }

private:
    ImGuiContext* context_ = nullptr;
    ImGuiContext* previous_ = nullptr;
};

} // namespace lua
