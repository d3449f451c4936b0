/*
 * Holds at most one loaded font, TrueType or bitmap, and sends each call to whichever is present.
 * A load builds the new font in a local and swaps it in on success, so a failed load leaves the
 * drawable font as it was. drawText sets the render state and steps down the lines, handing each
 * to drawLine, which converts the position and calls the font.
 */
#include "uikit/scene_text.h"

#include "platform/render.h"

namespace uikit {

namespace {

// A position is drawn only when it truncates to an int; converting anything else is undefined.
bool toPixel(float v, int& out) {
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

bool SceneText::loadFreetype(const std::string& path, int pixelSize, float scale) {
    if (path.empty() || pixelSize <= 0) return false;
    pixelSize_ = pixelSize;
    scale_ = scale > 0 ? scale : 1.0f;
    auto font = std::make_unique<wy::FreetypeFont>();
    if (!font->load(path, pixelSize_, scale_)) return false;
    // The old fonts go first: each leaves its renderer's client list as it dies.
    bitmap_.reset();
    truetype_ = std::move(font);
    return true;
}

bool SceneText::loadBitmapFont(const std::string& descriptorPath, const std::string& imagePath) {
    auto font = std::make_unique<wy::Font>();
    if (!font->load(descriptorPath, imagePath)) return false;
    truetype_.reset();
    bitmap_ = std::move(font);
    return true;
}

void SceneText::setScale(float scale) {
    // NaN fails the first test and is ignored like zero. A new scale is stored even when no
    // TrueType face is loaded.
    if (!(scale > 0) || scale == scale_) return;
    scale_ = scale;
    if (truetype_) truetype_->setPixelSize(pixelSize_, scale_);
}

float SceneText::lineHeight() const {
    if (truetype_) return float(truetype_->lineHeight());
    if (bitmap_) return float(bitmap_->lineHeight());
    return kDefaultLineHeight;
}

float SceneText::lineWidth(const std::string& text) {
    if (truetype_) return float(truetype_->textWidth(text));
    if (bitmap_) return float(bitmap_->textWidth(text));
    return 0.0f;
}

void SceneText::drawLine(const std::string& text, int align, wy::Color colour, float x, float y) {
    // Without a renderer or a font there is nothing to draw with.
    if (!ready()) return;
    wy::Pos pos;
    if (!toPixel(x, pos.x) || !toPixel(y, pos.y)) return;
    // The same flag goes to the font for both axes, so align 1 centres vertically as well.
    const int a = align == 1 ? 1 : 0;
    if (truetype_)
        truetype_->drawText(*renderer_, pos, text, a, a, colour);
    else
        bitmap_->drawText(*renderer_, pos, text, a, a, colour);
}

void SceneText::drawText(const std::string& text, int align, wy::Color colour, float x, float y) {
    if (text.empty() || !ready()) return;
    // Text already queued is drawn under its own state before the blend mode and smoothing change.
    render::flush();
    render::setBlendMode(render::kBlendAlpha);
    render::setSmooth(false);
    const float h = lineHeight();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        if (!piece.empty()) drawLine(piece, align, colour, x, y);
        // Empty lines advance too: "a\n\nb" draws b two line heights below a.
        y += h;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    render::flush();
}

} // namespace uikit
