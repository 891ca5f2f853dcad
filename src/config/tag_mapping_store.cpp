/*
 * Keeps the tag table in memory behind a shared mutex and mirrors it to one file. Opening either
 * creates an empty file or parses the existing one. Changes are made under the exclusive lock,
 * which is released before the save takes the shared lock and writes the whole table. Replacing
 * the table skips the save, and readers get copies, so nothing they hold depends on the lock.
 */
#include "config/tag_mapping_store.h"

#include <mutex>

#include "common/atomic_file.h"
#include "config/text_file.h"

namespace tessivo {

TagMappingStore::TagMappingStore(std::string path, std::unordered_map<std::string, std::string> table)
    : path_(std::move(path)), table_(std::move(table)) {}

Result<std::shared_ptr<TagMappingStore>> TagMappingStore::open(const std::string& path) {
    if (!file_exists(path)) {
        if (auto created = atomic_write_file(path, "{}"); !created)
            return Error::make("Failed to create mapping file: " + path, created.error().message);
        // The default empty table matches the "{}" just written.
        return std::make_shared<TagMappingStore>(path);
    }
    auto text = read_text_file(path);
    if (!text) return Error::make("Failed to read mapping file: " + path, text.error().message);
    auto table = parse_mappings(*text);
    if (!table) return Error::make("Failed to parse mapping file: " + path, table.error().message);
    return std::make_shared<TagMappingStore>(path, std::move(*table));
}

std::optional<std::string> TagMappingStore::lookup(std::string_view tag) const {
    const std::shared_lock lock(mutex_);
    // Heterogeneous lookup needs a transparent hash; tags are short, a copy is fine.
    const auto it = table_.find(std::string(tag));
    if (it == table_.end()) return std::nullopt;
    // Copied while the lock is still held, so a later change cannot affect the caller's value.
    return it->second;
}

Status TagMappingStore::assign(const std::string& tag, const std::string& video) {
    {
        const std::unique_lock lock(mutex_);
        table_.insert_or_assign(tag, video);
    }
    // The block above must end first: save locks the same mutex, which is not recursive, so
    // calling it with the exclusive lock held could deadlock.
    return save();
}

Status TagMappingStore::remove(const std::string& tag) {
    {
        const std::unique_lock lock(mutex_);
        table_.erase(tag);
    }
    return save();
}

Status TagMappingStore::save() const {
    // Held shared across serialising and writing, so no change lands in between.
    const std::shared_lock lock(mutex_);
    const auto text = serialize_mappings(std::vector<Pair>(table_.begin(), table_.end()));
    // Nothing has touched the file yet, so text that cannot be serialized leaves the previous file
    // as it was.
    if (!text) return text.error();
    // Announced before the write and confirmed only after it succeeds; a failed write returns in
    // between, so after_own_write only ever receives text that was written.
    if (known_) known_->before_own_write(path_);
    if (auto written = atomic_write_file(path_, *text); !written)
        return Error::make("Failed to write mapping file: " + path_, written.error().message);
    if (known_) known_->after_own_write(path_, *text);
    return {};
}

void TagMappingStore::replace_all(std::unordered_map<std::string, std::string> table) {
    {
        const std::unique_lock lock(mutex_);
        table_.swap(table);
    }
    // The old table is freed here, outside the lock.
}

std::vector<TagMappingStore::Pair> TagMappingStore::snapshot() const {
    const std::shared_lock lock(mutex_);
    return {table_.begin(), table_.end()};
}

}  // namespace tessivo
