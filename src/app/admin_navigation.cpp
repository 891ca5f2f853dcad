#include "app/admin_navigation.h"

#include <algorithm>

namespace tessivo {
namespace {

// Must equal the number of SettingsTab values, or step_tab skips tabs or produces one that does
// not exist.
constexpr uint8_t TAB_COUNT = 4;

SettingsTab step_tab(SettingsTab tab, int delta) {
    // TAB_COUNT is added because % keeps the sign of a negative left operand. From Videos (0) with
    // delta -1 this gives (0 - 1 + 4) % 4 = 3, Advanced; from Advanced with +1 it gives 8 % 4 = 0,
    // Videos.
    const int next = (static_cast<int>(tab) + delta + TAB_COUNT) % TAB_COUNT;
    return static_cast<SettingsTab>(next);
}

// Lists stop at their ends; an empty list keeps the index at 0.
void step_down(uint32_t& index, size_t count) {
    if (count > 0 && index + 1 < count) ++index;
}

void step_up(uint32_t& index) {
    if (index > 0) --index;
}

}  // namespace

void navigate_previous(AdminState& admin) {
    switch (admin.screen) {
        case AdminScreen::Assign: step_up(admin.selected_video); break;
        case AdminScreen::Manage: step_up(admin.selected_mapping); break;
        default:
            if (admin.on_tab_bar) admin.highlighted_tab = step_tab(admin.highlighted_tab, -1);
            break;
    }
}

void navigate_next(AdminState& admin) {
    switch (admin.screen) {
        case AdminScreen::Assign: step_down(admin.selected_video, admin.videos.size()); break;
        case AdminScreen::Manage: step_down(admin.selected_mapping, admin.mappings.size()); break;
        default:
            if (admin.on_tab_bar) admin.highlighted_tab = step_tab(admin.highlighted_tab, +1);
            break;
    }
}

void switch_screen(AdminState& admin) {
    switch (admin.screen) {
        case AdminScreen::Assign: admin.screen = AdminScreen::Manage; break;
        case AdminScreen::Manage:
            admin.screen = screen_of(SettingsTab::Videos);
            admin.on_tab_bar = true;
            break;
        default: admin.screen = AdminScreen::Assign; break;
    }
    // Only message is dropped with the screen it was shown on; settings_message stays.
    admin.message.reset();
}

void open_highlighted_tab(AdminState& admin) {
    if (!is_settings(admin.screen) || !admin.on_tab_bar) return;
    admin.screen = screen_of(admin.highlighted_tab);
    // A row or item number from another tab would point at an unrelated setting here, so both
    // start again at 0.
    admin.focus_row = 0;
    admin.focus_item = 0;
    admin.on_tab_bar = false;
}

void focus_tab_bar(AdminState& admin) {
    if (!is_settings(admin.screen) || admin.on_tab_bar) return;
    admin.on_tab_bar = true;
    admin.focus_row = 0;
    admin.focus_item = 0;
}

void row_up(AdminState& admin) {
    // The index is unsigned: without this check, going up from row 0 would wrap to a huge row
    // number.
    if (admin.focus_row == 0) return;
    --admin.focus_row;
    admin.focus_item = 0;
}

std::optional<std::pair<std::string, std::string>> take_selected_mapping(AdminState& admin) {
    // The bounds check also covers an empty list, where the index 0 is not below the size 0.
    if (admin.screen != AdminScreen::Manage || admin.selected_mapping >= admin.mappings.size()) return std::nullopt;
    const auto at = admin.mappings.begin() + admin.selected_mapping;
    // The pair must be moved out before erase, which shifts the later pairs down over it.
    auto pair = std::move(*at);
    admin.mappings.erase(at);
    // The pair that moved up takes the selection; past the end, step back.
    if (admin.selected_mapping >= admin.mappings.size() && admin.selected_mapping > 0) --admin.selected_mapping;
    return pair;
}

namespace {

template <class T, class Same>
uint32_t follow_selection(uint32_t selected, const std::vector<T>& before, const std::vector<T>& after, Same same) {
    if (after.empty()) return 0;
    if (selected < before.size()) {
        const auto it = std::find_if(after.begin(), after.end(), [&](const T& e) { return same(before[selected], e); });
        if (it != after.end()) return static_cast<uint32_t>(it - after.begin());
    }
    return std::min<uint32_t>(selected, static_cast<uint32_t>(after.size() - 1));
}

}  // namespace

void replace_videos(AdminState& admin, std::vector<std::string> videos) {
    admin.selected_video = follow_selection(admin.selected_video, admin.videos, videos,
                                            [](const auto& a, const auto& b) { return a == b; });
    admin.videos = std::move(videos);
}

std::vector<std::pair<std::string, std::string>> replace_mappings(
    AdminState& admin, std::vector<std::pair<std::string, std::string>> mappings) {
    // Delete removes the selected tag: the tag is what the selection follows.
    admin.selected_mapping = follow_selection(admin.selected_mapping, admin.mappings, mappings,
                                              [](const auto& a, const auto& b) { return a.first == b.first; });
    std::swap(admin.mappings, mappings);
    return mappings;
}

// Tags are not compared, so several tags of one video keep the order they came in.
void sort_mappings(std::vector<std::pair<std::string, std::string>>& mappings) {
    // std::string compares like memcmp (unsigned bytes), a prefix first.
    std::stable_sort(mappings.begin(), mappings.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
}

}  // namespace tessivo
