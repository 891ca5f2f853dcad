#pragma once
// The media check's results, kept across starts in one JSON file keyed by
// file name, size and modification time, so that no file is decoded or
// measured twice. The file lives in the kiosk's working folder, not beside
// the videos: that folder may be read-only or synced between kiosks.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "common/result.h"
#include "player/media_check.h"

namespace tessivo {

// Which version of a file a result is for.
struct FileStamp {
    uint64_t size = 0;
    int64_t modified = 0;  // the file system's modification time, in its own ticks
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

class MediaCheckCache {
public:
    // A missing file is an empty cache; an unreadable or broken one too, with
    // a warning (it is written anew at the next save).
    static MediaCheckCache load(const std::string& path);
    static Result<MediaCheckCache> parse(const std::string& text);

    // The result for this version of the file, if known.
    const MediaCheck* find(const std::string& name, const FileStamp& stamp) const;
    void put(const std::string& name, const FileStamp& stamp, MediaCheck result);
    // Forgets files no longer in the folder; true when any was forgotten.
    bool keep_only(const std::set<std::string>& names);
    size_t size() const { return entries_.size(); }

    std::string text() const;
    // Crash-safe: a power cut leaves the old file or the new one.
    Status save(const std::string& path) const;

private:
    struct Entry {
        FileStamp stamp;
        MediaCheck result;
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace tessivo
