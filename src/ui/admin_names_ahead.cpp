#include "ui/admin_names_ahead.h"

#include "player/video_library.h"
#include "ui/shown_texts.h"

namespace tessivo {

void bake_admin_names_ahead(const Config& config, const TagMappingStore& mappings, FontRefresh& fonts) {
    auto listed = list_videos(config.video_directory);
    const std::vector<std::string> none;  // a folder that cannot be listed shows no names
    const auto need = [&](std::string_view text) { fonts.need(text); };
    for_each_text_shown_on_entry(config, listed ? listed.value() : none, {}, need);
    // Looked at in place: a copy of a million mappings would cost the frame loop more.
    mappings.contents().for_each([&](const std::string&, const std::string& video) { need(video); });
    fonts.bake_missing();
}

}  // namespace tessivo
