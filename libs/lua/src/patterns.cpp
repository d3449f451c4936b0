// string.find, string.match, string.gmatch and string.gsub with bounds: the library's matcher recurses
// once per quantified item with no limit (a long pattern overflows the C stack) and backtracks without
// ever returning to the interpreter (a script's deadline cannot stop it). These versions give the same
// results and errors, and refuse with "pattern too complex" past a recursion depth or past the deadline.
#include "lua/patterns.h"

#include "lua/script.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstring>

namespace lua {

namespace {

constexpr int maxCaptures = 32;            // as the library's LUA_MAXCAPTURES
constexpr int maxMatchDepth = 200;         // nested matches, as newer Lua versions allow
constexpr long stepsPerClockCheck = 65536; // a clock read costs far more than a step
constexpr double unguardedSeconds = 10;    // the budget of a match run with no deadline in force
// The first check comes early: a script past its deadline may still call a pattern function hundreds of
// times before the interpreter's check stops it, and each such call must end at once, not after
// stepsPerClockCheck steps.
constexpr long stepsBeforeFirstClockCheck = 256;
constexpr char escape = '%';
constexpr const char* specialCharacters = "^$*+?.([%-";

constexpr std::ptrdiff_t unfinishedCapture = -1;
constexpr std::ptrdiff_t positionCapture = -2;

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int byte(const char* p) {
    return static_cast<unsigned char>(*p);
}

// Whether c is in the class named by the letter after '%' ("%a", "%D", ...); any other letter stands
// for itself.
bool inClass(int c, int letter) {
    bool in;
    switch (std::tolower(letter)) {
    case 'a':
        in = std::isalpha(c) != 0;
        break;
    case 'c':
        in = std::iscntrl(c) != 0;
        break;
    case 'd':
        in = std::isdigit(c) != 0;
        break;
    case 'l':
        in = std::islower(c) != 0;
        break;
    case 'p':
        in = std::ispunct(c) != 0;
        break;
    case 's':
        in = std::isspace(c) != 0;
        break;
    case 'u':
        in = std::isupper(c) != 0;
        break;
    case 'w':
        in = std::isalnum(c) != 0;
        break;
    case 'x':
        in = std::isxdigit(c) != 0;
        break;
    case 'z':
        in = c == 0;
        break;
    default:
        return letter == c;
    }
    return std::isupper(letter) ? !in : in;
}

class Matcher {
public:
    // The pattern ends at its first zero byte, as the library reads it.
    Matcher(lua_State* L, const char* subject, std::size_t subjectSize, const char* pattern)
        : L_(L), subject_(subject), subjectEnd_(subject + subjectSize),
          patternEnd_(pattern + std::strlen(pattern)) {
        double remaining = ScriptDeadline::remainingSeconds(L);
        deadline_ = steadySeconds() + std::min(remaining, unguardedSeconds);
    }

    // The end of a match of `p` starting at `s`, or null. Captures start afresh.
    const char* matchAt(const char* s, const char* p) {
        level_ = 0;
        depth_ = 0;
        return match(s, p);
    }

    // Pushes capture i of the match [s, e), or the whole match when the pattern has no captures.
    void pushCapture(int i, const char* s, const char* e) {
        if (i >= level_) {
            if (i != 0) luaL_error(L_, "invalid capture index");
            lua_pushlstring(L_, s, static_cast<std::size_t>(e - s));
            return;
        }
        const Capture& c = captures_[i];
        if (c.length == unfinishedCapture) luaL_error(L_, "unfinished capture");
        if (c.length == positionCapture)
            lua_pushinteger(L_, static_cast<lua_Integer>(c.start - subject_ + 1));
        else
            lua_pushlstring(L_, c.start, static_cast<std::size_t>(c.length));
    }

    // Pushes every capture (the whole match when there is none and `s` is given); returns their count.
    int pushCaptures(const char* s, const char* e) {
        int count = (level_ == 0 && s != nullptr) ? 1 : level_;
        luaL_checkstack(L_, count, "too many captures");
        for (int i = 0; i < count; ++i) pushCapture(i, s, e);
        return count;
    }

    const char* subject() const { return subject_; }
    const char* subjectEnd() const { return subjectEnd_; }

private:
    struct Capture {
        const char* start;
        std::ptrdiff_t length;
    };

    char at(const char* p) const { return p < patternEnd_ ? *p : '\0'; }

