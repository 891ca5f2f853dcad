#include "config/known_file_contents.h"

#include <functional>

#include "common/logging.h"
#include "config/text_file.h"

namespace tessivo {

// std::hash promises equal results only within one run, so versions must not be stored for the
// next.
FileVersion version_of(std::string_view text) { return FileVersion{text.size(), std::hash<std::string_view>{}(text)}; }

void KnownFileContents::remember_file(const std::string& path) {
    if (auto text = read_text_file(path)) remember(path, version_of(*text));
}

void KnownFileContents::remember(const std::string& path, FileVersion version, bool written_by_kiosk) {
    const std::lock_guard lock(mutex_);
    entries_[path] = Entry{version, written_by_kiosk};
    if (!written_by_kiosk) saves_[path].replaced.reset();  // taken over: a later replacement is news again
}

bool KnownFileContents::is_known(const std::string& path, FileVersion version) const {
    const std::lock_guard lock(mutex_);
    const auto it = entries_.find(path);
    return it != entries_.end() && it->second.version == version;
}

bool KnownFileContents::kiosk_wrote_since_taken_over(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto it = entries_.find(path);
    return it != entries_.end() && it->second.written_by_kiosk;
}

void KnownFileContents::before_own_write(const std::string& path) {
    {
        const std::lock_guard lock(mutex_);
        if (!entries_.contains(path)) return;  // not followed: nothing to compare with
    }
    auto text = read_text_file(path);
    if (!text || is_known(path, version_of(*text))) return;
    note_replaced_by_own_save(path, version_of(*text));
}

void KnownFileContents::own_save_asked(const std::string& path) {
    const std::lock_guard lock(mutex_);
    ++saves_[path].outstanding;
}

void KnownFileContents::own_save_ended(const std::string& path, bool written) {
    const std::lock_guard lock(mutex_);
    Saves& saves = saves_[path];
    if (saves.outstanding > 0) --saves.outstanding;
    if (written) ++saves.written;
}

uint64_t KnownFileContents::own_saves_written(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto it = saves_.find(path);
    return it == saves_.end() ? 0 : it->second.written;
}

bool KnownFileContents::own_save_since(const std::string& path, uint64_t written_before) const {
    const std::lock_guard lock(mutex_);
    const auto it = saves_.find(path);
    return it != saves_.end() && (it->second.outstanding > 0 || it->second.written > written_before);
}

bool KnownFileContents::first_replacement_locked(const std::string& path, FileVersion version) {
    Saves& saves = saves_[path];
    if (saves.replaced == version) return false;
    saves.replaced = version;
    return true;
}

void KnownFileContents::note_replaced_by_own_save(const std::string& path, FileVersion version) {
    {
        const std::lock_guard lock(mutex_);
        if (!first_replacement_locked(path, version)) return;
    }
    logs::core().warn("{} was changed by another program; the kiosk's later save replaces that change", path);
}

void KnownFileContents::after_own_write(const std::string& path, std::string_view text) {
    remember(path, version_of(text), true);
}

}  // namespace tessivo
