#include "decoder/media_input.h"

#include <cerrno>
#include <chrono>
#include <vector>

#include "common/clock.h"
#include "decoder/media_file.h"
#include "decoder/stream_header.h"

namespace tessivo {
namespace {

constexpr int kIoBufferSize = 64 * 1024;
constexpr int kPollMillis = 50;  // how often a waiting read checks for abort

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(steady_now().time_since_epoch()).count();
}

}  // namespace

bool MediaInput::interrupted() const {
    if (aborted_.load()) return true;
    const auto deadline = deadline_ns_.load();
    return deadline != 0 && steady_ns() > deadline;
}

int MediaInput::interrupt(void* opaque) { return static_cast<MediaInput*>(opaque)->interrupted() ? 1 : 0; }

int MediaInput::read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<MediaInput*>(opaque);
    for (;;) {
        if (self->interrupted()) return AVERROR_EXIT;
        if (!self->regular_file_ && !media_file::wait_readable(self->fd_, kPollMillis)) continue;
        const auto n = media_file::read(self->fd_, buffer, size);
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return AVERROR_EOF;
        if (errno == EINTR || errno == EAGAIN) continue;
        return AVERROR(errno);
    }
}

int64_t MediaInput::seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MediaInput*>(opaque);
    if (whence == AVSEEK_SIZE) {
        const auto bytes = media_file::size(self->fd_);
        return bytes < 0 ? AVERROR(errno) : bytes;
    }
    const auto at = media_file::seek(self->fd_, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

namespace {

// Probing decodes a picture or two: each decoder it opens refuses oversized ones.
int find_stream_info_bounded(AVFormatContext* format) {
    std::vector<AVDictionary*> options(format->nb_streams, nullptr);
    for (auto& stream_options : options) av_dict_set_int(&stream_options, "max_pixels", kMaxPicturePixels, 0);
    const int code = avformat_find_stream_info(format, options.data());
    for (auto& stream_options : options) av_dict_free(&stream_options);
    return code;
}

}  // namespace

Result<std::unique_ptr<MediaInput>> MediaInput::open(const std::string& path, double timeout_seconds) {
    bound_ffmpeg_allocations();
    std::unique_ptr<MediaInput> input(new MediaInput());
    const auto opened = media_file::open(path);
    if (!opened) return opened.error();
    input->fd_ = opened->fd;
    input->regular_file_ = opened->regular;

    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    input->io_ = avio_alloc_context(buffer, kIoBufferSize, 0, input.get(), &MediaInput::read, nullptr,
                                    input->regular_file_ ? &MediaInput::seek : nullptr);
    if (!input->io_) {
        av_free(buffer);
        return Error::make("Out of memory");
    }
    input->io_->seekable = input->regular_file_ ? AVIO_SEEKABLE_NORMAL : 0;

    AVFormatContext* format = avformat_alloc_context();
    if (!format) return Error::make("Out of memory");
    format->pb = input->io_;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback = AVIOInterruptCB{&MediaInput::interrupt, input.get()};

    const auto limit = std::chrono::duration<double>(timeout_seconds);
    input->deadline_ns_.store(steady_ns() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count());
    int code = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    if (code < 0) {  // the format context is freed by FFmpeg on failure
        const bool timed_out = input->interrupted();
        return Error::make(timed_out ? "Timed out opening file" : "Cannot read media file", av_error_text(code));
    }
    input->format_ = format;
    // What the header declares is refused before probing decodes any of it.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters& declared = *format->streams[i]->codecpar;
        if (declared.codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (auto size = check_picture_size(declared.width, declared.height); !size) return size.error();
    }
    // A file whose header says everything starts decoding at once; anything
    // else (pipes included: their header may be followed by streams found later) is probed.
    code = input->regular_file_ && header_describes_streams(*format) ? 0 : find_stream_info_bounded(format);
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
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) media_file::close(fd_);
}

}  // namespace tessivo
