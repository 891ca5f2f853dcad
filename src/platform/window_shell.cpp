#include "platform/window_shell.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "app/pointer_visibility.h"
#include "common/logging.h"
#include "os/thread_cpu_wait.h"
#include "platform/draw_signature.h"
#include "platform/font_texture.h"
#include "platform/key_press_time.h"
#include "platform/screen_fit.h"
#include "platform/sdl_keys.h"
#include "platform/stop_requests.h"
#include "ui/gl_functions.h"

namespace tessivo {
namespace {

// Vsync does not pace the loop on every machine (not under Xvfb): tick ourselves.
constexpr auto TICK = std::chrono::microseconds(1'000'000 / 60);
constexpr auto MAX_LEAD = std::chrono::milliseconds(30);  // a stalled frame must not skew it

// A frame whose own work held up the screen and the reader this long is
// logged. Time spent waiting for a CPU that other programs held is left out:
// that is the machine's load, not the kiosk's.
constexpr auto kStallLogged = std::chrono::milliseconds(250);

void log_stall(SteadyClock::duration took, std::chrono::nanoseconds waited_for_cpu) {
    const auto stalled = std::chrono::duration_cast<std::chrono::milliseconds>(took - waited_for_cpu);
    if (stalled > kStallLogged) logs::core().warn("Frame loop stalled for {} ms", stalled.count());
}

double ms_between(Instant from, Instant to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

// How long a key took to show its effect, and what the frame that showed it
// cost: measured by the benchmarks, which run with SPDLOG_LEVEL=debug.
void log_key_to_screen(Instant pressed, Instant frame_start, Instant laid_out, Instant shown) {
    logs::ui().debug("Key to screen: {:.1f} ms (frame {:.1f} ms: {:.1f} ms to lay out, {:.1f} ms to render)",
                     ms_between(pressed, shown), ms_between(frame_start, shown), ms_between(frame_start, laid_out),
                     ms_between(laid_out, shown));
}

// Moving average of render-and-swap times, so one slow frame barely moves it.
SteadyClock::duration smoothed_lead(SteadyClock::duration lead, SteadyClock::duration took) {
    return lead + (std::min<SteadyClock::duration>(took, MAX_LEAD) - lead) / 8;
}

Error sdl_error(const std::string& what) { return Error::make(what + ": " + SDL_GetError()); }

struct SdlVideo {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ~SdlVideo() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

struct ImGuiSession {
    bool sdl = false, gl = false;
    GLuint font_texture = 0;  // ours when not the backend's
    explicit ImGuiSession(ImFontAtlas* atlas) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext(atlas);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing of the window is persisted
        io.LogFilename = nullptr;
    }
    ~ImGuiSession() {
        if (font_texture) glDeleteTextures(1, &font_texture);
        if (gl) ImGui_ImplOpenGL3_Shutdown();
        if (sdl) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
};

// X server stamp of the raw key event that precedes SDL's own key event.
struct PendingKeyTime {
    bool set = false;
    uint32_t x_time_ms = 0;
};

Instant press_time_of(const PendingKeyTime& pending, const SDL_KeyboardEvent& key, Instant now) {
    if (pending.set) return press_instant_from_x_time(pending.x_time_ms, now);
    // No window-system stamp: fall back to when SDL read the event.
    const uint32_t age = SDL_GetTicks() - key.timestamp;
    return age < 60'000 ? now - std::chrono::milliseconds(age) : now;
}

// What another window, a dialog or a new size left on the screen is not the
// kiosk's picture; the picture is drawn only when it changes, so these draw it again.
bool loses_picture(Uint8 window_event) {
    switch (window_event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: return true;
        default: return false;
    }
}

}  // namespace

Status run_window_shell(const WindowOptions& options, const ShellCallbacks& callbacks) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, options.app_name.c_str());
    // X11 takes the window class from this variable only (not a hint); one set by the user wins.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", options.app_name.c_str(), 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return sdl_error("Failed to initialise video");
    SdlVideo video;

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.maximized) flags |= SDL_WINDOW_MAXIMIZED;
    if (!options.decorated) flags |= SDL_WINDOW_BORDERLESS;
    // Fullscreen, the window is made at its screen's place and size: with no
    // window manager nobody else would size it.
    SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height};
    if (options.fullscreen && SDL_GetDisplayBounds(0, &place) != 0)
        place = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height};
    video.window = SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.w, place.h, flags);
    if (!video.window) return sdl_error("Failed to create window");
    if (options.fullscreen) follow_screen_changes(video.window);
    listen_for_window_stop_requests(video.window);
    video.gl = SDL_GL_CreateContext(video.window);
    // What an operator can do about it: Windows' basic display adapter, many
    // virtual machines and remote desktop sessions offer no OpenGL 3.
    if (!video.gl)
        return Error::make(sdl_error("Failed to create OpenGL context").message,
                           "the graphics driver offers no OpenGL 3.0; install the graphics card maker's driver");
    SDL_GL_MakeCurrent(video.window, video.gl);
    load_gl_functions(&SDL_GL_GetProcAddress);
    SDL_GL_SetSwapInterval(1);  // where the driver supports it; the loop paces itself anyway

    ImGuiSession imgui(callbacks.font_atlas ? callbacks.font_atlas() : nullptr);
    imgui.sdl = ImGui_ImplSDL2_InitForOpenGL(video.window, video.gl);
    imgui.gl = ImGui_ImplOpenGL3_Init("#version 130");
    if (!imgui.sdl || !imgui.gl) return Error::make("Failed to initialise the GUI renderer");
    // The backend's objects now rather than at the first frame, so its font
    // texture can be swapped for a smaller one before anything is drawn.
    if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) return Error::make("Failed to initialise the GUI renderer");
    imgui.font_texture = use_one_channel_font_texture();
    enable_window_system_events();

    if (callbacks.create) {
        if (auto created = callbacks.create(); !created) return created;
    }

    bool running = true;
    bool first = true;
    uint64_t shown_signature = 0;
    Instant next_tick = steady_now();
    std::optional<Instant> wake_at;
    KeyPresses keys;
    PendingKeyTime pending_time;
    SteadyClock::duration present_lead{};
    std::optional<Instant> last_pointer_motion;
    std::optional<bool> pointer_visible;
    std::optional<Instant> key_not_shown_since;  // the first key press whose frame is not on screen yet
    bool uncovered = false;                      // the window system lost what the window showed: draw it again

    while (running) {
        // Sleep until the next tick, something due, or input.
        Instant deadline = next_tick;
        if (wake_at) deadline = std::min(deadline, *wake_at);
        SDL_Event event;
        bool have_event = false;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_now()).count();
        if (wait > 0)
            have_event = SDL_WaitEventTimeout(&event, static_cast<int>(wait)) == 1;
        else
            have_event = SDL_PollEvent(&event) == 1;

        keys.clear();
        const Instant now = steady_now();
        while (have_event) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            switch (event.type) {
                case SDL_QUIT: running = false; break;
                case SDL_WINDOWEVENT:
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
                    if (loses_picture(event.window.event)) uncovered = true;
                    break;
                case SDL_MOUSEMOTION: last_pointer_motion = now; break;
                case SDL_SYSWMEVENT:
                    if (auto t = key_press_time(event)) pending_time = {true, *t};
                    if (options.fullscreen) fit_window_on_screen_change(video.window, event);
                    break;
                case SDL_KEYDOWN:
                    keys.push_back(to_key_press(event.key, press_time_of(pending_time, event.key, now)));
                    logs::core().trace(
                        "Key {} read {} ms after it was pressed ({})", keys.back().name,
                        std::chrono::duration_cast<std::chrono::milliseconds>(now - keys.back().at).count(),
                        pending_time.set ? "X server time" : "SDL time");
                    pending_time = {};
                    break;
                default: break;
            }
            have_event = SDL_PollEvent(&event) == 1;
        }

        const Instant frame_start = steady_now();
        if (!keys.empty() && !key_not_shown_since) key_not_shown_since = keys.front().at;
        if (callbacks.fonts_replaced && callbacks.fonts_replaced()) {
            imgui.font_texture = replace_font_texture(imgui.font_texture);
            logs::ui().debug("Font texture replaced in {:.1f} ms", ms_between(frame_start, steady_now()));
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const Instant logic_start = steady_now();
        const auto cpu_wait_before = thread_cpu_wait();
        const FrameOutcome outcome = callbacks.frame(keys, present_lead);
        log_stall(steady_now() - logic_start, thread_cpu_wait() - cpu_wait_before);
        ImGui::Render();
        const Instant laid_out = steady_now();
        if (outcome.quit) running = false;
        wake_at = outcome.wake_at;
        if (const bool show =
                pointer_shown(options.fullscreen, outcome.takes_clicks, last_pointer_motion, steady_now());
            show != pointer_visible) {
            // Hidden, ImGui must not show it again for its own cursor shapes.
            ImGuiIO& io = ImGui::GetIO();
            if (show)
                io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
            else
                io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
            SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
            pointer_visible = show;
        }
        next_tick = std::max(next_tick + TICK, now);

        ImDrawData* data = ImGui::GetDrawData();
        const uint64_t signature = draw_signature(*data);
        const bool present =
            !outcome.hold_picture && (first || uncovered || outcome.picture_changed || signature != shown_signature);
        std::optional<Instant> swapped;
        if (present) {
            const ImGuiIO& io = ImGui::GetIO();
            glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                       static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
            const Instant render_start = steady_now();
            if (!outcome.covers_window) {
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            ImGui_ImplOpenGL3_RenderDrawData(data);
            SDL_GL_SwapWindow(video.window);
            swapped = steady_now();
            present_lead = smoothed_lead(present_lead, *swapped - render_start);
            shown_signature = signature;
            uncovered = false;
            if (key_not_shown_since) log_key_to_screen(*key_not_shown_since, frame_start, laid_out, *swapped);
            key_not_shown_since.reset();
            if (first && callbacks.first_shown) callbacks.first_shown();
            first = false;
        } else if (!outcome.hold_picture) {
            key_not_shown_since.reset();  // nothing to show for it
        }
        if (callbacks.frame_finished) callbacks.frame_finished(frame_start, swapped.value_or(steady_now()), present);
    }
    if (callbacks.destroy) callbacks.destroy();
    return {};
}

void wake_window_shell() {
    // Safe from any thread; ends the shell's wait for events. Dropped when no shell runs.
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

}  // namespace tessivo
