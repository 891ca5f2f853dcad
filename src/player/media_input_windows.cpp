/*
 * Connects a Windows file descriptor to FFmpeg through custom read and seek callbacks. open()
 * acquires the descriptor, then the I/O context, then the format context, and stores each in the
 * object so that the destructor can release them in reverse. A deadline covers reading the header
 * and any probing and is removed when both succeed. read() and FFmpeg's interrupt callback share
 * interrupted(), which combines that deadline with the abort flag.
 */
#include "player/media_input.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>

#include "common/clock.h"
#include "common/wide_text.h"
#include "player/stream_header.h"

namespace tessivo {
namespace {

constexpr int kIoBufferSize = 64 * 1024;

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(steady_now().time_since_epoch()).count();
}

}  // namespace

bool MediaInput::interrupted() const {
    if (aborted_.load()) return true;
    const auto deadline = deadline_ns_.load();
    // The comparison is strict, and a stored 0 skips it, so without a deadline only abort()
    // interrupts.
    return deadline != 0 && steady_ns() > deadline;
}

int MediaInput::interrupt(void* opaque) { return static_cast<MediaInput*>(opaque)->interrupted() ? 1 : 0; }

int MediaInput::read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<MediaInput*>(opaque);
    for (;;) {
        // Tested before each attempt, so a retry after EINTR or EAGAIN cannot loop on past an
        // abort or the deadline.
        if (self->interrupted()) return AVERROR_EXIT;
        const int n = ::_read(self->fd_, buffer, static_cast<unsigned>(size));
        if (n > 0) return n;
        if (n == 0) return AVERROR_EOF;
        if (errno == EINTR || errno == EAGAIN) continue;
        return AVERROR(errno);
    }
}

int64_t MediaInput::seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MediaInput*>(opaque);
    // FFmpeg asks for the total size this way; the answer comes from the file's status and leaves
    // the read position alone.
    if (whence == AVSEEK_SIZE) {
        struct _stati64 info {};
        return ::_fstati64(self->fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
    }
    // 64-bit offsets: a plain lseek stops at 2 GB here.
    const auto at = ::_lseeki64(self->fd_, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

Result<std::unique_ptr<MediaInput>> MediaInput::open(const std::string& path, double timeout_seconds) {
    std::unique_ptr<MediaInput> input(new MediaInput());
    // Wide name: the C library's narrow one is in the ANSI code page, not UTF-8.
    input->fd_ = ::_wopen(widen(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (input->fd_ < 0) {
        // _wstati64() below may overwrite errno, so the cause of the failed open is kept and
        // restored for the message.
        const int err = errno;
        // A folder cannot be opened at all on Windows; say what it is.
        struct _stati64 info {};
        if (::_wstati64(widen(path).c_str(), &info) == 0 && (info.st_mode & _S_IFDIR)) return Error::make("Not a file");
        errno = err;
        return Error::make("Cannot open file", av_error_text(AVERROR(errno)));
    }
    struct _stati64 info {};
    input->regular_file_ = ::_fstati64(input->fd_, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;

    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    // Without a seek callback, and with seekable set to 0 below, FFmpeg treats a pipe or device as
    // a forward-only stream.
    input->io_ = avio_alloc_context(buffer, kIoBufferSize, 0, input.get(), &MediaInput::read, nullptr,
                                    input->regular_file_ ? &MediaInput::seek : nullptr);
    if (!input->io_) {
        // No I/O context took over the buffer, so the destructor would not find it.
        av_free(buffer);
        return Error::make("Out of memory");
    }
    input->io_->seekable = input->regular_file_ ? AVIO_SEEKABLE_NORMAL : 0;

    AVFormatContext* format = avformat_alloc_context();
    if (!format) return Error::make("Out of memory");
    format->pb = input->io_;
    // Marks pb as the caller's: closing the format context then leaves io_ for the destructor to
    // free.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback = AVIOInterruptCB{&MediaInput::interrupt, input.get()};

    const auto limit = std::chrono::duration<double>(timeout_seconds);
    // The limit becomes an absolute time in nanoseconds: 2.5 seconds adds 2,500,000,000 to the
    // present reading.
    input->deadline_ns_.store(steady_ns() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count());
    int code = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    if (code < 0) {  // the format context is freed by FFmpeg on failure
        const bool timed_out = input->interrupted();
        return Error::make(timed_out ? "Timed out opening file" : "Cannot read media file", av_error_text(code));
    }
    // Stored only after success, because FFmpeg has already freed the context of a failed open and
    // the destructor must not close it again.
    input->format_ = format;
    // Probing is skipped only for a regular file whose header is enough; code is then 0 and the
    // error branch is passed over.
    code = input->regular_file_ && header_describes_streams(*format) ? 0 : avformat_find_stream_info(format, nullptr);
    if (code < 0) {
        const bool timed_out = input->interrupted();
        return Error::make(timed_out ? "Timed out reading stream information" : "Cannot read stream information",
                           av_error_text(code));
    }
    input->deadline_ns_.store(0);
    return input;
}

MediaInput::~MediaInput() {
    if (format_) avformat_close_input(&format_);
    if (io_) {
        // avio_context_free() leaves the buffer alone, and FFmpeg may have swapped it for another,
        // so the current one is freed first.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) ::_close(fd_);
}

}  // namespace tessivo
