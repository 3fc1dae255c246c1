#include "library/platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporaryMark = ".qorvant-";
constexpr std::string_view kTemporarySuffix = ".tmp";

FileResult failure(FileFault fault, int error = 0, std::uintmax_t limit = 0) {
    FileResult result;
    result.fault = fault;
    result.error = error;
    result.limit = limit;
    return result;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens without waiting for a pipe's writer and judges what was opened, so that a file
// swapped for a pipe between a look and the open cannot block either.
FileResult openRegular(const fs::path& path, std::uintmax_t maxBytes, int& fd) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failure(FileFault::CannotOpen, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failure(FileFault::CannotOpen, errno);
    if (S_ISDIR(st.st_mode))
        return failure(FileFault::CannotOpen, EISDIR);
    if (!S_ISREG(st.st_mode))
        return failure(FileFault::NotRegularFile);
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return failure(FileFault::TooLarge, 0, maxBytes);
    return {};
}

bool writeAll(int fd, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Temporary files of ours in dir whose process has ended: a run killed in the middle of a
// save left them, and nothing else ever will remove them. Files of other users, and those
// of a process that still runs (this one included: another thread may be saving), stay.
void removeStaleTemporaryFiles(const fs::path& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(d)) {
        long pid = 0;
        if (!isTemporaryFileName(entry->d_name, &pid) || pid == self || pid <= 0)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        ::unlinkat(::dirfd(d), entry->d_name, 0);
    }
    ::closedir(d);
}

} // namespace

FileResult checkRegularFile(const fs::path& path, std::uintmax_t maxBytes) {
    int fd = -1;
    const FileResult result = openRegular(path, maxBytes, fd);
    Descriptor closer(fd);
    return result;
}

FileResult readRegularFile(const fs::path& path, std::uintmax_t maxBytes, std::string& bytes) {
    bytes.clear();
    int fd = -1;
    FileResult result = openRegular(path, maxBytes, fd);
    Descriptor closer(fd);
    if (!result.ok())
        return result;
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = failure(FileFault::ReadError, errno);
            break;
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            result = failure(FileFault::TooLarge, 0, maxBytes); // it grew while being read
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (!result.ok()) {
        bytes.clear();
        bytes.shrink_to_fit();
    }
    return result;
}

std::string temporaryFileName(const fs::path& target, long pid) {
    static std::atomic<unsigned> counter{0};
    static thread_local std::minstd_rand random{std::random_device{}()};
    return "." + target.filename().string() + std::string(kTemporaryMark) + std::to_string(pid) +
           "-" + std::to_string(counter++) + "-" + std::to_string(random() & 0xFFFFF) +
           std::string(kTemporarySuffix);
}

bool isTemporaryFileName(std::string_view name, long* pid) {
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTemporarySuffix))
        return false;
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0)
        return false;
    // "<pid>-<n>-<r>" between the mark and the suffix, all decimal.
    std::string_view numbers = name.substr(mark + kTemporaryMark.size());
    numbers.remove_suffix(kTemporarySuffix.size());
    long values[3] = {};
    const char* at = numbers.data();
    const char* end = numbers.data() + numbers.size();
    for (int i = 0; i < 3; ++i) {
        const auto [next, ec] = std::from_chars(at, end, values[i]);
        if (ec != std::errc() || next == at)
            return false;
        at = next;
        if (i < 2) {
            if (at == end || *at != '-')
                return false;
            ++at;
        }
    }
    if (at != end)
        return false;
    if (pid)
        *pid = values[0];
    return true;
}

FileResult replaceFile(const fs::path& path, std::string_view bytes) {
    std::error_code ec;
    fs::path target = path;
    // Saving through a symbolic link (or a chain of them) replaces the file at its end, not
    // the link: the link keeps pointing where the user made it point.
    for (int hops = 0; fs::is_symlink(target, ec); ++hops) {
        const fs::path link = fs::read_symlink(target, ec);
        if (ec || hops == 40) // as many as the system follows itself
            return failure(FileFault::CannotWrite, ec ? ec.value() : ELOOP);
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    fs::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return failure(FileFault::CannotWrite, EISDIR);
    // A pipe or a device named as the file is not swapped for a file of ours.
    if (exists && !S_ISREG(old.st_mode))
        return failure(FileFault::NotRegularFile);

    removeStaleTemporaryFiles(dir);
    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = dir / temporaryFileName(target, static_cast<long>(::getpid()));
        // Private until it is complete: a file that only its owner may read must not show
        // its new contents to others for a moment. It gets the old file's bits below.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return failure(FileFault::CannotWrite, errno);
    }
    if (fd < 0)
        return failure(FileFault::CannotWrite, EEXIST);
    int error = 0;
    bool ok = writeAll(fd, bytes.data(), bytes.size(), error);
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    if (ok && exists) {
        // The replacement is the same file to its users: owner (where we may give it) and
        // permission bits, set-id bits included (chown would clear them, so it goes first).
        (void)::fchown(fd, old.st_uid, old.st_gid);
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return failure(FileFault::CannotWrite, error);
    }
    // Make the rename itself durable; a failure here no longer endangers either file.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

TextPair fileFaultReason(const FileResult& result) {
    switch (result.fault) {
    case FileFault::None:
        return {};
    case FileFault::NotRegularFile:
        return {"not a regular file", "不是普通文件"};
    case FileFault::TooLarge: {
        constexpr std::uintmax_t mib = std::uintmax_t(1) << 20;
        if (result.limit % mib == 0) {
            const std::string size = std::to_string(result.limit / mib) + " MiB";
            return {"larger than the limit of " + size, "超过 " + size + " 的上限"};
        }
        const std::string size = std::to_string(result.limit);
        return {"larger than the limit of " + size + " bytes", "超过 " + size + " 字节的上限"};
    }
    case FileFault::CannotOpen:
    case FileFault::ReadError:
    case FileFault::CannotWrite:
        break;
    }
    // The system's own words, as every other tool on the machine says them.
    const std::string text = std::generic_category().message(result.error);
    return {text, text};
}
