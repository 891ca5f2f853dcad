#include "decoder/media_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "decoder/ffmpeg_support.h"
#include "os/wide_text.h"

namespace tessivo::media_file {

Result<Opened> open(const std::string& path) {
    // Wide name: the C library's narrow one is in the ANSI code page, not UTF-8.
    const std::wstring name = widen(path);
    const int fd = ::_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        const int err = errno;
        // A folder cannot be opened at all here; say what it is.
        struct _stati64 info {};
        if (::_wstati64(name.c_str(), &info) == 0 && (info.st_mode & _S_IFDIR)) return Error::make("Not a file");
        return Error::make("Cannot open file", av_error_text(AVERROR(err)));
    }
    struct _stati64 info {};
    return Opened{fd, ::_fstati64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG};
}

// A read on Windows blocks until data comes; there is no poll() for files.
bool wait_readable(int, int) { return true; }

std::int64_t read(int fd, std::uint8_t* buffer, int size) { return ::_read(fd, buffer, static_cast<unsigned>(size)); }

// _lseeki64: a plain lseek stops at 2 GB here.
std::int64_t seek(int fd, std::int64_t offset, int whence) { return ::_lseeki64(fd, offset, whence); }

std::int64_t size(int fd) {
    struct _stati64 info {};
    return ::_fstati64(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

void close(int fd) { ::_close(fd); }

}  // namespace tessivo::media_file
