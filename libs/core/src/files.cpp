// Files, paths and folders.
#include "core/files.h"

#include "files_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

bool writeAll(int fd, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Opens the file for reading when it is a regular file (links followed). O_NONBLOCK keeps the opening
// of a pipe without a writer from waiting; it is cleared again for the regular file that stays.
int openForReading(const std::string& path, struct stat& st) {
    const auto refusal = [&path](int err) {
        return file_error("cannot open file for reading: " + path, err);
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw refusal(errno);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw refusal(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) throw refusal(EISDIR);
        throw file_error("cannot open file for reading: " + path, kNotRegularFile);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Appends everything left to read from the descriptor and closes it; throws the read error.
void readRestAndClose(int fd, const std::string& path, std::string& out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        const int err = errno;
        ::close(fd);
        if (n < 0) throw file_error("error while reading file: " + path, err);
        return;
    }
}

// Runs the producer into the file; after the first failed write the rest of the text is dropped.
// `err` gets the failure's error number.
bool writeProduced(int fd, const TextProducer& produce, int& err) {
    bool ok = true;
    produce([&](std::string_view piece) {
        if (!ok) return;
        ok = writeAll(fd, piece);
        if (!ok) err = errno;
    });
    return ok;
}

// Flushes a regular file to disk (a pipe or a terminal refuses fsync and has nothing to flush) and
// closes it; the first failure, of the write before or of these, keeps its error number in `err`.
bool syncAndClose(int fd, bool ok, int& err) {
    struct stat st;
    if (ok && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok;
}

// The folder part of a path as the operating system reads it: up to and including the last '/'.
std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a write to `path` must replace. Symbolic links are followed, also to a target that does not
// exist yet, so a link always stays a link. False for a loop or a link that cannot be read.
bool resolveTarget(const std::string& path, std::string& target) {
    constexpr int maxLinks = 40; // the kernel's own limit before ELOOP
    target = path;
    for (int links = 0; links <= maxLinks; ++links) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buf[PATH_MAX];
        ssize_t n = ::readlink(target.c_str(), buf, sizeof buf);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof buf) return false;
        std::string next(buf, static_cast<std::size_t>(n));
        target = next.front() == '/' ? next : folderOf(target) + next;
    }
    return false;
}

// Room for `length` bytes from the start of the file; 0 or the error number.
int reserve(int fd, std::uint64_t length) {
    if (length == 0) return 0;
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EFBIG;
    int err;
    do {
        err = ::posix_fallocate(fd, 0, static_cast<off_t>(length));
    } while (err == EINTR);
    return err;
}

// Writes into the file itself, creating it when missing: for devices and pipes, files with several
// names, and folders where no temporary file can be made. `old` is the target's status, null when it
// did not exist. A device or a pipe is simply written. A regular file is not truncated first: it gets
// room for the whole new text (the producer runs once to measure it), then is overwritten from the
// start and trimmed to the new length, so running out of room (disk, quota, file-size limit) refuses
// the write while the old text is still whole.
void writeInPlace(const std::string& target, const std::string& path, const TextProducer& produce,
                  const struct stat* old) {
    const auto openFailure = [&path](int err) {
        return file_error("cannot open file for writing: " + path, err);
    };
    const auto writeFailure = [&path](int err) {
        return file_error("error while writing file: " + path, err);
    };
    if (old && !S_ISREG(old->st_mode)) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) throw openFailure(errno);
        int err = 0;
        if (!syncAndClose(fd, writeProduced(fd, produce, err), err)) throw writeFailure(err);
        return;
    }
    // Read access too where the file allows it: the C library's reservation on file systems without
    // one of their own reads the file to find its unallocated blocks.
    int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) throw openFailure(errno);
    // A file this write created goes again when the write fails.
    const auto fail = [&](int err) {
        ::close(fd);
        if (!old) ::unlink(target.c_str());
        throw writeFailure(err);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) fail(errno);
    std::uint64_t length = 0;
    produce([&](std::string_view piece) { length += piece.size(); });
    if (const int err = reserve(fd, length); err != 0) {
        // A reservation that failed half-way may have lengthened the file.
        struct stat now;
        if (::fstat(fd, &now) == 0 && now.st_size != st.st_size) (void)::ftruncate(fd, st.st_size);
        fail(err);
    }
    int err = 0;
    bool ok = writeProduced(fd, produce, err);
    if (ok && ::ftruncate(fd, static_cast<off_t>(length)) != 0) {
        ok = false;
        err = errno;
    }
    if (!syncAndClose(fd, ok, err)) {
        if (!old) ::unlink(target.c_str());
        throw writeFailure(err);
    }
}

} // namespace

