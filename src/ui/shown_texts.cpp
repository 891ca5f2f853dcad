#include "ui/shown_texts.h"

namespace tessivo {

void for_each_shown_text(const AdminState& admin, const Config& config,
                         const std::function<void(std::string_view)>& visit) {
    visit(config.video_directory);
    visit(config.logo.path);
    for (const auto& name : admin.videos) visit(name);
    for (const auto& [tag, name] : admin.mappings) visit(name);
    if (admin.message) visit(*admin.message);
    if (admin.settings_message) visit(*admin.settings_message);
}

}  // namespace tessivo
