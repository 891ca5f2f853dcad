#pragma once
// The glyphs of the names admin mode shows, baked before it is entered, so
// the frame that enters it finds them in the atlas instead of holding its
// picture while they bake.
#include "config/config.h"
#include "config/tag_mapping_store.h"
#include "ui/font_refresh.h"

namespace tessivo {

// Lists the video folder and asks `fonts` for every name and path entering
// admin mode would show now; what the atlas lacks is baked off the UI thread
// and handed over between frames.
void bake_admin_names_ahead(const Config& config, const TagMappingStore& mappings, FontRefresh& fonts);

}  // namespace tessivo
