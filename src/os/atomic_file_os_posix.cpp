#include "os/atomic_file_os.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>

namespace tessivo::atomic_os {
namespace {

// Linux follows at most 40 links in one lookup; a longer chain is a loop.
constexpr int MAX_SYMLINK_HOPS = 40;
constexpr int MAX_TEMP_NAME_TRIES = 100;

Error os_error(int errnum) { return Error::make(std::generic_category().message(errnum)); }

std::filesystem::path folder_of(const std::filesystem::path& file) {
    const auto parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// Root may write anything, so "read-only" also means no write bit at all.
Status check_writable(const std::filesystem::path& target, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
    if (!S_ISREG(st.st_mode)) return Error::make("Not a regular file");
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return os_error(errno);
    if ((st.st_mode & 0222) == 0) return os_error(EACCES);
    return {};
}

}  // namespace

ProcessId current_process() { return ::getpid(); }

bool process_running(ProcessId id) {
    const auto pid = static_cast<pid_t>(id);
    if (pid != id) return false;
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

Result<std::filesystem::path> final_target(const std::string& path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < MAX_SYMLINK_HOPS; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT) return current;
            return os_error(errno);
        }
        if (!S_ISLNK(st.st_mode)) return current;
        std::error_code ec;
        const auto link = std::filesystem::read_symlink(current, ec);
        if (ec) return Error::make(ec.message());
        current = link.is_absolute() ? link : folder_of(current) / link;
    }
    return os_error(ELOOP);
}

bool is_plain_file(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool remove_file(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

Status sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the rename is all they offer.
    if (rc != 0 && err != EINVAL) return os_error(err);
    return {};
}

struct TempFile::State {
    int fd = -1;
    std::string path;
    bool keep = false;
    std::optional<struct stat> original;  // the file being replaced

    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

TempFile::TempFile() : state_(std::make_unique<State>()) {}

TempFile::~TempFile() {
    state_->close();
    if (!state_->path.empty() && !state_->keep) ::unlink(state_->path.c_str());
}

Status TempFile::check_target(const std::filesystem::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return {};
    if (auto writable = check_writable(target, st); !writable) return writable;
    state_->original = st;
    return {};
}

Status TempFile::create(const std::filesystem::path& folder, const std::string& stem) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < MAX_TEMP_NAME_TRIES; ++attempt) {
        const auto candidate = folder / (stem + std::to_string(counter.fetch_add(1)));
        // 0666 lets the umask decide, exactly as a plain create would.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return os_error(errno);
        }
        state_->fd = fd;
        state_->path = candidate.string();
        // Same mode bits (and, where allowed, owner) as the file being replaced.
        if (const auto& original = state_->original) {
            if (::fchmod(fd, original->st_mode & 07777) != 0) return os_error(errno);
            if (::fchown(fd, original->st_uid, original->st_gid) != 0) {
                // Only root may give a file away; a non-root writer keeps its own ownership.
            }
        }
        return {};
    }
    return os_error(EEXIST);
}

Status TempFile::write_all(std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(state_->fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        content.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

Status TempFile::sync() { return ::fsync(state_->fd) == 0 ? Status{} : Status{os_error(errno)}; }

Status TempFile::close_checked() {
    const int fd = state_->fd;
    state_->fd = -1;
    return ::close(fd) == 0 ? Status{} : Status{os_error(errno)};
}

Status TempFile::replace(const std::filesystem::path& target) {
    if (::rename(state_->path.c_str(), target.c_str()) != 0) return os_error(errno);
    state_->path.clear();
    return {};
}

void TempFile::abandon() {
    state_->keep = true;
    state_->close();
}

}  // namespace tessivo::atomic_os
