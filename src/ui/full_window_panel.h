#pragma once
// A borderless ImGui window covering the whole display with its own fill and
// no inner margin: the base of every screen.
#include <imgui.h>

#include "ui/placement.h"

namespace tessivo {

class FullWindowPanel {
public:
    FullWindowPanel(const char* name, ImU32 fill, ImGuiWindowFlags extra_flags = 0);
    ~FullWindowPanel();
    FullWindowPanel(const FullWindowPanel&) = delete;
    FullWindowPanel& operator=(const FullWindowPanel&) = delete;
    Rect rect() const { return rect_; }

private:
    Rect rect_;
};

}  // namespace tessivo
