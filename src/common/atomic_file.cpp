#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

namespace tessivo {
namespace {

// Linux follows at most 40 links in one lookup; a longer chain is a loop.
constexpr int MAX_SYMLINK_HOPS = 40;
constexpr int MAX_TEMP_NAME_TRIES = 100;

Error os_error(int errnum) { return Error::make(std::generic_category().message(errnum)); }

Error interrupted() { return Error::make("Interrupted before completion"); }

std::filesystem::path folder_of(const std::filesystem::path& file) {
    const auto parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// ".<name>.tmp-<pid>-": every temporary file of one process for one target
// starts with this, followed by a counter.
std::string temp_stem(const std::filesystem::path& target, pid_t pid) {
    return "." + target.filename().string() + ".tmp-" + std::to_string(pid) + "-";
}

// The pid in ".<name>.tmp-<pid>-<n>", when `entry` is exactly such a name.
std::optional<pid_t> temp_file_pid(std::string_view entry, std::string_view target_name) {
    const std::string prefix = "." + std::string(target_name) + ".tmp-";
    if (entry.substr(0, prefix.size()) != prefix) return std::nullopt;
    entry.remove_prefix(prefix.size());
    const auto all_digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const auto dash = entry.find('-');
    if (dash == std::string_view::npos || !all_digits(entry.substr(0, dash)) || !all_digits(entry.substr(dash + 1)))
        return std::nullopt;
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(entry.data(), entry.data() + dash, pid);
    if (ec != std::errc{} || end != entry.data() + dash || pid <= 0) return std::nullopt;
    return pid;
}

bool process_running(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

// The file a plain open() of `path` would write: every symlink followed, a
// dangling one resolving to the (not yet existing) file it names.
Result<std::filesystem::path> resolve_final_target(const std::string& path) {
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

// Root may write anything, so "read-only" also means no write bit at all.
Status check_writable(const std::filesystem::path& target, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
    if (!S_ISREG(st.st_mode)) return Error::make("Not a regular file");
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return os_error(errno);
    if ((st.st_mode & 0222) == 0) return os_error(EACCES);
    return {};
}

// Owns the temporary file until it has been renamed over the target: on any
// early return it is closed and deleted, unless the process "died" (test probe).
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        close();
        if (!path_.empty() && !keep_) ::unlink(path_.c_str());
    }

    Status create_next_to(const std::filesystem::path& target) {
        static std::atomic<unsigned> counter{0};
        const auto folder = folder_of(target);
        const std::string stem = temp_stem(target, ::getpid());
        for (int attempt = 0; attempt < MAX_TEMP_NAME_TRIES; ++attempt) {
            const auto candidate = folder / (stem + std::to_string(counter.fetch_add(1)));
            // 0666 lets the umask decide, exactly as a plain create would.
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                fd_ = fd;
                path_ = candidate.string();
                return {};
            }
            if (errno != EEXIST) return os_error(errno);
        }
        return os_error(EEXIST);
    }

    Status write_all(std::string_view content) {
        while (!content.empty()) {
            const ssize_t n = ::write(fd_, content.data(), content.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return os_error(errno);
            }
            content.remove_prefix(static_cast<size_t>(n));
        }
        return {};
    }

    // Same mode bits (and, where allowed, owner) as the file being replaced.
    Status copy_attributes_of(const struct stat& original) {
        if (::fchmod(fd_, original.st_mode & 07777) != 0) return os_error(errno);
        if (::fchown(fd_, original.st_uid, original.st_gid) != 0) {
            // Only root may give a file away; a non-root writer keeps its own ownership.
        }
        return {};
    }

    Status sync() { return ::fsync(fd_) == 0 ? Status{} : Status{os_error(errno)}; }

    Status close_checked() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? Status{} : Status{os_error(errno)};
    }

    Status rename_over(const std::filesystem::path& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) return os_error(errno);
        path_.clear();
        return {};
    }

    // What a crash leaves behind: the file stays, its descriptor goes.
    void abandon() {
        keep_ = true;
        close();
    }

private:
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
    std::string path_;
    bool keep_ = false;
};

// Makes the rename itself durable.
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

}  // namespace

Status atomic_write_file(const std::string& path, std::string_view content, const AtomicWriteProbe& probe) {
    const auto reached = [&](AtomicWriteStep step) { return !probe || probe(step); };

    const auto target = resolve_final_target(path);
    if (!target) return target.error();

    struct stat original {};
    const bool replacing = ::stat(target->c_str(), &original) == 0;
    if (replacing) {
        if (auto writable = check_writable(*target, original); !writable) return writable;
    }

    TempFile temp;
    if (auto created = temp.create_next_to(*target); !created) return created;
    if (!reached(AtomicWriteStep::TempCreated)) {
        temp.abandon();
        return interrupted();
    }
    if (replacing) {
        if (auto copied = temp.copy_attributes_of(original); !copied) return copied;
    }
    if (auto written = temp.write_all(content); !written) return written;
    if (!reached(AtomicWriteStep::DataWritten)) {
        temp.abandon();
        return interrupted();
    }
    if (auto synced = temp.sync(); !synced) return synced;
    if (!reached(AtomicWriteStep::DataSynced)) {
        temp.abandon();
        return interrupted();
    }
    if (auto closed = temp.close_checked(); !closed) return closed;
    if (auto renamed = temp.rename_over(*target); !renamed) return renamed;
    if (!reached(AtomicWriteStep::Renamed)) return interrupted();
    return sync_folder(folder_of(*target));
}

size_t remove_stale_temp_files(const std::string& path) {
    const auto target = resolve_final_target(path);
    if (!target) return 0;
    const std::string name = target->filename().string();
    size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_of(*target), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const auto pid = temp_file_pid(entry, name);
        if (!pid || process_running(*pid)) continue;
        struct stat st {};
        // Never follow a link or touch a folder that happens to match.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace tessivo
