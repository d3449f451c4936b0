// A script walking a large drawing level: for each of 100,000 vertices it reads pos.x, pos.y and the
// length of connected through the context's list view. Every access resolves its reference path (the
// element's slot against its list, the context against its workspace), which is what this measures.
#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"
#include "lua/runtime.h"
#include "lua/script.h"

#include "editor/workspace.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::uint32_t vertexCount = 100000;
constexpr int accessesPerVertex = 3;

constexpr const char* walk = R"(
local vertices = ctx.vertices
local sum = 0
for i = 1, #vertices do
  local v = vertices[i]
  local pos = v.pos
  sum = sum + pos.x + pos.y + #v.connected
end
return sum
)";

void BM_ReadVertexFields(benchmark::State& state) {
    editor::Workspace workspace(QUORREL_REPO_ROOT);
    editor::Context& ctx = *workspace.current;
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = {static_cast<float>(i), 1.0f};
        if (i > 0) ctx.connectVertices(v - 1, v);
    }
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    lua::registerCoreBindings(L);
    lua::registerEditorBindings(L);
    lua::pushContext(L, workspace, 0);
    lua_setglobal(L, "ctx");
    if (lua::loadChunk(L, walk, std::strlen(walk), "=walk")) throw std::runtime_error("walk does not load");
    const int chunk = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, chunk);
        if (auto failure = lua::protectedCall(L, 0, 1)) throw std::runtime_error(*failure);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * vertexCount * accessesPerVertex);
}
BENCHMARK(BM_ReadVertexFields)->Unit(benchmark::kMillisecond);

} // namespace
