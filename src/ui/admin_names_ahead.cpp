#include "ui/admin_names_ahead.h"

#include "player/video_library.h"
#include "ui/shown_texts.h"

namespace tessivo {
namespace {

// Looking through more mappings than this would hold the frame loop longer
// than a frame (1,470,000 took 232 ms): their names are looked at when the
// Manage list has been sorted, each once.
constexpr size_t kMappingsLookedAtAhead = 20'000;

}  // namespace

void bake_admin_names_ahead(const Config& config, const TagMappingStore& mappings, FontRefresh& fonts) {
    auto listed = list_videos(config.video_directory);
    const std::vector<std::string> none;  // a folder that cannot be listed shows no names
    const auto need = [&](std::string_view text) { fonts.need(text); };
    for_each_text_shown_on_entry(config, listed ? listed.value() : none, {}, need);
    const TagMappingStore::Contents contents = mappings.contents();
    if (contents.table->size() + contents.changes.size() <= kMappingsLookedAtAhead)
        contents.for_each([&](const std::string&, const std::string& video) { need(video); });
    fonts.bake_missing();
}

}  // namespace tessivo
