// Files, paths and folders: whole-file reading and writing, the home and executable folders, path
// splitting, trimming and splitting text, and listing a folder by wildcard patterns.
#pragma once

#include <string>
#include <vector>

namespace core {

// The whole file, byte for byte. Throws std::runtime_error "cannot open file for reading: <path>" or
// "error while reading file: <path>".
std::string readFile(const std::string& path);

// Replaces the file with the text. Normally the text goes to a temporary file in the same folder,
// which is then renamed over the target, so a failed or interrupted write leaves the old file untouched.
// Throws std::runtime_error "cannot open file for writing: <path>" or "error while writing file: <path>".
// A file the user may not write is refused, as a plain write refuses it. A replaced file keeps its
// permission bits, and its owner and group where the process may set them. A symbolic link is
// followed, also to a target that does not exist yet (which is created), and the link stays. Where
// renaming cannot serve, the file is written in place as a plain write would, and a failure may then
// leave it truncated: a target that is neither a regular file nor a folder (a device, a pipe), a file
// with several hard links (all its names see the new text), and a folder where no temporary file can
// be made or replacing is refused (a folder the user may not write into, a sticky folder).
void writeFile(const std::string& path, const std::string& text);

// True when the path opens for reading; nothing is read.
bool fileExists(const std::string& path);

// Creates the folder (mode 0700, no parents) when its status cannot be read; an existing path of any
// kind is left alone. Throws std::runtime_error "Unable to create the directory <path>\nError: <text>".
void ensureDirectory(const std::string& path);

// HOME when set (even empty), else the password database's home of the current user. False with an
// empty output when neither exists.
bool homeDirectory(std::string& out);

// The target of /proc/self/exe (at most 4096 bytes); empty when unreadable.
std::string executablePath();
// executablePath() before its last '/'; "/" when it holds no '/'; "" when the only '/' is the first byte.
std::string executableDirectory();

// The path up to and including its last '/' or '\\'; "" when it has neither.
std::string directoryPart(const std::string& path);
// The path after its last '/' or '\\'; the whole path when it has neither.
std::string fileNamePart(const std::string& path);

// The text without leading and trailing spaces and tabs (only those two bytes).
std::string trim(const std::string& text);
// The pieces between separators; always one more piece than separators.
std::vector<std::string> split(const std::string& text, char separator);

// Whole-name match: '?' one byte, '*' any run (also empty); everything else matches itself exactly.
bool wildcardMatch(const std::string& name, const std::string& pattern);

// The folder's files (not folders) whose name matches one of the patterns (all files when the list is
// empty), as paths relative to the folder, sorted byte-wise. Descends into sub-folders only when
// recursive; symbolic links are not followed. A folder that cannot be opened gives an empty list.
std::vector<std::string> listFiles(const std::string& folder, const std::vector<std::string>& patterns,
                                   bool recursive);

} // namespace core
