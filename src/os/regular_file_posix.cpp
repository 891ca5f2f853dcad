#include "os/os_error.h"
#include "os/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tessivo {
namespace {

Error failure(int errnum) { return Error::make(os_error(static_cast<unsigned long>(errnum))); }

Status check_regular(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return failure(EISDIR);
    if (S_ISFIFO(st.st_mode)) return Error::make("Not a regular file (a FIFO)");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return Error::make("Not a regular file (a device)");
    if (S_ISSOCK(st.st_mode)) return Error::make("Not a regular file (a socket)");
    return Error::make("Not a regular file");
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string too_large_text(uint64_t size, uint64_t max_bytes) {
    return "File too large: " + std::to_string(size) + " bytes, at most " + std::to_string(max_bytes);
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

Result<std::string> read_regular_file(const std::string& path, uint64_t max_bytes) {
    // Refused by its metadata first, so a device is not even opened (opening
    // some has effects of its own).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failure(errno);
    if (auto regular = check_regular(st); !regular) return regular.error();
    // O_NONBLOCK: should a FIFO take the file's place meanwhile, opening it
    // returns at once rather than waiting for a writer; fstat then refuses it.
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file.fd < 0) return failure(errno);
    if (::fstat(file.fd, &st) != 0) return failure(errno);
    if (auto regular = check_regular(st); !regular) return regular.error();
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size > max_bytes) return Error::make(too_large_text(size, max_bytes));

    std::string content;
    content.reserve(static_cast<size_t>(size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure(errno);
        }
        // A file that grows while it is read is held to the same limit.
        if (content.size() + static_cast<size_t>(n) > max_bytes)
            return Error::make(too_large_text(content.size() + static_cast<size_t>(n), max_bytes));
        content.append(buffer, static_cast<size_t>(n));
    }
    return content;
}

}  // namespace tessivo
