#include "console_command.h"

#include "chat_box.h"
#include "editor.h"
#include "recorded_edit.h"

#include "editor/history.h"
#include "editor/record_delta.h"
#include "editor/serialize_elements.h"
#include "lua/editor_bindings.h"
#include "lua/script.h"

#include <lua.hpp>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

const char* const kConsoleHelpText = "Console commands:\n"
                                     "  /help              show this help\n"
                                     "  /clear             clear the console\n"
                                     "  /<name> [args...]  run scripts/console/<name>.lua(editor, {args})\n"
                                     "Toggle the console with the ` (backtick) key, close it with Escape.";

namespace {

constexpr const char* kScriptFolder = "scripts/console";
// The whole document: contexts, group definitions and trace layers.
constexpr std::uint32_t kDocumentScope = 1;

// The C locale's white space.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// A name that stays a file name inside the console folder.
bool safeScriptName(const std::string& name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

bool canOpen(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// Loads and calls the script; failures become Error lines.
void runScript(ChatBox& transcript, editor::Editor& editor, const std::string& path,
               const std::vector<std::string>& arguments, double scriptSeconds) {
    lua_State* L = editor.lua.state();
    lua::StackGuard guard(L);
    if (auto failure = lua::loadScriptFile(L, path)) {
        transcript.error(*failure);
        return;
    }
    if (!lua_checkstack(L, 3)) {
        transcript.error("Lua stack overflow");
        return;
    }
    lua::pushEditor(L, editor);
    lua_createtable(L, static_cast<int>(arguments.size()), 0);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        lua_pushlstring(L, arguments[i].data(), arguments[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua::ScriptDeadline deadline(L, scriptSeconds);
    if (auto failure = lua::protectedCall(L, 2, 0)) transcript.error(*failure);
}

} // namespace

void runConsoleCommand(ChatBox& transcript, editor::Editor& editor, const std::string& text,
                       double scriptSeconds) {
    std::vector<std::string> words = splitWords(text);
    if (words.empty()) return;
    const std::string command = words.front();
    words.erase(words.begin());

    if (command.front() != '/') {
        transcript.error("Commands must start with '/'. Type /help.");
        return;
    }
    if (command == "/help") {
        transcript.info(kConsoleHelpText, false);
        return;
    }
    if (command == "/clear") {
        transcript.clear();
        return;
    }
    if (!safeScriptName(command.substr(1))) {
        transcript.error("Bad script name: " + command);
        return;
    }
    const std::string path = kScriptFolder + command + ".lua";
    if (!canOpen(path)) {
        transcript.error("Script not found: " + path);
        return;
    }

    try {
        editor::HistoryScope record(
            editor.history, std::make_unique<editor::RecordDelta>("run script " + command, kDocumentScope));
        runScript(transcript, editor, path, words, scriptSeconds);
        // A script may write any index. The drawing stays as the script left it, one undo step away, and
        // the rest of the program skips what leads nowhere; but the user must hear of it.
        const std::string broken = editor::checkWorkspaceIndices(editor);
        if (!broken.empty())
            transcript.error(command + " left the drawing inconsistent: " + broken + " (Undo restores it)");
        else // a script may add or delete ports in any group level: the placements follow in its step
            editor::followAllGroupPorts(editor);
        // Closed here rather than by the guard, so that a failing commit is reported too.
        if (record.owns) {
            record.owns = false;
            editor.history.endRecord(true);
        }
    } catch (const std::exception& e) {
        transcript.error(e.what());
    } catch (...) {
        transcript.error("unknown error while running " + path);
    }
}
