/*
 * Pairs each settings enumeration with its text tables through template specialisation, so generic
 * code can go from value to text by index, and enum_from_file_text back by search.
 */
#pragma once
// The three settings enumerations: their texts in config.json and their labels,
// indexed by the enumeration's value.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "config/config.h"

namespace tessivo {

// Left undefined, so using an enumeration without tables fails to compile.
template <class E>
struct EnumTexts;

template <>
struct EnumTexts<LogoDisplayMode> {
    // The order must follow the enumerators' numbers: "tiled" sits at index 2 because Tiled is 2.
    static constexpr std::array<std::string_view, 4> file{"centered", "stretched", "tiled", "fit"};
    static constexpr std::array<std::string_view, 4> labels{"Centered", "Stretched", "Tiled", "Fit"};
};

template <>
struct EnumTexts<ScaleMode> {
    // "fit" is 0 here but 3 for LogoDisplayMode, so a text has meaning only together with its
    // type.
    static constexpr std::array<std::string_view, 4> file{"fit", "fill", "stretch", "native"};
    static constexpr std::array<std::string_view, 4> labels{"Fit", "Fill", "Stretch", "Native"};
};

template <>
struct EnumTexts<EndBehavior> {
    static constexpr std::array<std::string_view, 4> file{"fade_to_logo", "fade_to_black", "play_next_video",
                                                          "hold_last_frame"};
    static constexpr std::array<std::string_view, 4> labels{"Fade to Logo", "Fade to Black", "Play Next", "Hold Frame"};
};

// Exact, case-sensitive match of a file text.
template <class E>
std::optional<E> enum_from_file_text(std::string_view text) {
    const auto& texts = EnumTexts<E>::file;
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace tessivo
