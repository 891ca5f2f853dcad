#pragma once
// The texts of names, paths and messages the admin screens show, which can
// hold any script (the screens' own texts are ASCII).
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/admin_state.h"
#include "config/config.h"

namespace tessivo {

using TextVisitor = std::function<void(std::string_view)>;

void for_each_shown_text(const AdminState& admin, const Config& config, const TextVisitor& visit);
// The same without the two lists: for a frame whose lists were checked before.
void for_each_shown_text_but_lists(const AdminState& admin, const Config& config, const TextVisitor& visit);

// What entering admin mode shows at once: the two paths, the video folder's
// listing and the mapped names. Known before it is entered.
void for_each_text_shown_on_entry(const Config& config, const std::vector<std::string>& videos,
                                  const std::vector<std::pair<std::string, std::string>>& mappings,
                                  const TextVisitor& visit);

}  // namespace tessivo