    void spend(long steps) {
        steps_ += steps;
        if (steps_ < nextClockCheck_) return;
        nextClockCheck_ = steps_ + stepsPerClockCheck;
        if (steadySeconds() >= deadline_) luaL_error(L_, "pattern too complex");
    }

    // The end of the single-character item at p: a character, an escape or a set.
    const char* itemEnd(const char* p) const {
        char c = at(p++);
        if (c == escape) {
            if (p >= patternEnd_) luaL_error(L_, "malformed pattern (ends with '%%')");
            return p + 1;
        }
        if (c == '[') {
            if (at(p) == '^') ++p;
            // The first member is taken as is, so "[]]" and "[^]]" hold ']'.
            do {
                if (p >= patternEnd_) luaL_error(L_, "malformed pattern (missing ']')");
                char member = *p++;
                if (member == escape && p < patternEnd_) ++p;
            } while (at(p) != ']');
            return p + 1;
        }
        return p;
    }

    // Whether c is in the set [open, close] (close points at the ']').
    static bool inSet(int c, const char* open, const char* close) {
        const char* p = open + 1;
        bool wanted = true;
        if (*p == '^') {
            wanted = false;
            ++p;
        }
        for (; p < close; ++p) {
            if (*p == escape) {
                ++p;
                if (inClass(c, byte(p))) return wanted;
            } else if (p[1] == '-' && p + 2 < close) {
                if (byte(p) <= c && c <= byte(p + 2)) return wanted;
                p += 2;
            } else if (byte(p) == c) {
                return wanted;
            }
        }
        return !wanted;
    }

    bool singleMatches(const char* s, const char* p, const char* ep) const {
        if (s >= subjectEnd_) return false;
        int c = byte(s);
        switch (*p) {
        case '.':
            return true;
        case escape:
            return inClass(c, byte(p + 1));
        case '[':
            return inSet(c, p, ep - 1);
        default:
            return byte(p) == c;
        }
    }

    const char* match(const char* s, const char* p) {
        if (++depth_ > maxMatchDepth) luaL_error(L_, "pattern too complex");
        const char* result = matchHere(s, p);
        --depth_;
        return result;
    }

