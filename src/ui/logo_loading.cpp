#include "ui/logo_loading.h"

#include "os/regular_file.h"

namespace tessivo {
namespace {

Result<DecodedLogo> with_visible_part(Result<RgbaImage> image) {
    if (!image) return image.error();
    DecodedLogo logo{std::move(image.value()), {}};
    logo.part = visible_part(logo.image);
    return logo;
}

}  // namespace

LogoLoadResult load_logo(const std::string& path, DefaultLogoImage* built_in) {
    LogoLoadResult result{path, std::nullopt, std::nullopt};
    // A missing file is no failure: the built-in logo, silently.
    if (!path.empty() && file_exists(path)) {
        result.from_file = with_visible_part(load_image_file(path));
        if (*result.from_file) return result;
    }
    result.built_in = with_visible_part(built_in ? built_in->take() : DefaultLogoImage().take());
    return result;
}

void LogoLoading::start(const std::string& path, Instant now) {
    auto slot = std::make_shared<Slot>();
    slot_ = slot;
    started_ = now;
    worker_.post([slot, path, built_in = built_in_] {
        LogoLoadResult result = load_logo(path, built_in.get());
        const std::lock_guard lock(slot->mutex);
        slot->result = std::move(result);
    });
}

std::optional<LogoLoadResult> LogoLoading::take() {
    if (!slot_) return std::nullopt;
    std::optional<LogoLoadResult> result;
    {
        const std::lock_guard lock(slot_->mutex);
        result.swap(slot_->result);
    }
    if (result) slot_.reset();
    return result;
}

std::optional<Instant> LogoLoading::running_since() const {
    if (!slot_) return std::nullopt;
    return started_;
}

}  // namespace tessivo
