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

inline constexpr const char* NO_VIDEOS_NOTICE = "No video files found in videos folder";
inline constexpr float NOTICE_SECONDS = 3.0f;

struct IdleScreenState {
    TextureRef logo;                              // named "logo"; size in logo->width/height
    std::optional<std::string> notice_text;
    std::optional<Instant> notice_time;
    uint32_t video_count = 0;
    bool logo_load_attempted = false;
    bool show_logo = true;

    void set_video_count(uint32_t count, Instant now);
    void reset_logo() { *this = IdleScreenState{}; }
    // Drops the notice once it is older than NOTICE_SECONDS.
    void expire_notice(Instant now);
};

// Notice band fade: 1 until 1.8 s, then linearly to 0 at 3.0 s.
float notice_fade(float seconds);
float seconds_between(Instant from, Instant to);

}  // namespace tessivo