file_error::file_error(const std::string& text, int errorNumber)
    : std::runtime_error(text), errorNumber_(errorNumber) {}

file_error::file_error(const std::string& text, const std::string& reason)
    : std::runtime_error(text), reason_(reason) {}

file_error::~file_error() = default;

std::string file_error::reason() const {
    if (!reason_.empty()) return reason_;
    return errorNumber_ != 0 ? std::string(std::strerror(errorNumber_)) : std::string();
}

std::string reasonInParentheses(const std::exception& error) {
    const auto* fileError = dynamic_cast<const file_error*>(&error);
    const std::string reason = fileError != nullptr ? fileError->reason() : std::string();
    return reason.empty() ? reason : " (" + reason + ")";
}

std::string describeError(const std::exception& error) {
    return error.what() + reasonInParentheses(error);
}

std::string readFile(const std::string& path) {
    struct stat st;
    const int fd = openForReading(path, st);
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    readRestAndClose(fd, path, out);
    return out;
}

FileText::FileText(const std::string& path) {
    // Below this a plain read is as quick.
    constexpr std::size_t kLargeFile = std::size_t{4} << 20;
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    struct stat st;
    const int fd = openForReading(path, st);
    const bool large = static_cast<std::size_t>(st.st_size) >= kLargeFile;
    // One byte more than the size shows whether the file grew since.
    const std::size_t capacity = large ? static_cast<std::size_t>(st.st_size) + 1 : 0;
    const std::size_t mapped = (capacity + kLargePage - 1) / kLargePage * kLargePage;
    void* memory = large ? ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                         : MAP_FAILED;
    if (memory == MAP_FAILED) {
        readRestAndClose(fd, path, text_);
        return;
    }
    (void)::madvise(memory, mapped, MADV_HUGEPAGE); // only advice: without it small pages serve
    data_ = static_cast<char*>(memory);
    mapped_ = mapped;
    for (;;) {
        if (size_ == capacity) {
            // The file grew while being read: the rest joins what is there in ordinary memory.
            std::string text(data_, size_);
            release();
            readRestAndClose(fd, path, text);
            text_ = std::move(text);
            return;
        }
        const ssize_t n = ::read(fd, data_ + size_, capacity - size_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = errno;
            ::close(fd);
            if (n == 0) return;
            release();
            throw file_error("error while reading file: " + path, err);
        }
        size_ += static_cast<std::size_t>(n);
    }
}

FileText::~FileText() {
    release();
}

