#include "decoder/media_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "decoder/ffmpeg_support.h"

namespace tessivo::media_file {

Result<Opened> open(const std::string& path) {
    // Non-blocking so that opening a pipe or device that has no writer yet cannot hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Error::make("Cannot open file", av_error_text(AVERROR(errno)));
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (known && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return Error::make("Not a file");
    }
    return Opened{fd, known && S_ISREG(info.st_mode)};
}

bool wait_readable(int fd, int millis) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, millis);
    return ready > 0 || (ready < 0 && errno != EINTR);  // an error shows on the read
}

std::int64_t read(int fd, std::uint8_t* buffer, int size) { return ::read(fd, buffer, static_cast<size_t>(size)); }

std::int64_t seek(int fd, std::int64_t offset, int whence) { return ::lseek(fd, static_cast<off_t>(offset), whence); }

std::int64_t size(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

void close(int fd) { ::close(fd); }

}  // namespace tessivo::media_file
