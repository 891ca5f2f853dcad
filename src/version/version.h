#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.h"

namespace tessivo {

inline constexpr std::string_view CURRENT_VERSION = "1.0.5";

using VersionTriple = std::array<uint32_t, 3>;
VersionTriple parse_version(std::string_view text);

struct UpdateInfo {
    std::string latest_version;  // leading "v"s removed
    std::string download_url;
};

struct UpdateCheckOutcome {
    struct Available { UpdateInfo info; };
    struct UpToDate {};
    struct Failed { std::string message; };
    std::variant<Available, UpToDate, Failed> v;
};

}  // namespace tessivo