    // Matches the rest of the pattern from p against the subject from s. Items that cannot backtrack
    // are walked in the loop; each item that can (quantifiers, captures) recurses once.
    const char* matchHere(const char* s, const char* p) {
        for (;;) {
            spend(1);
            if (p >= patternEnd_) return s;
            switch (*p) {
            case '(':
                if (at(p + 1) == ')') return openCapture(s, p + 2, positionCapture);
                return openCapture(s, p + 1, unfinishedCapture);
            case ')':
                return closeCapture(s, p + 1);
            case '$':
                if (p + 1 == patternEnd_) return s == subjectEnd_ ? s : nullptr;
                break;
            case escape:
                if (at(p + 1) == 'b') {
                    s = balanced(s, p + 2);
                    if (s == nullptr) return nullptr;
                    p += 4;
                    continue;
                }
                if (at(p + 1) == 'f') {
                    p += 2;
                    if (at(p) != '[') luaL_error(L_, "missing '[' after '%%f' in pattern");
                    const char* ep = itemEnd(p);
                    int before = s == subject_ ? 0 : byte(s - 1);
                    int here = s < subjectEnd_ ? byte(s) : 0;
                    if (inSet(before, p, ep - 1) || !inSet(here, p, ep - 1)) return nullptr;
                    p = ep;
                    continue;
                }
                if (std::isdigit(static_cast<unsigned char>(at(p + 1)))) {
                    s = backReference(s, byte(p + 1));
                    if (s == nullptr) return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default:
                break;
            }
            const char* ep = itemEnd(p);
            bool here = singleMatches(s, p, ep);
            switch (at(ep)) {
            case '?':
                if (here) {
                    if (const char* end = match(s + 1, ep + 1)) return end;
                }
                p = ep + 1;
                continue;
            case '*':
                return longest(s, p, ep);
            case '+':
                return here ? longest(s + 1, p, ep) : nullptr;
            case '-':
                return shortest(s, p, ep);
            default:
                if (!here) return nullptr;
                ++s;
                p = ep;
                continue;
            }
        }
    }

    // As many repetitions of the item [p, ep) as possible, then fewer until the rest matches.
    const char* longest(const char* s, const char* p, const char* ep) {
        std::ptrdiff_t count = 0;
        while (singleMatches(s + count, p, ep)) ++count;
        spend(count);
        for (; count >= 0; --count) {
            if (const char* end = match(s + count, ep + 1)) return end;
        }
        return nullptr;
    }

    // As few repetitions of the item [p, ep) as possible, more while the rest fails.
    const char* shortest(const char* s, const char* p, const char* ep) {
        for (;;) {
            if (const char* end = match(s, ep + 1)) return end;
            if (!singleMatches(s, p, ep)) return nullptr;
            ++s;
        }
    }

    const char* openCapture(const char* s, const char* p, std::ptrdiff_t kind) {
        if (level_ >= maxCaptures) luaL_error(L_, "too many captures");
        captures_[level_] = {s, kind};
        ++level_;
        const char* end = match(s, p);
        if (end == nullptr) --level_;
        return end;
    }

    const char* closeCapture(const char* s, const char* p) {
        int open = level_ - 1;
        while (open >= 0 && captures_[open].length != unfinishedCapture) --open;
        if (open < 0) luaL_error(L_, "invalid pattern capture");
        captures_[open].length = s - captures_[open].start;
        const char* end = match(s, p);
        if (end == nullptr) captures_[open].length = unfinishedCapture;
        return end;
    }

    // "%bxy": from an x to its matching y.
    const char* balanced(const char* s, const char* p) {
        if (p >= patternEnd_ || p + 1 >= patternEnd_) luaL_error(L_, "unbalanced pattern");
        if (s >= subjectEnd_ || *s != *p) return nullptr;
        char open = p[0];
        char close = p[1];
        int depth = 1;
        for (const char* q = s + 1; q < subjectEnd_; ++q) {
            if (*q == close) {
                if (--depth == 0) {
                    spend(q - s);
                    return q + 1;
                }
            } else if (*q == open) {
                ++depth;
            }
        }
        spend(subjectEnd_ - s);
        return nullptr;
    }

    // "%1" to "%9": the text of an earlier, closed capture. A position capture never matches.
    const char* backReference(const char* s, int digit) {
        int i = digit - '1';
        if (i < 0 || i >= level_ || captures_[i].length == unfinishedCapture)
            luaL_error(L_, "invalid capture index");
        std::ptrdiff_t length = captures_[i].length;
        if (length < 0 || subjectEnd_ - s < length) return nullptr;
        spend(length);
        if (std::memcmp(captures_[i].start, s, static_cast<std::size_t>(length)) != 0) return nullptr;
        return s + length;
    }

    lua_State* L_;
    const char* subject_;
    const char* subjectEnd_;
    const char* patternEnd_;
    double deadline_ = 0;
    long steps_ = 0;
    long nextClockCheck_ = stepsBeforeFirstClockCheck;
    int depth_ = 0;
    int level_ = 0;
    Capture captures_[maxCaptures] = {};
};

// A position argument as the library reads it: negative counts from the end, then 0-based and clamped.
std::size_t startOffset(lua_State* L, int index, std::size_t length) {
    lua_Integer position = luaL_optinteger(L, index, 1);
    if (position < 0) position += static_cast<lua_Integer>(length) + 1;
    if (position < 1) return 0;
    return std::min(static_cast<std::size_t>(position - 1), length);
}

bool hasSpecials(const char* pattern) {
    return std::strpbrk(pattern, specialCharacters) != nullptr;
}

int findOrMatch(lua_State* L, bool find) {
    std::size_t subjectSize = 0;
    std::size_t patternSize = 0;
    const char* subject = luaL_checklstring(L, 1, &subjectSize);
    const char* pattern = luaL_checklstring(L, 2, &patternSize);
    std::size_t start = startOffset(L, 3, subjectSize);
    if (find && (lua_toboolean(L, 4) || !hasSpecials(pattern))) {
        // A plain search compares every byte of the pattern, zeros included.
        const char* end = subject + subjectSize;
        const char* found = std::search(subject + start, end, pattern, pattern + patternSize);
        if (patternSize > subjectSize - start || (found == end && patternSize != 0)) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushinteger(L, static_cast<lua_Integer>(found - subject + 1));
        lua_pushinteger(L, static_cast<lua_Integer>(found - subject) + static_cast<lua_Integer>(patternSize));
        return 2;
    }
    Matcher matcher(L, subject, subjectSize, pattern);
    bool anchored = *pattern == '^';
    if (anchored) ++pattern;
    const char* s = subject + start;
    do {
        if (const char* e = matcher.matchAt(s, pattern)) {
            if (!find) return matcher.pushCaptures(s, e);
            lua_pushinteger(L, static_cast<lua_Integer>(s - subject + 1));
            lua_pushinteger(L, static_cast<lua_Integer>(e - subject));
            return matcher.pushCaptures(nullptr, nullptr) + 2;
        }
    } while (s++ < matcher.subjectEnd() && !anchored);
    lua_pushnil(L);
    return 1;
}

int find(lua_State* L) {
    return findOrMatch(L, true);
}

int match(lua_State* L) {
    return findOrMatch(L, false);
}

// The iterator of gmatch; upvalues: the subject, the pattern, the offset to go on from. A '^' is an
// ordinary character here, as in the library.
int gmatchNext(lua_State* L) {
    std::size_t subjectSize = 0;
    const char* subject = lua_tolstring(L, lua_upvalueindex(1), &subjectSize);
    const char* pattern = lua_tostring(L, lua_upvalueindex(2));
    Matcher matcher(L, subject, subjectSize, pattern);
    for (const char* s = subject + lua_tointeger(L, lua_upvalueindex(3)); s <= matcher.subjectEnd(); ++s) {
        if (const char* e = matcher.matchAt(s, pattern)) {
            lua_Integer next = e - subject;
            if (e == s) ++next; // an empty match: go on from the next character
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return matcher.pushCaptures(s, e);
        }
    }
    return 0;
}

int gmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, &gmatchNext, 3);
    return 1;
}

// Appends the replacement string (argument 3) for the match [s, e): "%0" the whole match, "%1".."%9" a
// capture, '%' and any other character that character.
void appendTemplate(lua_State* L, Matcher& matcher, luaL_Buffer& out, const char* s, const char* e) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != escape) {
            luaL_addchar(&out, text[i]);
            continue;
        }
        ++i;
        char c = i < length ? text[i] : '\0'; // a '%' at the end stands for the string's terminator
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            luaL_addchar(&out, c);
        } else if (c == '0') {
            luaL_addlstring(&out, s, static_cast<std::size_t>(e - s));
        } else {
            matcher.pushCapture(c - '1', s, e);
            luaL_addvalue(&out);
        }
    }
}

