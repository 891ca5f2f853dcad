#pragma once
// What the atomic file writer (atomic_file.cpp) asks of the operating system;
// one implementation per system: atomic_file_os.cpp (POSIX) and
// atomic_file_os_windows.cpp.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessivo::atomic_os {

using ProcessId = std::int64_t;
ProcessId current_process();
// A process that may still be saving: running, or not ours to ask.
bool process_running(ProcessId id);

// The file a plain open of `path` would write: every symlink followed, a
// dangling one resolving to the (not yet existing) file it names.
Result<std::filesystem::path> final_target(const std::string& path);

// A regular file, not a link or a folder: the only thing a cleanup may delete.
bool is_plain_file(const std::filesystem::path& path);
bool remove_file(const std::filesystem::path& path);

// Makes a replace in `folder` durable where the system needs a separate step.
Status sync_folder(const std::filesystem::path& folder);

// A new file beside the target, owned until it has replaced the target: on
// any early return it is closed and deleted, unless abandoned (what a crash
// leaves behind).
class TempFile {
public:
    TempFile();
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Fails when an existing target may not be replaced; otherwise notes what
    // the new file keeps of it (its mode, and its owner where allowed).
    Status check_target(const std::filesystem::path& target);
    // Creates "<stem><n>" in `folder` for the first free n.
    Status create(const std::filesystem::path& folder, const std::string& stem);
    Status write_all(std::string_view content);
    Status sync();
    Status close_checked();
    Status replace(const std::filesystem::path& target);
    void abandon();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tessivo::atomic_os
