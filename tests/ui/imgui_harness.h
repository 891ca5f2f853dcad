#pragma once
// Headless Dear ImGui for screen tests: a context with the kiosk's fonts on a
// 1920x1080 display, one frame per call, an optional mouse, and what the frame
// drew (texts and vertex colours) for the checks. A screen that leaves a
// window, child, ID, style or font open fails the test that drew it.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "ui/fonts.h"

namespace tessivo::testing {

struct Mouse {
    ImVec2 pos{-FLT_MAX, -FLT_MAX};  // off screen
    bool down = false;
};

class ImGuiHarness {
public:
    explicit ImGuiHarness(ImVec2 display = {1920, 1080}) : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = display;
        io.DeltaTime = 1.0f / 60.0f;
        install_fonts(io);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
        // Widget texts are captured through ImGui's logging, which ends at the
        // End() of a top-level window and hands its text to the clipboard.
        io.ClipboardUserData = &text_;
        io.SetClipboardTextFn = [](void* user, const char* s) { static_cast<std::string*>(user)->append(s); };
    }
    ~ImGuiHarness() { ImGui::DestroyContext(context_); }
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    // One whole frame: NewFrame, `draw`, Render. The texts the frame's widgets
    // wrote (not painted ones) are kept in text().
    void frame(const std::function<void()>& draw, Mouse mouse = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse.pos;
        io.MouseDown[0] = mouse.down;
        text_.clear();
        ImGui::NewFrame();
        ImGui::LogToClipboard();
        draw();
        ImGui::LogFinish();  // when the screen opened no window of its own
        // ImGui's own checks of these abort the process (IM_ASSERT is
        // compiled into Debian's libimgui.a as assert): recover and report
        // each one as a failure of this test instead.
        ImGui::ErrorCheckEndFrameRecover(&ImGuiHarness::record_unbalanced, nullptr);
        ImGui::Render();
    }

    // Hover, press and release at `pos`: three frames, as a real click.
    void click(ImVec2 pos, const std::function<void()>& draw) {
        frame(draw, {pos, false});
        frame(draw, {pos, true});
        frame(draw, {pos, false});
    }

    const std::string& text() const { return text_; }
    bool shows(const std::string& s) const { return text_.find(s) != std::string::npos; }

    // Whether any vertex of the last frame has exactly this colour
    // (text glyphs carry their text colour, filled shapes their fill).
    bool drew_color(int r, int g, int b, int a = 255) const { return drew_color(IM_COL32(r, g, b, a)); }
    bool drew_color(ImU32 wanted) const {
        const ImDrawData* data = ImGui::GetDrawData();
        for (int i = 0; data && i < data->CmdListsCount; ++i)
            for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer)
                if (v.col == wanted) return true;
        return false;
    }

    ImGuiMouseCursor cursor() const { return ImGui::GetMouseCursor(); }

private:
    static void record_unbalanced(void*, const char* fmt, ...) {
        char message[256];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(message, sizeof message, fmt, args);
        va_end(args);
        ADD_FAILURE() << "The screen left ImGui unbalanced: " << message;
    }

    ImGuiContext* context_;
    std::string text_;
};

}  // namespace tessivo::testing