void appendReplacement(lua_State* L, Matcher& matcher, luaL_Buffer& out, const char* s, const char* e) {
    switch (lua_type(L, 3)) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        int count = matcher.pushCaptures(s, e);
        lua_call(L, count, 1);
        break;
    }
    case LUA_TTABLE:
        matcher.pushCapture(0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        appendTemplate(L, matcher, out, s, e);
        return;
    }
    if (!lua_toboolean(L, -1)) { // nil or false keeps the match
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<std::size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(&out);
}

int gsub(lua_State* L) {
    std::size_t subjectSize = 0;
    const char* subject = luaL_checklstring(L, 1, &subjectSize);
    const char* pattern = luaL_checkstring(L, 2);
    int replacementType = lua_type(L, 3);
    int limit = luaL_optint(L, 4, static_cast<int>(subjectSize + 1));
    luaL_argcheck(L,
                  replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                      replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    Matcher matcher(L, subject, subjectSize, pattern);
    bool anchored = *pattern == '^';
    if (anchored) ++pattern;
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    const char* s = subject;
    int count = 0;
    while (count < limit) {
        const char* e = matcher.matchAt(s, pattern);
        if (e != nullptr) {
            ++count;
            appendReplacement(L, matcher, out, s, e);
        }
        if (e != nullptr && e > s)
            s = e;
        else if (s < matcher.subjectEnd())
            luaL_addchar(&out, *s++);
        else
            break;
        if (anchored) break;
    }
    luaL_addlstring(&out, s, static_cast<std::size_t>(matcher.subjectEnd() - s));
    luaL_pushresult(&out);
    lua_pushinteger(L, count);
    return 2;
}

} // namespace

void installGuardedPatterns(lua_State* L) {
    lua_getglobal(L, LUA_STRLIBNAME);
    if (!lua_istable(L, -1)) luaL_error(L, "the string library is not open");
    const luaL_Reg functions[] = {{"find", &find}, {"match", &match}, {"gmatch", &gmatch}, {"gsub", &gsub}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, -2, f.name);
    }
    lua_pop(L, 1);
}

} // namespace lua
