#include "uikit/wyui_runtime.h"

#include "core/clipboard.h"
#include "platform/input_router.h"
#include "platform/render.h"
#include "wyui/line_edit.h"
#include "wyui/spin_box.h"
#include "wyui/text_edit.h"

#include <utility>

namespace uikit {

namespace {

// Every hook of the three text widgets, set together and emptied together.
template <typename Widget>
void setHooks(std::function<std::string()> getter, std::function<void(const std::string&)> setter) {
    Widget::defaultClipboardGetter() = std::move(getter);
    Widget::defaultClipboardSetter() = std::move(setter);
}

void setAllHooks(const std::function<std::string()>& getter,
                 const std::function<void(const std::string&)>& setter) {
    setHooks<wy::ui::LineEdit>(getter, setter);
    setHooks<wy::ui::TextEdit>(getter, setter);
    setHooks<wy::ui::SpinBox>(getter, setter);
}

} // namespace

WyuiRuntime::WyuiRuntime(input::Router& router, std::unique_ptr<WyuiRenderer> ownedRenderer,
                         wy::IRenderer* renderer, std::unique_ptr<wy::ui::Skin> ownedSkin, wy::ui::Skin* skin,
                         int framebufferWidth, int framebufferHeight)
    : ownedRenderer_(std::move(ownedRenderer)), renderer_(renderer), ownedSkin_(std::move(ownedSkin)),
      skin_(skin), rootWidget_(std::make_shared<wy::ui::VBoxLayout>()),
      inputLayer_(std::make_unique<WyuiInputLayer>(router, &uiRoot_)), framebufferWidth_(framebufferWidth),
      framebufferHeight_(framebufferHeight) {}

WyuiRuntime::WyuiRuntime(input::Router& router, int framebufferWidth, int framebufferHeight,
                         const std::string& fontPath, int fontPixelSize, float uiScale)
    : WyuiRuntime(router, std::make_unique<WyuiRenderer>(), nullptr, std::make_unique<wy::ui::Skin>(),
                  nullptr, framebufferWidth, framebufferHeight) {
    // The skin's constructor has filled the built-in role styles.
    renderer_ = ownedRenderer_.get();
    skin_ = ownedSkin_.get();

    skinFontLoaded_ = skin_->loadStyledSkin(kSkinFontDescriptor, kSkinFontImage);
    // After the styled skin exists, so that its box cache takes the scale.
    skin_->setUiScale(uiScale > 0 ? uiScale : 1.0f);

    if (!fontPath.empty() && fontPixelSize > 0) {
        skin_->pixelSize = fontPixelSize;
        skin_->freetypeFont = nullptr;
        freetype_ = std::make_unique<wy::FreetypeFont>();
        if (freetype_->load(fontPath, fontPixelSize, skin_->uiScale)) {
            skin_->freetypeFont = freetype_.get();
            freetypeLoaded_ = true;
        } else {
            freetype_.reset();
        }
    }

    // Merged over the built-in styles; setStyleSheet would reset them first.
    skin_->applyStyleSheet(kBuiltInStyleSheet, nullptr);
    skin_->packSprites();
    attachRoot();
}

WyuiRuntime::WyuiRuntime(input::Router& router, wy::IRenderer& renderer, wy::ui::Skin& skin,
                         int framebufferWidth, int framebufferHeight)
    : WyuiRuntime(router, nullptr, &renderer, nullptr, &skin, framebufferWidth, framebufferHeight) {
    // As sheet text: no file of that name is looked for.
    if (skin_->styled) skin_->applyStyleSheetText(kBuiltInStyleSheet, nullptr);
    attachRoot();
}

void WyuiRuntime::attachRoot() {
    uiRoot_.skin = skin_;
    rootWidget_->panel = false;
    rootWidget_->setContentsMargins(0, 0, 0, 0);
    rootWidget_->setSpacing(0);
    rootWidget_->invalidateLayout();
    uiRoot_.setRoot(rootWidget_);
    uiRoot_.setSize(framebufferWidth_, framebufferHeight_);
    uiRoot_.invalidateAll();
    // Every frame starts from a transparent store and repaints everything, so the interface lies over
    // the canvas the program drew before it.
    uiRoot_.clearWholeTarget = true;
    uiRoot_.background = 0;
}

WyuiRuntime::~WyuiRuntime() {
    setAllHooks({}, {});
    inputLayer_.reset();
    rootWidget_.reset();
    // The remaining members go in reverse order of declaration: the root (overlays, backing store), the
    // TrueType font, the skin (style storage, icon atlas, icon library, bitmap font, sprite atlas), the
    // renderer (releasing its remaining clients before deleting the textures).
    if (freetype_ && skin_->freetypeFont == freetype_.get()) skin_->freetypeFont = nullptr;
}

void WyuiRuntime::setClipboard(Clipboard& clipboard) {
    Clipboard* const target = &clipboard;
    setAllHooks([target] { return target->getText(); },
                [target](const std::string& text) { target->setText(text); });
}

void WyuiRuntime::resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (width == framebufferWidth_ && height == framebufferHeight_) return;
    framebufferWidth_ = width;
    framebufferHeight_ = height;
    // setSize marks the layout and a full repaint only when the size is new to the root.
    uiRoot_.setSize(width, height);
}

int WyuiRuntime::cursorShapeAt(int x, int y) {
    return uiRoot_.cursorAt({x, y});
}

bool WyuiRuntime::render() {
    const auto now = std::chrono::steady_clock::now();
    const float elapsed = lastFrame_ == std::chrono::steady_clock::time_point{}
                              ? 0.0f
                              : std::chrono::duration<float>(now - lastFrame_).count();
    lastFrame_ = now;
    uiRoot_.tickWidgets(elapsed);

    render::flush();
    const bool painted = uiRoot_.render(*renderer_);
    render::flush();
    return painted;
}

bool WyuiRuntime::setStyleSheet(const std::string& sheet, std::vector<std::string>* errors) {
    const bool result = skin_->setStyleSheet(sheet, errors);
    uiRoot_.invalidateAll();
    return result;
}

} // namespace uikit
