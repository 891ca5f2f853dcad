#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessivo {

// 0-3: the Settings screen with that tab open; 4 Assign; 5 Manage.
enum class AdminScreen : uint8_t {
    SettingsVideos = 0,
    SettingsLogo = 1,
    SettingsPlayback = 2,
    SettingsAdvanced = 3,
    Assign = 4,
    Manage = 5
};
enum class SettingsTab : uint8_t { Videos = 0, Logo = 1, Playback = 2, Advanced = 3 };

inline bool is_settings(AdminScreen s) { return static_cast<uint8_t>(s) <= 3; }
// Valid only when is_settings(s) holds: Assign (4) would become a value that is no tab.
inline SettingsTab tab_of(AdminScreen s) { return static_cast<SettingsTab>(s); }
inline AdminScreen screen_of(SettingsTab t) { return static_cast<AdminScreen>(t); }
const char* tab_name(SettingsTab t);  // "Videos", "Logo", "Playback", "Advanced"

struct AdminState {
    std::vector<std::string> videos;
    std::vector<std::pair<std::string, std::string>> mappings;  // (tag, video), sorted by video
    std::optional<std::string> scanned_tag;
    std::optional<std::string> message;
    std::optional<std::string> settings_message;
    uint32_t focus_row = 0;
    uint32_t focus_item = 0;
    bool on_tab_bar = true;
    SettingsTab highlighted_tab = SettingsTab::Videos;
    uint32_t selected_video = 0;
    uint32_t selected_mapping = 0;
    AdminScreen screen = AdminScreen::Assign;
    // Not 0 while the Manage list of that request is being taken (a large
    // mapping file is sorted off the frame loop).
    uint64_t mappings_request = 0;
    // The operator's last assignment, while it is in force.
    std::optional<std::pair<std::string, std::string>> assigned;

    bool operator==(const AdminState&) const = default;
};

}  // namespace tessivo
