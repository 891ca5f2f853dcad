/*
 * Opens an undecorated, immovable window over the main viewport for as long as the object lives:
 * the constructor calls Begin and the destructor End, so what is drawn in between lands in it.
 */
#include "ui/full_window_panel.h"

namespace tessivo {

FullWindowPanel::FullWindowPanel(const char* name, ImU32 fill, ImGuiWindowFlags extra_flags) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    ImGui::Begin(name, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav | extra_flags);
    // Begin has already applied these, so popping them here keeps them from windows opened inside.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    rect_ = {vp->Pos.x, vp->Pos.y, vp->Size.x, vp->Size.y};
}

FullWindowPanel::~FullWindowPanel() { ImGui::End(); }

}  // namespace tessivo
