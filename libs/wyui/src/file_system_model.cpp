#include "wyui/file_system_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace wy::ui {

namespace fs = std::filesystem;

namespace {

// tolower wants the byte as unsigned char: a negative char is undefined behaviour.
int lowerByte(char c) {
    return std::tolower(static_cast<unsigned char>(c)) & 0xff;
}

using LowerTable = std::array<unsigned char, 256>;

// tolower of the current locale for every byte, read once per sort instead of once per byte compared.
LowerTable lowerTable() {
    LowerTable table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(std::tolower(b) & 0xff);
    return table;
}

// Lower-cases both names on the fly instead of copying them: the same order as comparing lower-cased
// copies, without two allocations per comparison in the sort of a large folder.
template <typename Lower>
bool lowerNameLess(const std::string& a, const std::string& b, Lower lower) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = lower(a[i]);
        const int y = lower(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The absolute form, or the path unchanged when that fails or gives nothing.
fs::path absoluteOr(const std::string& path) {
    std::error_code ec;
    fs::path a = fs::absolute(fs::path(path), ec);
    if (ec || a.empty()) return fs::path(path);
    return a;
}

} // namespace

FileSystemModel::~FileSystemModel() = default;

bool FileSystemModel::Entry::operator<(const Entry& other) const {
    if (isFolder != other.isFolder) return isFolder;
    return lowerNameLess(name, other.name, lowerByte);
}

void sortEntries(std::vector<FileSystemModel::Entry>& entries) {
    const LowerTable table = lowerTable();
    const auto lower = [&table](char c) { return static_cast<int>(table[static_cast<unsigned char>(c)]); };
    const auto less = [&lower](const FileSystemModel::Entry& x, const FileSystemModel::Entry& y) {
        if (x.isFolder != y.isFolder) return x.isFolder;
        return lowerNameLess(x.name, y.name, lower);
    };
    // A listing already in order (the real model's, sorted again by the dialog) would not move.
    if (std::is_sorted(entries.begin(), entries.end(), less)) return;
    std::stable_sort(entries.begin(), entries.end(), less);
}

RealFileSystemModel::~RealFileSystemModel() = default;

std::vector<FileSystemModel::Entry> RealFileSystemModel::list(const std::string& folder) const {
    std::vector<Entry> out;
    std::error_code ec;
    // No options: links to folders are not followed into, and permission errors end the listing.
    fs::directory_iterator it(fs::path(folder), ec);
    if (ec) return out;
    for (const fs::directory_iterator end; it != end;) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        fs::file_type type = entry.symlink_status(typeError).type();
        if (typeError || type == fs::file_type::none || type == fs::file_type::unknown ||
            type == fs::file_type::symlink) {
            // Follows the link; a loop or a broken target fails and counts as a file.
            std::error_code statusError;
            type = fs::status(entry.path(), statusError).type();
            if (statusError) type = fs::file_type::not_found;
        }
        Entry e;
        e.isFolder = type == fs::file_type::directory;
        e.special = type == fs::file_type::block || type == fs::file_type::character ||
                    type == fs::file_type::fifo || type == fs::file_type::socket;
        e.name = entry.path().filename().string();
        if (!e.isFolder) {
            std::error_code sizeError;
            const std::uintmax_t size = fs::file_size(entry.path(), sizeError);
            e.size = sizeError ? 0 : static_cast<std::uint64_t>(size);
        }
        out.push_back(std::move(e));
        it.increment(ec);
        if (ec) break;
    }
    if (!out.empty()) sortEntries(out);
    return out;
}

std::string RealFileSystemModel::join(const std::string& folder, const std::string& name) const {
    return (absoluteOr(folder) / fs::path(name)).lexically_normal().string();
}

std::string RealFileSystemModel::parentPath(const std::string& path) const {
    const fs::path n = absoluteOr(path).lexically_normal();
    const fs::path p = n.parent_path();
    if (!p.empty() && p != n) return p.string();
    return path;
}

std::string RealFileSystemModel::homePath() const {
    if (const char* home = nonEmptyEnv("HOME")) return home;
    if (const char* profile = nonEmptyEnv("USERPROFILE")) return profile;
    const char* drive = nonEmptyEnv("HOMEDRIVE");
    const char* homePath = nonEmptyEnv("HOMEPATH");
    if (drive != nullptr && homePath != nullptr) return std::string(drive) + homePath;
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec || cwd.empty()) return "/";
    return cwd.string();
}

bool RealFileSystemModel::isDirectory(const std::string& path) const {
    if (path.empty()) return false;
    std::error_code ec;
    const fs::file_status status = fs::status(fs::path(path), ec);
    return !ec && status.type() == fs::file_type::directory;
}

} // namespace wy::ui
