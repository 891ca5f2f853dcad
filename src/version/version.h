#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.h"
#include "version/current_version.h"

namespace tessivo {

using VersionTriple = std::array<uint32_t, 3>;
// Major, minor, patch from a dotted text; pieces that are not plain unsigned
// 32-bit numbers are skipped and missing numbers are 0.
VersionTriple parse_version(std::string_view text);

// Only a strictly greater version counts as newer.
bool is_newer_version(std::string_view latest, std::string_view current);

struct UpdateInfo {
    std::string latest_version;  // leading "v"s removed
    std::string download_url;
};

struct UpdateCheckOutcome {
    struct Available {
        UpdateInfo info;
    };
    struct UpToDate {};
    struct Failed {
        std::string message;
    };
    std::variant<Available, UpToDate, Failed> v;
};

}  // namespace tessivo
