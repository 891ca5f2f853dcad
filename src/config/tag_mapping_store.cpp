#include "config/tag_mapping_store.h"

#include <mutex>

#include "common/atomic_file.h"
#include "config/text_file.h"

namespace tessivo {

TagMappingStore::TagMappingStore(std::string path, Table table)
    : path_(std::move(path)), table_(std::make_shared<const Table>(std::move(table))) {}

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
    const std::string key(tag);
    if (const auto changed = changes_.find(key); changed != changes_.end()) return changed->second;
    const auto it = table_->find(key);
    if (it == table_->end()) return std::nullopt;
    return it->second;
}

void TagMappingStore::change(const std::string& tag, std::optional<std::string> video) {
    const std::unique_lock lock(mutex_);
    changes_.insert_or_assign(tag, std::move(video));
}

Status TagMappingStore::assign(const std::string& tag, const std::string& video) {
    change(tag, video);
    return save();
}

Status TagMappingStore::remove(const std::string& tag) {
    change(tag, std::nullopt);
    return save();
}

TagMappingStore::Contents TagMappingStore::contents() const {
    const std::shared_lock lock(mutex_);
    return Contents{table_, changes_};
}

Status TagMappingStore::save() const { return write(contents()); }

void TagMappingStore::save_asked() const {
    if (known_) known_->own_save_asked(path_);
}

Status TagMappingStore::write(const Contents& contents, bool asked) const {
    if (known_ && !asked) known_->own_save_asked(path_);
    Status written = [&]() -> Status {
        const auto text = serialize_mapping_contents(contents);
        if (!text) return text.error();
        if (known_) known_->before_own_write(path_);
        if (auto done = atomic_write_file(path_, *text); !done)
            return Error::make("Failed to write mapping file: " + path_, done.error().message);
        if (known_) known_->after_own_write(path_, *text);
        return {};
    }();
    if (known_) known_->own_save_ended(path_, written.ok());
    return written;
}

std::shared_ptr<const TagMappingStore::Table> TagMappingStore::replace_all(Table table) {
    auto replacing = std::make_shared<const Table>(std::move(table));
    const std::unique_lock lock(mutex_);
    table_.swap(replacing);
    changes_.clear();
    return replacing;
}

std::vector<TagMappingStore::Pair> TagMappingStore::snapshot() const { return contents().pairs(); }

std::vector<TagMappingStore::Pair> TagMappingStore::Contents::pairs() const {
    std::vector<Pair> out;
    out.reserve(table->size() + changes.size());
    for_each([&](const std::string& tag, const std::string& video) { out.emplace_back(tag, video); });
    return out;
}

}  // namespace tessivo
