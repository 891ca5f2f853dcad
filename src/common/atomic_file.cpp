#include "common/atomic_file.h"

#include <charconv>
#include <optional>
#include <system_error>

#include "common/logging.h"
#include "os/atomic_file_os.h"
#include "os/utf8_path.h"

namespace tessivo {
namespace {

Error interrupted() { return Error::make("Interrupted before completion"); }

// A bare name such as config.json has an empty parent, which becomes the current folder.
std::filesystem::path folder_of(const std::filesystem::path& file) {
    const auto parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// ".<name>.tmp-<pid>-": every temporary file of one process for one target
// starts with this, followed by a counter.
std::string temp_stem(const std::filesystem::path& target, atomic_os::ProcessId pid) {
    return "." + utf8_of(target.filename()) + ".tmp-" + std::to_string(pid) + "-";
}

// The pid in ".<name>.tmp-<pid>-<n>", when `entry` is exactly such a name.
std::optional<atomic_os::ProcessId> temp_file_pid(std::string_view entry, std::string_view target_name) {
    const std::string prefix = "." + std::string(target_name) + ".tmp-";
    if (entry.substr(0, prefix.size()) != prefix) return std::nullopt;
    entry.remove_prefix(prefix.size());
    const auto all_digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // For .a.json.tmp-12-3 and target a.json, the rest is 12-3. The split is at the first dash, so
    // a second dash or an empty part fails the digit test.
    const auto dash = entry.find('-');
    if (dash == std::string_view::npos || !all_digits(entry.substr(0, dash)) || !all_digits(entry.substr(dash + 1)))
        return std::nullopt;
    atomic_os::ProcessId pid = 0;
    const auto [end, ec] = std::from_chars(entry.data(), entry.data() + dash, pid);
    // Digits alone can still overflow the pid type, and 0 names no single process, so both are
    // refused.
    if (ec != std::errc{} || end != entry.data() + dash || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace

Status atomic_write_file(const std::string& path, std::string_view content, const AtomicWriteProbe& probe) {
    const auto reached = [&](AtomicWriteStep step) { return !probe || probe(step); };

    const auto target = atomic_os::final_target(path);
    if (!target) return target.error();

    atomic_os::TempFile temp;
    if (auto replaceable = temp.check_target(*target); !replaceable) return replaceable;
    if (auto created = temp.create(folder_of(*target), temp_stem(*target, atomic_os::current_process())); !created)
        return created;
    if (!reached(AtomicWriteStep::TempCreated)) {
        temp.abandon();
        return interrupted();
    }
    if (auto written = temp.write_all(content); !written) return written;
    if (!reached(AtomicWriteStep::DataWritten)) {
        temp.abandon();
        return interrupted();
    }
    if (auto synced = temp.sync(); !synced) return synced;
    if (!reached(AtomicWriteStep::DataSynced)) {
        temp.abandon();
        return interrupted();
    }
    if (auto closed = temp.close_checked(); !closed) return closed;
    if (auto replaced = temp.replace(*target); !replaced) return replaced;
    if (!reached(AtomicWriteStep::Renamed)) return interrupted();
    // The file holds the new content now: the save worked. Only its
    // durability across a power cut is in doubt (a folder the kiosk may write
    // but not read cannot be opened to sync it).
    if (auto synced = atomic_os::sync_folder(folder_of(*target)); !synced)
        logs::core().warn("Saved {}, but its folder could not be synced: {}", path, synced.error().message);
    return {};
}

size_t remove_stale_temp_files(const std::string& path) {
    const auto target = atomic_os::final_target(path);
    if (!target) return 0;
    const std::string name = utf8_of(target->filename());
    size_t removed = 0;
    std::error_code ec;
    // An error while opening or advancing the listing ends the loop, and the count so far is
    // returned.
    for (std::filesystem::directory_iterator it(folder_of(*target), ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = temp_file_pid(utf8_of(it->path().filename()), name);
        if (!pid || atomic_os::process_running(*pid)) continue;
        // Never follow a link or touch a folder that happens to match.
        if (!atomic_os::is_plain_file(it->path())) continue;
        if (atomic_os::remove_file(it->path())) ++removed;
    }
    return removed;
}

}  // namespace tessivo
