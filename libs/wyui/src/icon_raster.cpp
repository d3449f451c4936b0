// Rasterization of one icon layer: the outline fitted, flipped into FreeType's y-up 26.6 space, stroked
// when it is a stroke layer, and rendered into an anti-aliased coverage bitmap.
#include "wyui/icon_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <limits>

namespace wy {

namespace {

// FreeType 2.12 counts an outline's points and contours in a short.
constexpr std::size_t kMaxOutlineCount = std::numeric_limits<short>::max();
// Coordinates, in pixels, beyond which nothing is drawn: FreeType's fixed-point arithmetic stays far from
// overflow, and a bad file cannot ask for a bitmap of gigabytes.
constexpr double kMaxPixels = 65536;
// At one byte per pixel this limits a bitmap to 8192 * 8192 = 67,108,864 bytes.
constexpr int kMaxBitmapSide = 8192;

// An outline over vectors of its own, so that every exit frees it.
struct OutlineData {
    // In 26.6 units, 64 to the pixel. `tags` runs parallel to it, one tag per point.
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    // Index of the last point of each contour, inclusive.
    std::vector<short> ends;
    int flags = 0;

    // The result borrows the vectors: it is valid only until they are resized, moved from or
    // destroyed, and changes made through it reach `points`. The counts are cast to short, so
    // `fits()` must hold.
    FT_Outline view() {
        FT_Outline o{};
        o.n_points = static_cast<short>(points.size());
        o.n_contours = static_cast<short>(ends.size());
        o.points = points.data();
        o.tags = tags.data();
        o.contours = ends.data();
        o.flags = flags;
        return o;
    }
    bool fits() const { return points.size() <= kMaxOutlineCount && ends.size() <= kMaxOutlineCount; }
};

// Releases the stroker on every return path. It must not be copied, as both copies would release
// the same stroker.
struct StrokerHolder {
    FT_Stroker stroker = nullptr;
    ~StrokerHolder() {
        if (stroker != nullptr) FT_Stroker_Done(stroker);
    }
};

FT_Stroker_LineCap strokerCap(IconLibrary::LineCap cap) {
    switch (cap) {
    case IconLibrary::LineCap::Round:
        return FT_STROKER_LINECAP_ROUND;
    case IconLibrary::LineCap::Square:
        return FT_STROKER_LINECAP_SQUARE;
    default:
        return FT_STROKER_LINECAP_BUTT;
    }
}

FT_Stroker_LineJoin strokerJoin(IconLibrary::LineJoin join) {
    switch (join) {
    case IconLibrary::LineJoin::Round:
        return FT_STROKER_LINEJOIN_ROUND;
    case IconLibrary::LineJoin::Bevel:
        return FT_STROKER_LINEJOIN_BEVEL;
    default:
        return FT_STROKER_LINEJOIN_MITER_VARIABLE;
    }
}

// The stroked outline of `source`, open contours first (capped), closed ones second (joined all round);
// false when stroking gives nothing or fails.
bool strokeOutline(FT_Library library, const IconLibrary::Layer& layer, const OutlineData& source,
                   const std::vector<bool>& open, float scale, OutlineData& result) {
    // Half the line width in 26.6 units, hence 32 and not 64: width 2 at scale 1.5 gives 96, or
    // 1.5 pixels. The negated test also refuses NaN, and a line so thin that it rounds to 0 draws
    // nothing.
    const double radius = std::round(double(layer.width) * double(scale) * 32);
    if (!(radius > 0) || radius > kMaxPixels * 64 || source.ends.empty()) return false;
    StrokerHolder holder;
    if (FT_Stroker_New(library, &holder.stroker) != 0) return false;
    // The miter limit is 16.16 fixed point, so 0x40000 is 4.0.
    FT_Stroker_Set(holder.stroker, static_cast<FT_Fixed>(radius), strokerCap(layer.cap),
                   strokerJoin(layer.join), 0x40000);
    OutlineData gathered;
    // FreeType takes one open-or-closed flag for a whole outline, so mixed contours have to be
    // split into two passes.
    for (const bool passOpen : {true, false}) {
        OutlineData part;
        std::size_t first = 0;
        for (std::size_t c = 0; c < source.ends.size(); ++c) {
            // With `ends` {3, 7}, the contours cover points 0 to 3 and 4 to 7.
            const std::size_t last = static_cast<std::size_t>(source.ends[c]);
            if (open[c] == passOpen) {
                part.points.insert(part.points.end(), source.points.begin() + std::ptrdiff_t(first),
                                   source.points.begin() + std::ptrdiff_t(last + 1));
                part.tags.insert(part.tags.end(), source.tags.begin() + std::ptrdiff_t(first),
                                 source.tags.begin() + std::ptrdiff_t(last + 1));
                part.ends.push_back(static_cast<short>(part.points.size() - 1));
            }
            first = last + 1;
        }
        if (part.ends.empty()) continue;
        FT_Outline partView = part.view();
        // Drops the borders of the previous pass, which would otherwise be exported a second time.
        FT_Stroker_Rewind(holder.stroker);
        if (FT_Stroker_ParseOutline(holder.stroker, &partView, passOpen ? 1 : 0) != 0) return false;
        FT_UInt points = 0, contours = 0;
        if (FT_Stroker_GetCounts(holder.stroker, &points, &contours) != 0) return false;
        // An empty pass is no failure, as the other one may still produce an outline.
        if (points == 0 || contours == 0) continue;
        if (points > kMaxOutlineCount || contours > kMaxOutlineCount) return false;
        OutlineData exported;
        exported.points.resize(points);
        exported.tags.resize(points);
        exported.ends.resize(contours);
        FT_Outline exportView = exported.view();
        // The export appends after the counts it finds and raises them. `view()` has set them to
        // the full sizes, so without this reset it would write past the arrays.
        exportView.n_points = 0;
        exportView.n_contours = 0;
        FT_Stroker_Export(holder.stroker, &exportView);
        // Exported ends count from the pass's own first point. With 20 points already gathered,
        // end 9 becomes 29. A sum too large for a short is caught by `fits()` below before the
        // ends are used.
        const auto shift = static_cast<short>(gathered.points.size());
        gathered.points.insert(gathered.points.end(), exported.points.begin(),
                               exported.points.begin() + exportView.n_points);
        gathered.tags.insert(gathered.tags.end(), exported.tags.begin(),
                             exported.tags.begin() + exportView.n_points);
        for (short i = 0; i < exportView.n_contours; ++i)
            gathered.ends.push_back(static_cast<short>(exported.ends[std::size_t(i)] + shift));
        if (!gathered.fits()) return false;
    }
    if (gathered.points.empty() || gathered.ends.empty()) return false;
    result = std::move(gathered);
    // Stroke borders can overlap themselves, and even-odd filling would turn the overlaps into
    // holes. The layer's `evenOdd` therefore has no effect on strokes.
    result.flags = FT_OUTLINE_NONE;
    return true;
}

} // namespace

// Returns false when there is nothing to draw or a step fails. `out` is untouched until the
// coverage buffer is set up; if rendering itself fails, its coverage is emptied.
bool IconLibrary::rasterizeLayer(const std::string& name, int index, int boxWidth, int boxHeight,
                                 LayerBitmap& out) const {
    const Icon* owner = nullptr;
    const Layer* layer = findLayer(name, index, &owner);
    if (layer == nullptr || boxWidth <= 0 || boxHeight <= 0) return false;
    const float vbW = owner->viewBoxWidth, vbH = owner->viewBoxHeight;
    // The smaller ratio keeps the proportions and fits the whole view box: 24 by 24 in a 48 by 32
    // box gives a scale of 1.333 and an icon of 32 by 32.
    const float s = std::min(float(boxWidth) / vbW, float(boxHeight) / vbH);
    const long iconWidth = std::lroundf(vbW * s), iconHeight = std::lroundf(vbH * s);

    if (layer->points.empty() || layer->contours.empty()) return false;
    if (layer->points.size() > kMaxOutlineCount || layer->contours.size() > kMaxOutlineCount) return false;
    // The library is created on first use and kept for later calls. After a failure the pointer is
    // null again, so the next call retries.
    if (freetype_ == nullptr && FT_Init_FreeType(&freetype_) != 0) {
        freetype_ = nullptr;
        return false;
    }

    // Only the points of well-formed contours, in contour order: a layer from the parser keeps them all.
    OutlineData outline;
    outline.points.reserve(layer->points.size());
    outline.tags.reserve(layer->points.size());
    std::vector<bool> open;
    std::size_t covered = 0;
    for (const Contour& c : layer->contours) {
        // Contours must be non-empty, in range, in order and free of overlap; others are skipped.
        // No point is thus copied twice, and the counts stay within the limit checked above.
        if (c.count <= 0 || c.first < 0 || std::size_t(c.first) < covered ||
            std::size_t(c.first) + std::size_t(c.count) > layer->points.size())
            continue;
        covered = std::size_t(c.first) + std::size_t(c.count);
        for (std::size_t i = std::size_t(c.first); i < covered; ++i) {
            const Point& p = layer->points[i];
            const double x = double(p.x) * double(s) * 64;
            // Flips y to grow upward from the bottom of the view box: with height 24 and scale 2,
            // y = 4 becomes 20 * 2 * 64 = 2560, 40 pixels up.
            const double y = double(vbH - p.y) * double(s) * 64;
            // Written so that NaN fails as well, before `lround` sees it. One such point rejects
            // the whole layer.
            if (!(std::fabs(x) <= kMaxPixels * 64) || !(std::fabs(y) <= kMaxPixels * 64)) return false;
            outline.points.push_back({std::lround(x), std::lround(y)});
            outline.tags.push_back(static_cast<char>(p.tag));
        }
        outline.ends.push_back(static_cast<short>(outline.points.size() - 1));
        // Stays parallel to `outline.ends`; `strokeOutline` reads both with the same index.
        open.push_back(c.open);
    }
    if (outline.ends.empty()) return false;
    outline.flags = layer->evenOdd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;

    if (layer->kind == PaintKind::Stroke) {
        OutlineData stroked;
        if (!strokeOutline(freetype_, *layer, outline, open, s, stroked)) return false;
        outline = std::move(stroked);
    }

    // Taken only now because stroking may have replaced the vectors it points into.
    FT_Outline view = outline.view();
    FT_BBox box{};
    // The control box also encloses off-curve points, so it can be larger than the drawn shape but
    // does not cut it.
    FT_Outline_Get_CBox(&view, &box);
    // Widens the box to whole pixels: x from -40 to 100 is -0.625 to 1.5625 pixels, so -1 to 2 and
    // a width of 3.
    const double x0 = std::floor(double(box.xMin) / 64), y0 = std::floor(double(box.yMin) / 64);
    const double x1 = std::ceil(double(box.xMax) / 64), y1 = std::ceil(double(box.yMax) / 64);
    const double width = x1 - x0, height = y1 - y0;
    if (!(width > 0) || !(height > 0) || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
    // Moves the box's lower left corner to the bitmap's origin. The shift is a whole number of
    // pixels, so the anti-aliasing does not change.
    FT_Outline_Translate(&view, static_cast<FT_Pos>(-x0 * 64), static_cast<FT_Pos>(-y0 * 64));

    // Zeroes the buffer even when it is reused, so pixels outside the outline have no coverage.
    out.coverage.assign(std::size_t(width) * std::size_t(height), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(height);
    bitmap.width = static_cast<unsigned>(width);
    // A positive pitch puts the top row first in the buffer, without padding between rows.
    bitmap.pitch = static_cast<int>(width);
    bitmap.buffer = out.coverage.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    if (FT_Outline_Get_Bitmap(freetype_, &view, &bitmap) != 0) {
        out.coverage.clear();
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    // `left` and `top` place the bitmap relative to the icon's upper left corner, and are negative
    // where a stroke spills over it. `top` turns y downward again: icon height 48 and `y1` 40 give
    // 8.
    out.left = static_cast<int>(x0);
    out.top = static_cast<int>(double(iconHeight) - y1);
    out.iconWidth = static_cast<int>(iconWidth);
    out.iconHeight = static_cast<int>(iconHeight);
    return true;
}

} // namespace wy
