#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/logging.h"
#include "os/os_error.h"

namespace tessivo {
namespace {

// flock: the kernel releases it when the process ends, so a lock file left by
// a crash blocks nothing. The file holds the holder's process id.
constexpr const char* kLockFile = ".tessivo.lock";

class FolderLock final : public InstanceLock {
public:
    explicit FolderLock(int fd) : fd_(fd) {}
    ~FolderLock() override { close(fd_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

std::string holder_of(int fd) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    std::string pid = n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return pid;
}

}  // namespace

Result<std::unique_ptr<InstanceLock>> lock_working_folder() {
    const int fd = open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A folder it cannot write: the files' own errors will say so; nothing to share it with.
        logs::core().warn("Failed to lock the working folder: {}: {}", kLockFile, last_os_error());
        return std::unique_ptr<InstanceLock>{};
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        const std::string pid = err == EWOULDBLOCK ? holder_of(fd) : std::string();
        close(fd);
        if (err != EWOULDBLOCK) {
            logs::core().warn("Failed to lock the working folder: {}: {}", kLockFile, os_error(err));
            return std::unique_ptr<InstanceLock>{};
        }
        return Error::make("Tessivo is already running in this folder" +
                           (pid.empty() ? std::string() : " (process " + pid + ")"));
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        logs::core().warn("Failed to write the process id into {}: {}", kLockFile, last_os_error());
    return std::unique_ptr<InstanceLock>(std::make_unique<FolderLock>(fd));
}

}  // namespace tessivo
