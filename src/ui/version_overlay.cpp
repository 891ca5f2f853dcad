#include <imgui_internal.h>

#include <string>

#include "common/logging.h"
#include "ui/admin_frame.h"
#include "ui/admin_screen.h"
#include "ui/fonts.h"
#include "ui/ui_style.h"

namespace tessivo {

using ui_style::rgb;

namespace {

// Paints `s` so that its top right corner is at `top_right`.
void text_from_right(ImDrawList* dl, std::string_view s, float size, ImVec2 top_right, ImVec4 color) {
    // Measured with the same font and size as it is drawn with, since the width alone decides
    // where the text starts.
    ImFont* f = font(size);
    const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0, s.data(), s.data() + s.size());
    dl->AddText(f, size, {top_right.x - extent.x, top_right.y}, ImGui::GetColorU32(color), s.data(),
                s.data() + s.size());
}

void open_download_page(const std::string& url, const ScreenContext& ctx) {
    logs::ui().info("Opening update URL: {}", url);
    // The hook may be unset; the click is then only logged.
    if (!ctx.hooks.open_url) return;
    if (Status opened = ctx.hooks.open_url(url); !opened)
        logs::ui().error("Failed to open update URL: {}", opened.error().message);
}

void update_notice(ImDrawList* dl, const UpdateInfo& info, float right, float top, const ScreenContext& ctx) {
    // With right = 1280 and top = 0 the clickable area spans x 1080 to 1275 and y 24 to 46, and
    // the text inside it ends at x 1270.
    const ImRect area({right - 200, top + 24}, {right - 5, top + 46});
    // An item without layout: the notice must not push the screen's content.
    const ImGuiID id = ImGui::GetID("##update_notice");
    ImGui::ItemAdd(area, id);
    bool hovered = false;
    bool held = false;
    const bool clicked = ImGui::ButtonBehavior(area, id, &hovered, &held);
    // Filled before the text is added, so the highlight lies beneath it.
    if (hovered) {
        dl->AddRectFilled(area.Min, area.Max, ImGui::GetColorU32(rgb(100, 200, 100, 40)), 4);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    text_from_right(dl, "⬆ Update to v" + info.latest_version + " - Click here", 12, {right - 10, top + 28},
                    hovered ? rgb(150, 255, 150) : rgb(100, 200, 100));
    if (clicked) open_download_page(info.download_url, ctx);
}

}  // namespace

void draw_version_overlay(ImVec2 panel_min, ImVec2 panel_max, const ScreenContext& ctx) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float right = panel_max.x;
    const float top = panel_min.y;
    text_from_right(dl, "v" + std::string(CURRENT_VERSION), 14, {right - 10, top + 10}, rgb(100, 100, 120));
    if (!ctx.update_outcome) return;
    if (const auto* available = std::get_if<UpdateCheckOutcome::Available>(&ctx.update_outcome->v))
        update_notice(dl, available->info, right, top, ctx);
}

}  // namespace tessivo