void FileText::release() {
    if (data_) ::munmap(data_, mapped_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
    std::string().swap(text_);
}

namespace detail {

void writeFileWith(const std::string& path, const TextProducer& produce, const RenameFn& renameFn) {
    const auto openFailure = [&path](int err) {
        return file_error("cannot open file for writing: " + path, err);
    };
    // An empty path names no file; without this check the temporary file would land in the working folder.
    if (path.empty()) throw openFailure(ENOENT);
    std::string target;
    if (!resolveTarget(path, target)) throw openFailure(ELOOP);
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) throw openFailure(EISDIR);
    // Renaming would replace a file the user may not write (one made read-only to protect it); a plain
    // write refuses it, and so does this one.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) throw openFailure(errno);
    // A device or a pipe (--out /dev/stdout) cannot be replaced by renaming, and a file with other hard
    // links would leave them holding the old text: both are written into.
    const struct stat* existing = exists ? &old : nullptr;
    if (exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1))
        return writeInPlace(target, path, produce, existing);

    const std::string folder = folderOf(target);
    std::string tmp = folder + "." + target.substr(folder.size()) + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        // With the disk or the quota full there is no room for the new text anywhere.
        if (errno == ENOSPC || errno == EDQUOT) throw openFailure(errno);
        // A folder the user may not write into (a shared folder, a file made writable for the user), or a
        // name too long for the temporary's prefix: the file itself may still be writable.
        return writeInPlace(target, path, produce, existing);
    }

    // A replaced file keeps its owner, group and permission bits as far as the process may set them; a
    // new one gets the usual 0666 less the umask. Owner and group go first, as changing them clears the
    // set-user-ID and set-group-ID bits that the chmod then restores.
    mode_t mode;
    if (exists) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    (void)::fchmod(fd, mode); // a failed chmod is no reason to lose the write
    int err = 0;
    if (!syncAndClose(fd, writeProduced(fd, produce, err), err)) {
        ::unlink(tmp.c_str());
        throw file_error("error while writing file: " + path, err);
    }
    if (renameFn(tmp.c_str(), target.c_str()) != 0) {
        const int renameErr = errno;
        ::unlink(tmp.c_str());
        // A sticky folder (/tmp, many shared folders) lets only a file's owner replace it, even where others
        // may write it.
        if (renameErr == EPERM || renameErr == EACCES) return writeInPlace(target, path, produce, existing);
        throw file_error("error while writing file: " + path, renameErr);
    }
}

} // namespace detail

void writeFile(const std::string& path, const TextProducer& produce) {
    detail::writeFileWith(path, produce,
                          [](const char* from, const char* to) { return std::rename(from, to); });
}

void writeFile(const std::string& path, const std::string& text) {
    writeFile(path, [&](const TextSink& put) { put(text); });
}

bool fileExists(const std::string& path) {
    // Without O_NONBLOCK, opening a pipe that has no writer would wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void ensureDirectory(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return;
    if (::mkdir(path.c_str(), 0700) != 0) {
        int err = errno;
        throw std::runtime_error("Unable to create the directory " + path + "\nError: " + std::strerror(err));
    }
}

bool homeDirectory(std::string& out) {
    if (const char* home = std::getenv("HOME")) {
        out = home;
        return true;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    struct passwd pw;
    struct passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir) {
        out = result->pw_dir;
        return true;
    }
    out.clear();
    return false;
}

std::string executablePath() {
    constexpr std::size_t maxLink = 4096;
    char buf[maxLink];
    ssize_t n = ::readlink("/proc/self/exe", buf, maxLink);
    if (n < 0) return std::string();
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string executableDirectory() {
    std::string exe = executablePath();
    std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return "/";
    return exe.substr(0, slash);
}

std::string directoryPart(const std::string& path) {
    std::size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string fileNamePart(const std::string& path) {
    std::size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string trim(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t pos = text.find(separator, start);
        if (pos == std::string::npos) break;
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

bool wildcardMatch(const std::string& name, const std::string& pattern) {
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> listFiles(const std::string& folder, const std::vector<std::string>& patterns,
                                   bool recursive) {
    std::vector<std::string> result;
    // Folders still to read, as prefixes relative to `folder` ("" for the top); a work list instead of
    // recursion, the result being sorted at the end anyway.
    std::vector<std::string> pending{std::string()};
    while (!pending.empty()) {
        std::string prefix = std::move(pending.back());
        pending.pop_back();
        const std::string dirPath =
            prefix.empty() ? folder : folder + "/" + prefix.substr(0, prefix.size() - 1);
        DIR* dir = ::opendir(dirPath.c_str());
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st;
                isFolder = ::stat((dirPath + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            if (isFolder) {
                if (recursive) pending.push_back(prefix + name + "/");
                continue;
            }
            bool accepted =
                patterns.empty() || std::any_of(patterns.begin(), patterns.end(),
                                                [&](const auto& pat) { return wildcardMatch(name, pat); });
            if (accepted) result.push_back(prefix + name);
        }
        ::closedir(dir);
    }
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace core
