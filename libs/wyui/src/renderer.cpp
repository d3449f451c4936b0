/*
 * Defines the two interfaces' destructors and a clear that does nothing.
 */
#include "wyui/renderer.h"

namespace wy {

IBackingStore::~IBackingStore() = default;
IRenderer::~IRenderer() = default;

void IRenderer::clear(std::uint32_t) {}

} // namespace wy
