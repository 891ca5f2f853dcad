#include "ui/shown_texts.h"

namespace tessivo {

void for_each_text_shown_on_entry(const Config& config, const std::vector<std::string>& videos,
                                  const std::vector<std::pair<std::string, std::string>>& mappings,
                                  const TextVisitor& visit) {
    visit(config.video_directory);
    visit(config.logo.path);
    for (const auto& name : videos) visit(name);
    // Sorted by video, so many tags of one video come in a row: each name once.
    const std::string* last = nullptr;
    for (const auto& [tag, name] : mappings) {
        if (last && *last == name) continue;
        visit(name);
        last = &name;
    }
}

void for_each_shown_text(const AdminState& admin, const Config& config, const TextVisitor& visit) {
    for_each_text_shown_on_entry(config, admin.videos, admin.mappings, visit);
    if (admin.message) visit(*admin.message);
    if (admin.settings_message) visit(*admin.settings_message);
}

void for_each_shown_text_but_lists(const AdminState& admin, const Config& config, const TextVisitor& visit) {
    visit(config.video_directory);
    visit(config.logo.path);
    if (admin.message) visit(*admin.message);
    if (admin.settings_message) visit(*admin.settings_message);
}

}  // namespace tessivo
