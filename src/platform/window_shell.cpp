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
// A still screen sleeps until an event, a wake (a first picture, a file read
// again) or what it said is due; this tick only keeps the frame's polls going
// (the update check's answer, the audio device's retry, a font bake).
constexpr auto STILL_TICK = std::chrono::milliseconds(250);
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
    bool initialised = false;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    SdlVideo() = default;
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    ~SdlVideo() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        if (initialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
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

// The video subsystem, the window and its OpenGL 3 context.
Status open_window(const WindowOptions& options, SdlVideo& video) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, options.app_name.c_str());
    // X11 takes the window class from this variable only (not a hint); one set by the user wins.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", options.app_name.c_str(), 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return sdl_error("Failed to initialise video");
    video.initialised = true;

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
    return {};
}

// ImGui's SDL and OpenGL backends on the window, with its one-channel font texture.
Status start_gui(const SdlVideo& video, ImGuiSession& imgui) {
    imgui.sdl = ImGui_ImplSDL2_InitForOpenGL(video.window, video.gl);
    imgui.gl = ImGui_ImplOpenGL3_Init("#version 130");
    if (!imgui.sdl || !imgui.gl) return Error::make("Failed to initialise the GUI renderer");
    // The backend's objects now rather than at the first frame, so its font
    // texture can be swapped for a smaller one before anything is drawn.
    if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) return Error::make("Failed to initialise the GUI renderer");
    imgui.font_texture = use_one_channel_font_texture();
    enable_window_system_events();
    return {};
}

// What the events read for one frame asked for.
struct PumpedEvents {
    Instant now;  // when the wait for them ended
    KeyPresses keys;
    bool quit = false;
    bool uncovered = false;  // the window system lost what the window showed
    std::optional<Instant> pointer_moved;
};

// Reads the window's events, pairing each key with the window system's time
// of its press.
class EventPump {
public:
    // Waits until `deadline` or the first event, then reads all that wait.
    PumpedEvents pump(Instant deadline, SDL_Window* window, bool fullscreen) {
        PumpedEvents got;
        SDL_Event event;
        bool have_event = false;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_now()).count();
        if (wait > 0)
            have_event = SDL_WaitEventTimeout(&event, static_cast<int>(wait)) == 1;
        else
            have_event = SDL_PollEvent(&event) == 1;
        got.now = steady_now();
        while (have_event) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            take(event, got, window, fullscreen);
            have_event = SDL_PollEvent(&event) == 1;
        }
        return got;
    }

private:
    void take(const SDL_Event& event, PumpedEvents& got, SDL_Window* window, bool fullscreen) {
        switch (event.type) {
            case SDL_QUIT: got.quit = true; break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) got.quit = true;
                if (loses_picture(event.window.event)) got.uncovered = true;
                break;
            case SDL_MOUSEMOTION: got.pointer_moved = got.now; break;
            case SDL_SYSWMEVENT:
                if (auto t = key_press_time(event)) pending_time_ = {true, *t};
                if (fullscreen) fit_window_on_screen_change(window, event);
                break;
            case SDL_KEYDOWN: take_key(event.key, got); break;
            default: break;
        }
    }

    void take_key(const SDL_KeyboardEvent& key, PumpedEvents& got) {
        got.keys.push_back(to_key_press(key, press_time_of(pending_time_, key, got.now)));
        logs::core().trace("Key {} read {} ms after it was pressed ({})", got.keys.back().name,
                           std::chrono::duration_cast<std::chrono::milliseconds>(got.now - got.keys.back().at).count(),
                           pending_time_.set ? "X server time" : "SDL time");
        pending_time_ = {};
    }

    PendingKeyTime pending_time_;
};

// Shows or hides the pointer when it should change.
class Pointer {
public:
    void show(bool shown) {
        if (shown == visible_) return;
        // Hidden, ImGui must not show it again for its own cursor shapes.
        ImGuiIO& io = ImGui::GetIO();
        if (shown)
            io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
        else
            io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
        visible_ = shown;
    }

private:
    std::optional<bool> visible_;
};

// Renders and swaps a laid-out frame only when its picture differs from the
// one on screen, and times what the keys behind it took to show.
class Presenter {
public:
    explicit Presenter(SDL_Window* window) : window_(window) {}

    bool shown_any() const { return !first_; }
    SteadyClock::duration lead() const { return lead_; }
    void picture_lost() { uncovered_ = true; }
    void keys_read(const KeyPresses& keys) {
        if (!keys.empty() && !key_not_shown_since_) key_not_shown_since_ = keys.front().at;
    }

