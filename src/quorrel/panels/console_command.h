// Running one submitted console line: the built-in "/help" and "/clear", and "/<name> args..." which
// runs scripts/console/<name>.lua (under the working directory) with the editor and a table of the
// arguments, as one undo step. Every result is a transcript line; a successful script writes none.
#pragma once

#include <string>

class ChatBox;

namespace editor {
class Editor;
}

// The five lines "/help" prints, joined by newlines.
extern const char* const kConsoleHelpText;
// How long a console script may run before it is interrupted.
inline constexpr double kConsoleScriptSeconds = 10.0;

// Splits `text` at white space; the first word is the command. A script run is recorded as
// "run script <command>" unless the history is disabled or a record is open, and the record is
// committed also when the script fails. A name (the command after its slash) holding '/', '\\' or a
// control byte is refused, so a command cannot reach files outside the console folder. Nothing thrown
// leaves this function: an exception becomes an Error line.
void runConsoleCommand(ChatBox& transcript, editor::Editor& editor, const std::string& text,
                       double scriptSeconds = kConsoleScriptSeconds);
