#pragma once
// An opened media file whose every read can be interrupted: reads go through
// our own I/O callbacks that wait for data on anything that is not a
// regular file, and FFmpeg's interrupt callback checks an abort flag and an
// optional deadline. So neither opening nor demuxing can hang the player on a
// source that stops delivering data.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"
#include "decoder/ffmpeg_support.h"

namespace tessivo {

class MediaInput {
public:
    // Opens `path` and probes it unless its header describes every stream;
    // gives up after `timeout_seconds`.
    static Result<std::unique_ptr<MediaInput>> open(const std::string& path, double timeout_seconds);
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    AVFormatContext* format() const { return format_; }
    bool seekable() const { return regular_file_; }

    // Any thread: makes every blocked or later read fail.
    void abort() { aborted_.store(true); }
    bool interrupted() const;

private:
    MediaInput() = default;
    static int read(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);
    static int interrupt(void* opaque);

    int fd_ = -1;
    bool regular_file_ = false;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    std::atomic<bool> aborted_{false};
    std::atomic<int64_t> deadline_ns_{0};  // steady clock; 0 means none
};

}  // namespace tessivo