    // When the picture went to the screen; none when it did not.
    std::optional<Instant> present_if_changed(const FrameOutcome& outcome, Instant frame_start, Instant laid_out) {
        ImDrawData* data = ImGui::GetDrawData();
        const uint64_t signature = draw_signature(*data);
        const bool present =
            !outcome.hold_picture && (first_ || uncovered_ || outcome.picture_changed || signature != shown_signature_);
        if (!present) {
            if (!outcome.hold_picture) key_not_shown_since_.reset();  // nothing to show for it
            return std::nullopt;
        }
        const ImGuiIO& io = ImGui::GetIO();
        glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                   static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
        const Instant render_start = steady_now();
        if (!outcome.covers_window) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        ImGui_ImplOpenGL3_RenderDrawData(data);
        SDL_GL_SwapWindow(window_);
        const Instant swapped = steady_now();
        lead_ = smoothed_lead(lead_, swapped - render_start);
        shown_signature_ = signature;
        uncovered_ = false;
        if (key_not_shown_since_) log_key_to_screen(*key_not_shown_since_, frame_start, laid_out, swapped);
        key_not_shown_since_.reset();
        first_ = false;
        return swapped;
    }

private:
    SDL_Window* window_;
    bool first_ = true;
    uint64_t shown_signature_ = 0;
    bool uncovered_ = false;                      // what the window showed is lost: draw it again
    SteadyClock::duration lead_ = {};             // render and swap, smoothed
    std::optional<Instant> key_not_shown_since_;  // the first key press whose frame is not on screen yet
};

// One frame's logic and layout, between ImGui's NewFrame and Render.
FrameOutcome lay_out_frame(const ShellCallbacks& callbacks, ImGuiSession& imgui, const KeyPresses& keys,
                           SteadyClock::duration present_lead, Instant frame_start) {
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
    return outcome;
}

// Frames until the window closes or a frame quits.
void run_frames(const WindowOptions& options, const ShellCallbacks& callbacks, const SdlVideo& video,
                ImGuiSession& imgui) {
    EventPump events;
    Pointer pointer;
    Presenter screen(video.window);
    bool running = true;
    Instant next_tick = steady_now();
    std::optional<Instant> wake_at;
    std::optional<Instant> still_until;  // the screen is still: no tick before then
    std::optional<Instant> last_pointer_motion;
    while (running) {
        // Sleep until the next tick, something due, or input.
        const Instant tick = still_until.value_or(next_tick);
        const PumpedEvents got =
            events.pump(wake_at ? std::min(tick, *wake_at) : tick, video.window, options.fullscreen);
        if (got.quit) running = false;
        if (got.uncovered) screen.picture_lost();
        if (got.pointer_moved) last_pointer_motion = got.pointer_moved;

        const Instant frame_start = steady_now();
        screen.keys_read(got.keys);
        const FrameOutcome outcome = lay_out_frame(callbacks, imgui, got.keys, screen.lead(), frame_start);
        const Instant laid_out = steady_now();
        if (outcome.quit) running = false;
        wake_at = outcome.wake_at;
        pointer.show(pointer_shown(options.fullscreen, outcome.takes_clicks, last_pointer_motion, steady_now()));
        next_tick = std::max(next_tick + TICK, got.now);

        const bool first = !screen.shown_any();
        const std::optional<Instant> swapped = screen.present_if_changed(outcome, frame_start, laid_out);
        still_until.reset();
        if (outcome.still && !swapped && got.keys.empty()) {
            still_until = got.now + STILL_TICK;
            // A pointer still shown is hidden on time.
            const std::optional<Instant> hides =
                last_pointer_motion ? std::optional(*last_pointer_motion + POINTER_AFTER_MOTION) : std::nullopt;
            if (options.fullscreen && !outcome.takes_clicks && hides && *hides > got.now)
                still_until = std::min(*still_until, *hides);
        }
        if (swapped && first && callbacks.first_shown) callbacks.first_shown();
        if (callbacks.frame_finished)
            callbacks.frame_finished(frame_start, swapped.value_or(steady_now()), swapped.has_value());
    }
}

}  // namespace

Status run_window_shell(const WindowOptions& options, const ShellCallbacks& callbacks) {
    SdlVideo video;
    if (auto opened = open_window(options, video); !opened) return opened;
    ImGuiSession imgui(callbacks.font_atlas ? callbacks.font_atlas() : nullptr);
    if (auto started = start_gui(video, imgui); !started) return started;
    if (callbacks.create) {
        if (auto created = callbacks.create(); !created) return created;
    }
    run_frames(options, callbacks, video, imgui);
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
