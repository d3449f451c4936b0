// Files, paths and folders: whole-file reading and writing, the home and executable folders, path
// splitting, trimming and splitting text, and listing a folder by wildcard patterns.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// What the file functions throw: its text as documented below, and why the system refused, as its
// error number (0 when none applies) or, for a refusal of ours (a device or a pipe where a file is
// read), a short text, so a caller can say why in the user's words without parsing the text.
class file_error : public std::runtime_error {
public:
    file_error(const std::string& text, int errorNumber);
    file_error(const std::string& text, const std::string& reason);
    ~file_error() override;
    int errorNumber() const noexcept { return errorNumber_; }
    // The system's message for the error number, or the refusal's own text; empty when neither.
    std::string reason() const;

private:
    int errorNumber_ = 0;
    std::string reason_;
};

// What a read refuses other than regular files (and links to them): reading a device or a pipe may
// never end or wait for ever.
inline constexpr const char* kNotRegularFile = "not a regular file";

// " (" + the reason + ")" of a file_error with a reason (see file_error::reason); empty for any other
// exception. What a message of its own puts after the file's name.
std::string reasonInParentheses(const std::exception& error);

// The exception's text followed by reasonInParentheses.
std::string describeError(const std::exception& error);

// The whole file, byte for byte. Only a regular file is read (a link to one is followed); a device,
// pipe or socket is refused at once without waiting for a writer. Throws file_error "cannot open file
// for reading: <path>" (the reason kNotRegularFile, or the system's) or "error while reading file:
// <path>".
std::string readFile(const std::string& path);

// A whole file read into memory of its own, for texts of many megabytes: the memory is asked for in
// large pages where the system allows it, as touching fresh memory a small page at a time can cost more
// than reading the file. Same results and errors as readFile.
class FileText {
public:
    explicit FileText(const std::string& path);
    ~FileText();
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    std::string_view view() const { return data_ ? std::string_view(data_, size_) : std::string_view(text_); }
    // Gives the memory back early.
    void release();

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
    std::string text_; // small files
};

// Replaces the file with the text. Normally the text goes to a temporary file in the same folder,
// which is then renamed over the target, so a failed or interrupted write leaves the old file untouched.
// Throws file_error "cannot open file for writing: <path>" or "error while writing file: <path>".
// A file the user may not write is refused, as a plain write refuses it. A replaced file keeps its
// permission bits, and its owner and group where the process may set them. A symbolic link is
// followed, also to a target that does not exist yet (which is created), and the link stays. Where
// renaming cannot serve, the file is written in place: a target that is neither a regular file nor a
// folder (a device, a pipe), a file with several hard links (all its names see the new text), and a
// folder where no temporary file can be made or replacing is refused (a folder the user may not write
// into, a sticky folder). A regular file written in place first gets room for the whole new text, so
// a full disk, a quota or a file-size limit refuses the write before a byte of the old text changes.
// With SIGXFSZ ignored (as the program does), a write past the file-size limit fails with the
// system's reason and leaves no temporary file.
void writeFile(const std::string& path, const std::string& text);

// Takes one piece of a produced text.
using TextSink = std::function<void(std::string_view piece)>;
// Produces a text by handing its pieces to the sink in order. It must give the same text every time
// it runs: a write that falls back to writing in place runs it again.
using TextProducer = std::function<void(const TextSink& put)>;

// writeFile of the text the producer gives, written as it is produced, so a large text never has to
// be held whole. After a failed write the remaining pieces are dropped and the error is thrown once
// the producer returns.
void writeFile(const std::string& path, const TextProducer& produce);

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
