#pragma once
// The file under a MediaInput, the part that differs between systems: one
// implementation per system (media_file.cpp for POSIX, media_file_windows.cpp).
#include <cstdint>
#include <string>

#include "common/result.h"

namespace tessivo::media_file {

struct Opened {
    int fd = -1;
    bool regular = false;  // a regular file: seekable, and never waits for data
};

// Opens for reading without waiting for a pipe or device that has no writer
// yet. Errors: "Not a file" for a folder, else "Cannot open file" with the cause.
Result<Opened> open(const std::string& path);

// Waits up to `millis` for data on a source that is not a regular file;
// false when none came (the caller checks for an abort and asks again).
bool wait_readable(int fd, int millis);

// As read(2) and lseek(2), with 64-bit offsets: -1 with errno set on failure.
std::int64_t read(int fd, std::uint8_t* buffer, int size);
std::int64_t seek(int fd, std::int64_t offset, int whence);

// The file's size, or -1 with errno set.
std::int64_t size(int fd);

void close(int fd);

}  // namespace tessivo::media_file
