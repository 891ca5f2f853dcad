#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/clock.h"

namespace tessivo {

// A texture owned by the renderer; the shared_ptr's deleter releases it (UI thread).
struct GpuTexture {
    uint64_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
using TextureRef = std::shared_ptr<const GpuTexture>;

// A rectangle of pixels within an image of image_width x image_height.
struct ImagePart {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t image_width = 0, image_height = 0;
    bool operator==(const ImagePart&) const = default;
};

inline constexpr const char* NO_VIDEOS_NOTICE = "No video files found in videos folder";
inline constexpr float NOTICE_SECONDS = 3.0f;

struct IdleScreenState {
    TextureRef logo;      // named "logo"; holds logo_part of the image
    ImagePart logo_part;  // placed as the whole image, drawn as this part
    std::optional<std::string> notice_text;
    std::optional<Instant> notice_time;
    uint32_t video_count = 0;
    bool logo_load_attempted = false;
    bool show_logo = true;

    void set_video_count(uint32_t count, Instant now);
    // Everything back to its start, except that the logo on screen stays
    // until the new one is ready (it is loaded off the frame loop).
    void reset_logo() {
        IdleScreenState fresh;
        fresh.logo = std::move(logo);
        fresh.logo_part = logo_part;
        *this = std::move(fresh);
    }
    // The logo is read again on the next idle frame; the rest stays.
    void reload_logo() { logo_load_attempted = false; }
    // Drops the notice once it is older than NOTICE_SECONDS.
    void expire_notice(Instant now);
};

// Notice band fade: 1 until 1.8 s, then linearly to 0 at 3.0 s.
float notice_fade(float seconds);
// Seconds from `from` to `to` as a float; a clock that went backwards counts as zero.
float elapsed_seconds(Instant from, Instant to);

}  // namespace tessivo
