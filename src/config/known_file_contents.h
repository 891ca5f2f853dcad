#pragma once
// What the kiosk last knew to be in each of its files: read at start, written
// by itself, or taken over from another program's change. A change seen in a
// folder is only a change when the file now holds something else, so the
// kiosk's own saves never read back in. Any thread.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessivo {

// A file's content, summed up: equal texts give equal versions.
struct FileVersion {
    uint64_t size = 0;
    uint64_t hash = 0;
    bool operator==(const FileVersion&) const = default;
};
FileVersion version_of(std::string_view text);

class KnownFileContents {
public:
    // Reads the file as it is now and remembers it (nothing when unreadable).
    void remember_file(const std::string& path);
    void remember(const std::string& path, FileVersion version, bool written_by_kiosk = false);
    bool is_known(const std::string& path, FileVersion version) const;
    // True when the kiosk saved the file since it last took over another
    // program's version of it.
    bool kiosk_wrote_since_taken_over(const std::string& path) const;

    // Around each of the kiosk's own saves: before it, logs when another
    // program changed the file since the kiosk last knew it (the kiosk's later
    // save replaces that change); after it, remembers the new text.
    void before_own_write(const std::string& path);
    void after_own_write(const std::string& path, std::string_view text);

    // A save is asked for (UI thread) and, later, has been written or given up.
    // Which write won is decided by the order the writes reached the file.
    void own_save_asked(const std::string& path);
    void own_save_ended(const std::string& path, bool written);
    // Saves written so far; read before another program's version is read.
    uint64_t own_saves_written(const std::string& path) const;
    // True when a save of the kiosk's own reached the file after `written_before`
    // were counted, or is still to reach it: another program's version read
    // back then is older than the kiosk's save.
    bool own_save_since(const std::string& path, uint64_t written_before) const;
    // Logs once per version that the kiosk's later save replaced another
    // program's change.
    void note_replaced_by_own_save(const std::string& path, FileVersion version);

private:
    struct Entry {
        FileVersion version;
        bool written_by_kiosk = false;
    };
    struct Saves {
        uint64_t outstanding = 0;  // asked for, not yet ended
        uint64_t written = 0;
        std::optional<FileVersion> replaced;  // another program's, logged as replaced
    };
    bool first_replacement_locked(const std::string& path, FileVersion version);
    std::unordered_map<std::string, Saves> saves_;  // guarded by mutex_
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;  // guarded by mutex_, by path as the kiosk was given it
};

}  // namespace tessivo
