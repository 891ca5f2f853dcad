#pragma once
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.h"
#include "config/known_file_contents.h"

namespace tessivo {

// Tag id -> video file name, backed by mapping.json and rewritten whole after
// every change. Shared through std::shared_ptr; every access takes the lock.
class TagMappingStore {
public:
    using Pair = std::pair<std::string, std::string>;  // (tag, video)

    // Missing file: an empty store is created and "{}" written.
    static Result<std::shared_ptr<TagMappingStore>> open(const std::string& path);

    std::optional<std::string> lookup(std::string_view tag) const;
    Status assign(const std::string& tag, const std::string& video);  // in memory even if saving fails
    Status remove(const std::string& tag);                            // saves even when nothing was removed
    Status save() const;
    std::vector<Pair> snapshot() const;  // unordered
    // Takes another program's version of the file; nothing is saved.
    void replace_all(std::unordered_map<std::string, std::string> table);
    // From now on, saves note what they wrote in `known` (set before sharing).
    void track_writes(std::shared_ptr<KnownFileContents> known) { known_ = std::move(known); }
    const std::string& path() const { return path_; }

    explicit TagMappingStore(std::string path, std::unordered_map<std::string, std::string> table = {});

private:
    std::string path_;
    std::shared_ptr<KnownFileContents> known_;  // may be null; thread-safe itself
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::string> table_;  // guarded by mutex_
};

// Written form: "{}" or one entry per line, two spaces, no final newline.
Result<std::string> serialize_mappings(const std::vector<TagMappingStore::Pair>& pairs);
Result<std::unordered_map<std::string, std::string>> parse_mappings(std::string_view text);

}  // namespace tessivo
