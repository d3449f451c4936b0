// The recording renderer that also keeps the texture coordinates of each textured quad and records
// gradient fills by name, for the tests of textured and styled drawing.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "wyui_test/recording_renderer.h"

namespace wy::test {

// Extends the recording renderer with the details its call list does not keep, so that tests can
// compare them directly. Overrides for textures and strokes store their extra values and then
// forward to the base, which records the call as usual. Gradient fills and refused textures are
// written to the call list here and are not forwarded.
class QuadRenderer : public RecordingRenderer {
public:
    struct Quad {
        TextureHandle texture = 0;
        std::uint32_t tint = 0;
        float x = 0, y = 0, w = 0, h = 0;
        float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    };
    struct Gradient {
        std::uint32_t from = 0, to = 0;
        int direction = 0;
        float x = 0, y = 0, w = 0, h = 0, radius = 0;
    };

    // Records the filtering of each texture; makes none (handle 0) while `refuseTextures` is set.
    TextureHandle createTexture(int width, int height, const void* pixels, bool linear) override {
        if (refuseTextures) {
            // The refused attempt is still recorded with its requested size, but it gets no
            // filtering entry.
            calls.push_back({"createTexture", 0, 0, 0, float(width), float(height), 0, {}});
            return 0;
        }
        // The base has to run first, because the handle it returns is the key of the filtering
        // map.
        const TextureHandle handle = RecordingRenderer::createTexture(width, height, pixels, linear);
        linearFiltering[handle] = linear;
        return handle;
    }
    void drawTexture(TextureHandle texture, std::uint32_t tint, float x, float y, float w, float h, float s0,
                     float t0, float s1, float t1) override {
        quads.push_back({texture, tint, x, y, w, h, s0, t0, s1, t1});
        RecordingRenderer::drawTexture(texture, tint, x, y, w, h, s0, t0, s1, t1);
    }
    void fillRoundedRectGradient(std::uint32_t from, std::uint32_t to, int direction, float x, float y,
                                 float w, float h, float radius) override {
        gradients.push_back({from, to, direction, x, y, w, h, radius});
        // This entry carries only the `from` colour; the second colour, direction and radius are
        // found in `gradients`.
        calls.push_back({"fillRoundedRectGradient", from, x, y, w, h, 0, {}});
    }
    void strokeRoundedRect(std::uint32_t color, float x, float y, float w, float h, float radius,
                           float thickness) override {
        strokeRadius = radius;
        strokeThickness = thickness;
        RecordingRenderer::strokeRoundedRect(color, x, y, w, h, radius, thickness);
    }

    bool refuseTextures = false;
    std::map<TextureHandle, bool> linearFiltering;
    std::vector<Quad> quads;
    std::vector<Gradient> gradients;
    // Hold the last stroke only; -1 means that none was drawn.
    float strokeRadius = -1, strokeThickness = -1;
};

} // namespace wy::test
