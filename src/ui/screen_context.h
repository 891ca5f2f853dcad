#pragma once
// What every screen may read while it draws. Screens change nothing: they
// return the actions of their widgets.
#include <optional>

#include "app/platform_hooks.h"
#include "config/config.h"
#include "version/version.h"

namespace tessivo {

struct ScreenContext {
    const Config& config;
    const std::optional<UpdateCheckOutcome>& update_outcome;
    const PlatformHooks& hooks;
};

}  // namespace tessivo
