// Text drawn in the circuit canvas outside any widget, with the toolkit's fonts through wy::IRenderer:
// a TrueType face when one loads, else the bitmap font.
#pragma once

#include "wyui/font.h"
#include "wyui/geometry.h"
#include "wyui/renderer.h"

#include <memory>
#include <string>

namespace uikit {

class SceneText {
public:
    static constexpr int kDefaultPixelSize = 16;
    // The line height when no font is loaded.
    static constexpr float kDefaultLineHeight = 16;

    // Not owned; must outlive every draw.
    void setRenderer(wy::IRenderer* renderer) { renderer_ = renderer; }
    // False for an empty path or a pixel size ≤ 0 (nothing stored). Otherwise the size and scale (1 when
    // not above 0) are stored before loading and stay stored when the face fails to load; a face that
    // loads replaces both fonts.
    bool loadFreetype(const std::string& path, int pixelSize, float scale);
    // A bitmap font that loads replaces both fonts.
    bool loadBitmapFont(const std::string& descriptorPath, const std::string& imagePath);
    bool ready() const { return renderer_ != nullptr && (truetype_ || bitmap_); }
    // Resizes the TrueType face when the scale is above 0 and new.
    void setScale(float scale);
    float lineHeight() const;
    // The width of one line as drawLine lays it out; 0 without a font.
    float lineWidth(const std::string& text);
    // One line at (x, y) truncated to whole pixels: centred on it when align is 1, else left and ink top.
    void drawLine(const std::string& text, int align, wy::Color colour, float x, float y);
    // Lines split at line feeds (one trailing carriage return dropped), each a line height below the last;
    // with align 1 each line centres on its own point.
    void drawText(const std::string& text, int align, wy::Color colour, float x, float y);

    const wy::FreetypeFont* truetypeFont() const { return truetype_.get(); }
    const wy::Font* bitmapFont() const { return bitmap_.get(); }
    int pixelSize() const { return pixelSize_; }
    float scale() const { return scale_; }

private:
    wy::IRenderer* renderer_ = nullptr;
    std::unique_ptr<wy::Font> bitmap_;
    std::unique_ptr<wy::FreetypeFont> truetype_;
    int pixelSize_ = kDefaultPixelSize;
    float scale_ = 1.0f;
};

} // namespace uikit
