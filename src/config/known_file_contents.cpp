/*
 * Remembers, per path, a size and hash of the last known content instead of the text itself, and
 * whether the kiosk wrote it. A save is bracketed by before_own_write, which compares the file on
 * disk with the entry, and after_own_write, which replaces the entry.
 */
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
    // Replaces the flag too: remembering another program's version with the default false ends
    // kiosk_wrote_since_taken_over.
    entries_[path] = Entry{version, written_by_kiosk};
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

void KnownFileContents::before_own_write(const std::string& path) const {
    {
        // This lock must end before is_known locks the same non-recursive mutex.
        const std::lock_guard lock(mutex_);
        if (!entries_.contains(path)) return;  // not followed: nothing to compare with
    }
    auto text = read_text_file(path);
    if (!text || is_known(path, version_of(*text))) return;
    logs::core().warn("{} was changed by another program; the kiosk's later save replaces that change", path);
}

void KnownFileContents::after_own_write(const std::string& path, std::string_view text) {
    remember(path, version_of(text), true);
}

}  // namespace tessivo
