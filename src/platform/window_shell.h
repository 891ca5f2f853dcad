#pragma once
// The window: SDL2 + OpenGL 3 + Dear ImGui. It runs the frame callback at the
// display rate (and at once when input arrives), but renders and swaps only
// when the picture differs from the one on screen.
#include <functional>
#include <optional>
#include <string>

#include "common/clock.h"
#include "common/result.h"
#include "input/key.h"
#include "ui/frame_outcome.h"

struct ImFontAtlas;

namespace tessivo {

struct WindowOptions {
    std::string app_name = "Tessivo";  // the window class the window system sees
    std::string title = "Tessivo";
    int width = 1920;
    int height = 1080;
    bool fullscreen = true;
    bool maximized = true;
    bool decorated = false;
};

struct ShellCallbacks {
    // The GUI's font atlas, asked for once the window and GL context exist (so
    // it can be baked meanwhile); null: ImGui's own.
    std::function<ImFontAtlas*()> font_atlas;
    // Between frames: true when it gave the GUI a new font atlas, whose
    // texture the shell then uploads.
    std::function<bool()> fonts_replaced;
    // Once, after the GL context and the ImGui context exist.
    std::function<Status()> create;
    // Every frame, between ImGui::NewFrame and ImGui::Render. `present_lead`
    // is how long a picture takes from the frame to the screen (render and
    // swap, smoothed): a video shows the frame due that much later.
    std::function<FrameOutcome(const KeyPresses&, SteadyClock::duration present_lead)> frame;
    // After every frame: when its work began and ended, and whether its
    // picture went to the screen (`finished` is then when the swap returned).
    std::function<void(Instant began, Instant finished, bool shown)> frame_finished;
    // Once, right after the first picture went to the screen: work that can
    // wait until the window shows something.
    std::function<void()> first_shown;
    // After the loop, while the GL context still exists.
    std::function<void()> destroy;
};

// Returns when the window closes; an error when the shell cannot start or
// `create` fails.
Status run_window_shell(const WindowOptions& options, const ShellCallbacks& callbacks);

// Any thread: the shell runs its next frame now rather than at its next tick.
void wake_window_shell();

}  // namespace tessivo
