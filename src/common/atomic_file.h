#pragma once
// Replaces a file's whole content so that a crash or power cut at any moment
// leaves either the old or the new content: write a temporary file in the same
// folder, flush it, rename it over the target, flush the folder. A symlinked
// target stays a symlink (its final target is replaced) and keeps its mode.
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessivo {

enum class AtomicWriteStep { TempCreated, DataWritten, DataSynced, Renamed };

// Test seam: called after each step; returning false simulates the process
// dying right there (nothing after it runs, no cleanup).
using AtomicWriteProbe = std::function<bool(AtomicWriteStep)>;

// Errors carry the OS text as message ("Permission denied", ...); callers wrap
// it in their own top-level message. A target without any write permission bit
// counts as read-only even for root.
Status atomic_write_file(const std::string& path, std::string_view content, const AtomicWriteProbe& probe = {});

// Deletes what saves of `path` cut short by a crash left in its folder: regular
// files named exactly ".<name>.tmp-<pid>-<n>" whose process no longer runs (a
// live process may be saving right now). Returns how many were removed.
size_t remove_stale_temp_files(const std::string& path);

}  // namespace tessivo
