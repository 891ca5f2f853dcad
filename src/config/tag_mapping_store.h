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
//
// A mapping file may hold over a million tags. The table read from the file
// is kept whole and never changed; the changes made since sit beside it. So
// what a save or a listing needs is taken in an instant (the table by
// reference, the few changes by copy) and the long work of writing it out or
// sorting it runs on another thread without holding the lock.
class TagMappingStore {
public:
    using Pair = std::pair<std::string, std::string>;  // (tag, video)
    using Table = std::unordered_map<std::string, std::string>;
    using Changes = std::unordered_map<std::string, std::optional<std::string>>;  // none: removed

    // The mappings at one moment; unchanged by later changes of the store.
    struct Contents {
        std::shared_ptr<const Table> table;
        Changes changes;
        std::vector<Pair> pairs() const;  // unordered
        template <class F>
        void for_each(F&& f) const {
            for (const auto& [tag, video] : *table)
                if (!changes.contains(tag)) f(tag, video);
            for (const auto& [tag, video] : changes)
                if (video) f(tag, *video);
        }
    };

    // Missing file: an empty store is created and "{}" written.
    static Result<std::shared_ptr<TagMappingStore>> open(const std::string& path);

    std::optional<std::string> lookup(std::string_view tag) const;
    Status assign(const std::string& tag, const std::string& video);  // in memory even if saving fails
    Status remove(const std::string& tag);                            // saves even when nothing was removed
    Status save() const;
    std::vector<Pair> snapshot() const;  // unordered
    // In memory only; `write` or `save` puts it into the file.
    void change(const std::string& tag, std::optional<std::string> video);
    Contents contents() const;
    // Writes these contents to the file (any thread). When the kiosk's writes
    // are tracked, `asked` says the save was counted as asked for already.
    Status write(const Contents& contents, bool asked = false) const;
    // Counts a save that `write` will carry out later (UI thread).
    void save_asked() const;
    // Takes another program's version of the file; nothing is saved. Returns
    // the table it replaced, for the caller to free where that costs nothing.
    std::shared_ptr<const Table> replace_all(Table table);
    // From now on, saves note what they wrote in `known` (set before sharing).
    void track_writes(std::shared_ptr<KnownFileContents> known) { known_ = std::move(known); }
    const std::string& path() const { return path_; }

    explicit TagMappingStore(std::string path, Table table = {});

private:
    std::string path_;
    std::shared_ptr<KnownFileContents> known_;  // may be null; thread-safe itself
    mutable std::shared_mutex mutex_;
    std::shared_ptr<const Table> table_;  // guarded by mutex_: as read or replaced, never changed
    Changes changes_;                     // guarded by mutex_: made since
};

// Written form: "{}" or one entry per line, two spaces, no final newline.
Result<std::string> serialize_mappings(const std::vector<TagMappingStore::Pair>& pairs);
Result<std::string> serialize_mapping_contents(const TagMappingStore::Contents& contents);
Result<std::unordered_map<std::string, std::string>> parse_mappings(std::string_view text);

}  // namespace tessivo
