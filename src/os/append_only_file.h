#pragma once
// A file that only grows, a whole line at a time: each append is one write at
// the end of the file, so a crash tears at most the line being written and
// never an earlier one. An append that fails part way (a full disk) is cut
// off again, so a torn line never stays in the middle of the file. One implementation per system: append_only_file.cpp
// (POSIX) and append_only_file_windows.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessivo {

class AppendOnlyFile {
public:
    // Opens `path` for appending, creating it when missing. Errors carry the
    // OS text as message.
    static Result<std::unique_ptr<AppendOnlyFile>> open(const std::string& path);
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // All of `bytes` or, on failure, nothing: what a failed write left is cut off.
    Status append(std::string_view bytes);
    // Cuts the file back to its first `size` bytes (a line whose sync failed).
    Status cut_back_to(uint64_t size);
    // Returns once what was appended is on the disk, so a power cut keeps it.
    Status sync();
    uint64_t size() const { return size_; }
    // The file ended in the middle of a line when it was opened (a torn last line).
    bool opened_mid_line() const { return opened_mid_line_; }

private:
    struct Handle;
    AppendOnlyFile(std::unique_ptr<Handle> handle, uint64_t size, bool mid_line);

    std::unique_ptr<Handle> handle_;
    uint64_t size_ = 0;
    bool opened_mid_line_ = false;
};

}  // namespace tessivo
