// Creating and preparing the Lua state.
#include "lua/runtime.h"

#include "lua/binding.h"
#include "lua/patterns.h"
#include "lua/script.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

namespace lua {

namespace {

// Everything runs protected; an error outside any protected call would otherwise end the process.
int throwOnPanic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    throw std::runtime_error(std::string("unprotected Lua error: ") + (message ? message : "?"));
}

// Returns the loaded chunk, or nil and the message, as the base library's loaders do.
int loadResult(lua_State* L, const std::optional<std::string>& failure) {
    if (!failure) return 1;
    lua_pushnil(L);
    lua_pushlstring(L, failure->data(), failure->size());
    return 2;
}

// loadstring(s [, chunkname])
int loadString(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* chunkName = luaL_optstring(L, 2, text);
    return guarded(L, [&] { return loadResult(L, loadChunk(L, text, size, chunkName)); });
}

// load(reader [, chunkname]): the pieces are gathered first, so that the first byte can be checked.
int loadFromReader(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    return guarded(L, [&] {
        std::string text;
        for (;;) {
            lua_pushvalue(L, 1);
            if (lua_pcall(L, 0, 1, 0) != 0) {
                lua_pushnil(L);
                lua_insert(L, -2);
                return 2;
            }
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            if (!lua_isstring(L, -1)) {
                lua_pop(L, 1);
                return loadResult(L, std::string("reader function must return a string"));
            }
            std::size_t size = 0;
            const char* piece = lua_tolstring(L, -1, &size);
            if (size == 0) {
                lua_pop(L, 1);
                break;
            }
            text.append(piece, size);
            lua_pop(L, 1);
        }
        return loadResult(L, loadChunk(L, text.data(), text.size(), chunkName));
    });
}

// loadfile(filename): a file name is required (the standard input is no source for this program).
int loadFile(lua_State* L) {
    std::string path = luaL_checkstring(L, 1);
    return guarded(L, [&] { return loadResult(L, loadScriptFile(L, path)); });
}

// dofile(filename)
int doFile(lua_State* L) {
    std::string path = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    bool loaded = guarded(L, [&] {
                      std::optional<std::string> failure = loadScriptFile(L, path);
                      if (failure) lua_pushlstring(L, failure->data(), failure->size());
                      return failure ? 0 : 1;
                  }) != 0;
    if (!loaded) lua_error(L); // with the message on the stack
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// The Lua module searcher with binary chunks refused; upvalue 1 is the package table.
int searchLuaModule(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    if (!lua_isstring(L, -1)) luaL_error(L, LUA_QL("package.path") " must be a string");
    std::string path = lua_tostring(L, -1);
    lua_pop(L, 1);
    return guarded(L, [&] {
        std::string file = name;
        for (char& c : file)
            if (c == '.') c = '/';
        std::string notFound;
        std::size_t start = 0;
        while (start <= path.size()) {
            std::size_t end = path.find(';', start);
            if (end == std::string::npos) end = path.size();
            std::string candidate = path.substr(start, end - start);
            start = end + 1;
            if (candidate.empty()) continue;
            for (std::size_t q = candidate.find('?'); q != std::string::npos;
                 q = candidate.find('?', q + file.size()))
                candidate.replace(q, 1, file);
            if (std::FILE* f = std::fopen(candidate.c_str(), "r")) {
                std::fclose(f);
                if (std::optional<std::string> failure = loadScriptFile(L, candidate))
                    raise(L, "error loading module '" + name + "' from file '" + candidate + "':\n\t" +
                                 *failure);
                return 1;
            }
            notFound += "\n\tno file '" + candidate + "'";
        }
        lua_pushlstring(L, notFound.data(), notFound.size());
        return 1;
    });
}

// print, then a flush: the standard output may be a pipe or a file, where the lines would otherwise
// wait for the buffer to fill. Upvalue 1 is the base library's print.
int printAndFlush(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    std::fflush(stdout);
    return 0;
}

void openLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

int prepareState(lua_State* L) {
    openLibrary(L, luaopen_base, "");
    openLibrary(L, luaopen_table, LUA_TABLIBNAME);
    openLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    openLibrary(L, luaopen_string, LUA_STRLIBNAME);
    openLibrary(L, luaopen_package, LUA_LOADLIBNAME);
    installGuardedPatterns(L);
    lua_getglobal(L, "print");
    lua_pushcclosure(L, &printAndFlush, 1);
    lua_setglobal(L, "print");

    // newproxy is the only way a script gets a finaliser, and Lua runs finalisers with the hook off: no
    // deadline could stop one, and closing the state at quit would run it too.
    lua_pushnil(L);
    lua_setglobal(L, "newproxy");

    lua_getglobal(L, LUA_LOADLIBNAME);
    int package = lua_gettop(L);
    lua_getfield(L, package, "path");
    if (!lua_isstring(L, -1)) luaL_error(L, "package.path is not a string");
    lua_pushstring(L, scriptModulePath);
    lua_concat(L, 2);
    lua_setfield(L, package, "path");

    // No C code reachable from scripts: no loadlib, and only the preload and Lua searchers.
    lua_pushnil(L);
    lua_setfield(L, package, "loadlib");
    lua_getfield(L, package, "loaders");
    if (!lua_istable(L, -1)) luaL_error(L, "package.loaders is not a table");
    lua_pushvalue(L, package);
    lua_pushcclosure(L, &searchLuaModule, 1);
    lua_rawseti(L, -2, 2);
    for (int i = static_cast<int>(lua_objlen(L, -1)); i > 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pop(L, 2);

    // No binary chunks.
    lua_pushcfunction(L, &loadString);
    lua_setglobal(L, "loadstring");
    lua_pushcfunction(L, &loadFromReader);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, &loadFile);
    lua_setglobal(L, "loadfile");
    lua_pushcfunction(L, &doFile);
    lua_setglobal(L, "dofile");
    return 0;
}

// Lua's allocator, counting what the state holds against its budget. Only growth can be refused: Lua
// assumes that freeing and shrinking succeed.
void* allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& memory = *static_cast<LuaRuntime::Memory*>(data);
    if (newSize == 0) {
        std::free(block);
        memory.used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && (memory.used > memory.budget || newSize - oldSize > memory.budget - memory.used))
        return nullptr;
    void* resized = std::realloc(block, newSize);
    if (resized == nullptr) return nullptr;
    memory.used = memory.used - oldSize + newSize;
    return resized;
}

} // namespace

LuaRuntime::LuaRuntime()
    : memory_(std::make_unique<Memory>()), state_(lua_newstate(&allocate, memory_.get())) {
    lua_State* L = state_.get();
    if (L == nullptr) throw std::bad_alloc();
    lua_atpanic(L, &throwOnPanic);
    if (lua_cpcall(L, &prepareState, nullptr) != 0) {
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        throw std::runtime_error("cannot prepare the Lua state: " + message);
    }
}

LuaRuntime::~LuaRuntime() = default;

} // namespace lua
