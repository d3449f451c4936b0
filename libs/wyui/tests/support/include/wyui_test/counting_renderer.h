// A renderer that draws nothing and only counts its calls, for benchmarks and fuzz targets: what is left
// is the caller's own work. Textures are handles 1, 2, 3, ... only.
#pragma once

#include <cstdint>
#include <memory>

#include "wyui/renderer.h"

namespace wy::test {

class CountingRenderer : public IRenderer {
public:
    // As a real renderer does: a cache or font that outlives it never calls it.
    ~CountingRenderer() override {
        for (ResourceClient* client : takeResourceClients()) client->releaseResources();
    }

    void beginFrame(int, int) override {}
    void flush() override {}
    std::unique_ptr<IBackingStore> createBackingStore() override { return nullptr; }
    TextureHandle createTexture(int, int, const void*, bool) override { return ++textures; }
    void destroyTexture(TextureHandle) override {}
    void updateTexture(TextureHandle, int, int, int, int, const void*) override { ++uploads; }
    void drawTexture(TextureHandle, std::uint32_t, float, float, float, float, float, float, float,
                     float) override {
        ++quads;
    }
    void drawImage(TextureHandle, std::uint32_t, float, float, float, float, float, float, float,
                   float) override {
        ++quads;
    }
    void fillRect(std::uint32_t, float, float, float, float) override { ++fills; }
    void fillRoundedRect(std::uint32_t, float, float, float, float, float) override { ++fills; }
    void strokeRoundedRect(std::uint32_t, float, float, float, float, float, float) override { ++fills; }
    void fillCircle(std::uint32_t, float, float, float) override { ++fills; }
    void strokeCircle(std::uint32_t, float, float, float, float) override { ++fills; }
    void pushClip(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { ++clips; }
    void popClip() override {}
    render::Stats stats() override { return {}; }

    std::uint64_t fills = 0;    // rectangles, rounded rectangles and circles, filled or stroked
    std::uint64_t quads = 0;    // textured quads and images
    std::uint64_t uploads = 0;  // texture updates
    std::uint64_t clips = 0;    // clips pushed
    TextureHandle textures = 0; // the last handle made
};

} // namespace wy::test
