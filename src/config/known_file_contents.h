#pragma once
// What the kiosk last knew to be in each of its files: read at start, written
// by itself, or taken over from another program's change. A change seen in a
// folder is only a change when the file now holds something else, so the
// kiosk's own saves never read back in. Any thread.
#include <cstdint>
#include <mutex>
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
    void before_own_write(const std::string& path) const;
    void after_own_write(const std::string& path, std::string_view text);

private:
    struct Entry {
        FileVersion version;
        bool written_by_kiosk = false;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;  // guarded by mutex_, by path as the kiosk was given it
};

}  // namespace tessivo
