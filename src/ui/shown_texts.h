#pragma once
// The texts of names, paths and messages the admin screens show, which can
// hold any script (the screens' own texts are ASCII).
#include <functional>
#include <string_view>

#include "app/admin_state.h"
#include "config/config.h"

namespace tessivo {

void for_each_shown_text(const AdminState& admin, const Config& config,
                         const std::function<void(std::string_view)>& visit);

}  // namespace tessivo
