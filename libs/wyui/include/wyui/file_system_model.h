// What the file dialog knows of the disk: the sorted entries of a folder and a few lexical path
// operations, behind an interface so that tests and the editor can hand the dialog their own model.
//
// Paths are plain std::string in the native narrow encoding, "/" separated, kept byte for byte: a name
// that is not valid UTF-8 is never converted. No operation throws for a file system error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wy::ui {

class FileSystemModel {
public:
    struct Entry {
        // The last element of the entry's path.
        std::string name;
        // After following symbolic links; a link whose target cannot be read is a file.
        bool isFolder = false;
        // Bytes of a file; 0 for folders and whenever the size cannot be read.
        std::uint64_t size = 0;
        // A device, pipe or socket (after following links): listed, never chosen, as reading one may
        // never end or wait for ever.
        bool special = false;

        // Folders first, then the names lower-cased byte by byte (tolower of the current locale) and
        // compared as unsigned bytes. Names equal that way are not ordered: sorts are stable.
        bool operator<(const Entry& other) const;
    };

    FileSystemModel() = default;
    virtual ~FileSystemModel();
    FileSystemModel(const FileSystemModel&) = delete;
    FileSystemModel& operator=(const FileSystemModel&) = delete;

    // The folder's entries in entry order; empty when it cannot be read.
    virtual std::vector<Entry> list(const std::string& folder) const = 0;
    // The name taken relative to the folder, as a lexically normal absolute path (a trailing "/" stays).
    virtual std::string join(const std::string& folder, const std::string& name) const = 0;
    // The folder holding the path, lexically; the path itself at the top.
    virtual std::string parentPath(const std::string& path) const = 0;
    virtual std::string homePath() const = 0;
    // The path names an existing folder, after following links.
    virtual bool isDirectory(const std::string& path) const = 0;
};

// The machine's file system through the error-code forms of std::filesystem. Holds no state.
class RealFileSystemModel : public FileSystemModel {
public:
    ~RealFileSystemModel() override;

    // Links to folders are listed as folders but never descended into, so a link loop cannot hang it.
    std::vector<Entry> list(const std::string& folder) const override;
    // A relative folder is taken relative to the process's working directory.
    std::string join(const std::string& folder, const std::string& name) const override;
    std::string parentPath(const std::string& path) const override;
    // HOME, USERPROFILE, HOMEDRIVE followed by HOMEPATH (the first set and not empty), else the working
    // directory, else "/". Returned as found, not normalised.
    std::string homePath() const override;
    bool isDirectory(const std::string& path) const override;
};

// Sorts stably in entry order.
void sortEntries(std::vector<FileSystemModel::Entry>& entries);

} // namespace wy::ui
