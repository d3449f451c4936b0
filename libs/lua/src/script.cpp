// Loading and running scripts.
#include "lua/script.h"

#include "lua/binding.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <memory>

namespace lua {

namespace {

// How many frames a traceback shows from the top and from the bottom of a deep stack.
constexpr int tracebackTopFrames = 12;
constexpr int tracebackBottomFrames = 10;
constexpr int deadlineCheckInstructions = 1000;

void appendFrame(lua_State* L, lua_Debug& ar, std::string& out) {
    lua_getinfo(L, "Snl", &ar);
    out += "\n\t";
    out += ar.short_src;
    out += ':';
    if (ar.currentline > 0) out += std::to_string(ar.currentline) + ':';
    if (ar.namewhat != nullptr && *ar.namewhat != '\0') {
        out += " in function '";
        out += ar.name ? ar.name : "?";
        out += '\'';
    } else if (*ar.what == 'm') {
        out += " in main chunk";
    } else if (*ar.what == 'C' || *ar.what == 't') {
        out += " ?";
    } else {
        out += " in function <";
        out += ar.short_src;
        out += ':' + std::to_string(ar.linedefined) + '>';
    }
}

// The message handler of protectedCall: the message, then the frames from the one that raised the error
// outwards. Built from lua_getstack and lua_getinfo, as scripts get no debug library.
int addTraceback(lua_State* L) {
    std::string text;
    if (const char* message = lua_tostring(L, 1))
        text = message;
    else
        text = std::string("(error object is a ") + luaL_typename(L, 1) + " value)";
    try {
        text += "\nstack traceback:";
        lua_Debug ar;
        for (int level = 1; lua_getstack(L, level, &ar); ++level) {
            if (level == tracebackTopFrames + 1 && lua_getstack(L, level + tracebackBottomFrames, &ar)) {
                text += "\n\t...";
                int last = level + tracebackBottomFrames;
                while (lua_getstack(L, last + 1, &ar)) ++last;
                level = last - tracebackBottomFrames + 1;
                lua_getstack(L, level, &ar);
            }
            appendFrame(L, ar, text);
        }
    } catch (const std::bad_alloc&) {
        // Keep the message without the frames.
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The registry key of the innermost active ScriptDeadline.
char deadlineKey;

std::string formatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

} // namespace

std::optional<std::string> loadChunk(lua_State* L, const char* data, std::size_t size,
                                     const char* chunkName) {
    if (size > 0 && data[0] == LUA_SIGNATURE[0]) return std::string(binaryChunkText);
    if (luaL_loadbuffer(L, data, size, chunkName) == 0) return std::nullopt;
    std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "cannot load the chunk";
    lua_pop(L, 1);
    return message;
}

std::optional<std::string> loadScriptFile(lua_State* L, const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return "cannot open " + path + ": " + std::strerror(errno);
    std::string text;
    char block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file.get())) > 0) text.append(block, n);
    if (std::ferror(file.get())) return "cannot read " + path + ": " + std::strerror(errno);

    std::size_t start = 0;
    if (!text.empty() && text[0] == '#') { // a "#!" line; its newline stays so that line numbers hold
        start = text.find('\n');
        if (start == std::string::npos) start = text.size();
    }
    // Lua's own file loader looks for the binary signature after the skipped line too.
    if (start < text.size() && text[start] == '\n' && start + 1 < text.size() &&
        text[start + 1] == LUA_SIGNATURE[0])
        return std::string(binaryChunkText);
    std::string chunkName = "@" + path;
    return loadChunk(L, text.data() + start, text.size() - start, chunkName.c_str());
}

std::optional<std::string> protectedCall(lua_State* L, int nargs, int nresults) {
    if (!lua_checkstack(L, 1)) return std::string("stack overflow");
    int function = lua_gettop(L) - nargs;
    lua_pushcfunction(L, &addTraceback);
    lua_insert(L, function);
    int status = lua_pcall(L, nargs, nresults, function);
    lua_remove(L, function);
    if (status == 0) return std::nullopt;
    std::string message;
    if (status == LUA_ERRRUN || status == LUA_ERRMEM || status == LUA_ERRERR) {
        message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    } else {
        // A C++ exception that a C function let escape: Lua caught it but has no message for it.
        message = unknownExceptionText;
    }
    lua_pop(L, 1);
    // A script that ran out of memory may leave much of it garbage (a caught error included): give it
    // back now rather than at some later collection.
    if (status == LUA_ERRMEM || message.find(outOfMemoryText) != std::string::npos) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        malloc_trim(0);
    }
    return message;
}

ScriptDeadline::ScriptDeadline(lua_State* L, double seconds)
    : L_(L), deadline_(steadySeconds() + seconds), seconds_(seconds), previousHook_(lua_gethook(L)),
      previousMask_(lua_gethookmask(L)), previousCount_(lua_gethookcount(L)) {
    lua_pushlightuserdata(L, &deadlineKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    previous_ = static_cast<ScriptDeadline*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &deadlineKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_sethook(L, &ScriptDeadline::hook, LUA_MASKCOUNT, deadlineCheckInstructions);
}

ScriptDeadline::~ScriptDeadline() {
    lua_pushlightuserdata(L_, &deadlineKey);
    if (previous_)
        lua_pushlightuserdata(L_, previous_);
    else
        lua_pushnil(L_);
    lua_rawset(L_, LUA_REGISTRYINDEX);
    lua_sethook(L_, previousHook_, previousMask_, previousCount_);
}

double ScriptDeadline::remainingSeconds(lua_State* L) {
    lua_pushlightuserdata(L, &deadlineKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* deadline = static_cast<ScriptDeadline*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (deadline == nullptr) return std::numeric_limits<double>::infinity();
    return deadline->deadline_ - steadySeconds();
}

void ScriptDeadline::hook(lua_State* L, lua_Debug*) {
    lua_pushlightuserdata(L, &deadlineKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* deadline = static_cast<ScriptDeadline*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (deadline == nullptr || steadySeconds() < deadline->deadline_) return;
    luaL_where(L, 0); // the running Lua function: a hook has no frame of its own
    lua_pushfstring(L, "script interrupted: ran longer than %s s", formatSeconds(deadline->seconds_).c_str());
    lua_concat(L, 2);
    lua_error(L);
}

} // namespace lua
