#include "version/version.h"

#include <cstddef>
#include <limits>
#include <optional>

namespace tessivo {
namespace {

// One dot-separated piece as an unsigned 32-bit number: an optional "+", then
// at least one digit and nothing else. Leading zeros are fine.
std::optional<uint32_t> parse_piece(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') { piece.remove_prefix(1); }
    if (piece.empty()) { return std::nullopt; }
    constexpr uint64_t max = std::numeric_limits<uint32_t>::max();
    uint64_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9') { return std::nullopt; }
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > max) { return std::nullopt; }
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

VersionTriple parse_version(std::string_view text) {
    VersionTriple triple{0, 0, 0};
    std::size_t kept = 0;
    // Walks the text once, so an absurdly long version costs linear time.
    while (kept < triple.size()) {
        const std::size_t dot = text.find('.');
        if (const auto number = parse_piece(text.substr(0, dot))) { triple[kept++] = *number; }
        if (dot == std::string_view::npos) { break; }
        text.remove_prefix(dot + 1);
    }
    return triple;
}

bool is_newer_version(std::string_view latest, std::string_view current) {
    return parse_version(latest) > parse_version(current);
}

}  // namespace tessivo
