// The drawn cursors: shapes made of filled regions, each pixel white when its centre lies inside, black
// when it touches such a pixel (the outline), transparent otherwise.
#include "platform/window.h"

#include <cmath>
#include <functional>

namespace platform {

namespace {

constexpr std::uint32_t kWhite = 0xffffffffu;
constexpr std::uint32_t kBlack = 0xff000000u;
constexpr std::uint32_t kClear = 0x00000000u;
constexpr float kCentre = static_cast<float>(kDrawnCursorHotSpot);
constexpr float kInvSqrt2 = 0.70710678f;

// Arrow geometry in pixels, measured along the arrow from the centre.
constexpr float kShaftHalfWidth = 1.5f;
constexpr float kHeadLength = 6.5f;
constexpr float kHeadHalfWidth = 5.5f;
constexpr float kDiagonalHalfLength = 19.0f; // tips 13.4 pixels from the centre on each axis
constexpr float kStraightHalfLength = 14.0f;

// The prohibition sign: a ring and a slash from top-left to bottom-right inside it.
constexpr float kRingOuter = 12.0f;
constexpr float kRingInner = 8.5f;
constexpr float kSlashHalfWidth = 2.0f;

// A double arrow along the local u axis, symmetric about the centre: (u, v) are the distances along and
// across it.
bool insideDoubleArrow(float u, float v, float halfLength) {
    const float along = std::fabs(u);
    const float across = std::fabs(v);
    if (along > halfLength) return false;
    const float headStart = halfLength - kHeadLength;
    if (along <= headStart) return across <= kShaftHalfWidth;
    return across <= kHeadHalfWidth * (halfLength - along) / kHeadLength;
}

using Region = std::function<bool(float dx, float dy)>;

Region regionOf(int shape) {
    switch (shape) {
    case 5: // top-left to bottom-right
        return [](float dx, float dy) {
            return insideDoubleArrow((dx + dy) * kInvSqrt2, (dx - dy) * kInvSqrt2, kDiagonalHalfLength);
        };
    case 6: // top-right to bottom-left
        return [](float dx, float dy) {
            return insideDoubleArrow((dx - dy) * kInvSqrt2, (dx + dy) * kInvSqrt2, kDiagonalHalfLength);
        };
    case 7:
        return [](float dx, float dy) {
            return insideDoubleArrow(dx, dy, kStraightHalfLength) ||
                   insideDoubleArrow(dy, dx, kStraightHalfLength);
        };
    case 8:
        return [](float dx, float dy) {
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r >= kRingInner && r <= kRingOuter) return true;
            return r < kRingInner && std::fabs(dx - dy) * kInvSqrt2 <= kSlashHalfWidth;
        };
    default:
        return nullptr;
    }
}

} // namespace

core::Image drawnCursorImage(int shape) {
    const Region inside = regionOf(shape);
    if (!inside) return {};
    constexpr int side = kDrawnCursorSide;
    bool fill[side][side] = {};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) fill[y][x] = inside(x + 0.5f - kCentre, y + 0.5f - kCentre);

    core::Image image({side, side}, kClear);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (fill[y][x]) {
                image.setPixel(x, y, kWhite);
                continue;
            }
            bool touches = false;
            for (int ny = y - 1; ny <= y + 1 && !touches; ++ny)
                for (int nx = x - 1; nx <= x + 1 && !touches; ++nx)
                    touches = nx >= 0 && ny >= 0 && nx < side && ny < side && fill[ny][nx];
            if (touches) image.setPixel(x, y, kBlack);
        }
    }
    return image;
}

} // namespace platform
