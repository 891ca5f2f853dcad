#pragma once
// What the settings tabs' rows are and how their values step. Shared by the
// keyboard rules (settings_keys) and the drawing of the tabs, so both agree on
// which row is which and which value a button stands for.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/admin_state.h"
#include "config/config.h"
#include "config/config_enum_texts.h"

namespace tessivo {

template <class T>
struct ButtonChoice {
    std::string_view label;
    T value;
};

// A button stands for a value and shows that value's label.
template <class T>
constexpr ButtonChoice<T> choice_of(T value) {
    return {EnumTexts<T>::labels[static_cast<size_t>(value)], value};
}

// Button rows, in drawing order: focus_item is the position in these arrays.
inline constexpr std::array<ButtonChoice<LogoDisplayMode>, 4> LOGO_MODE_BUTTONS = {
    choice_of(LogoDisplayMode::Centered),
    choice_of(LogoDisplayMode::Fit),
    choice_of(LogoDisplayMode::Stretched),
    choice_of(LogoDisplayMode::Tiled),
};
inline constexpr std::array<ButtonChoice<ScaleMode>, 4> SCALE_MODE_BUTTONS = {
    choice_of(ScaleMode::Fit),
    choice_of(ScaleMode::Fill),
    choice_of(ScaleMode::Stretch),
    choice_of(ScaleMode::Native),
};
inline constexpr std::array<ButtonChoice<EndBehavior>, 4> END_BEHAVIOR_BUTTONS = {
    choice_of(EndBehavior::FadeToLogo),
    choice_of(EndBehavior::FadeToBlack),
    choice_of(EndBehavior::PlayNextVideo),
    choice_of(EndBehavior::HoldLastFrame),
};

// Logo tab row 0: "Browse..." and "Reset".
inline constexpr uint32_t LOGO_BROWSE_ITEM = 0;
inline constexpr uint32_t LOGO_RESET_ITEM = 1;

// The Playback tab's rows 2 and 3 depend on the end behaviour.
enum class PlaybackRow { ScaleMode, EndBehavior, FadeDuration, LoopPlaylist, Cooldown, None };
PlaybackRow playback_row(EndBehavior behavior, uint32_t row);
// The row that shows the cooldown slider (3, or 2 while holding the last frame).
uint32_t cooldown_row(EndBehavior behavior);

// Last focusable row of a tab: Videos has one row per video after its two
// fixed rows.
uint32_t last_settings_row(SettingsTab tab, size_t video_count, EndBehavior behavior);

inline constexpr float OPACITY_STEP = 0.05f;
inline constexpr uint64_t MIN_SLIDER_MS = 500;
inline constexpr uint64_t MAX_SLIDER_MS = 5000;
inline constexpr uint64_t SLIDER_STEP_MS = 500;

// One keyboard step (direction -1 or +1), in 32-bit float, clamped to 0..1.
float step_opacity(float opacity, int direction);
// One keyboard step of 500 ms, clamped to 500..5000. Values beyond the signed
// 64-bit range count as below the range.
uint64_t step_millis(uint64_t ms, int direction);

}  // namespace tessivo
