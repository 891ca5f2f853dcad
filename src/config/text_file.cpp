/*
 * Checks for files and reads them whole through POSIX calls, turning errno values into message
 * text. Content is gathered in chunks and handed back only once all of it has passed the UTF-8
 * check.
 */
#include "config/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/utf8.h"

namespace tessivo {
namespace {

Error os_error(int errnum) { return Error::make(std::generic_category().message(errnum)); }

}  // namespace

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

Result<std::string> read_text_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    std::string content;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal arrived before any data was read; nothing is lost, so the read is simply
            // repeated.
            if (errno == EINTR) continue;
            // Saved first because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            return os_error(err);
        }
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!is_valid_utf8(content)) return Error::make("stream did not contain valid UTF-8");
    return content;
}

}  // namespace tessivo
