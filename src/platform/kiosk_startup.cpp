#include "platform/kiosk_startup.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <imgui.h>

#include <future>
#include <memory>
#include <optional>

#include "app/metrics_writer.h"
#include "app/play_events.h"
#include "app/play_log_writer.h"
#include "common/atomic_file.h"
#include "common/logging.h"
#include "platform/file_watching.h"
#include "platform/native_dialogs.h"
#include "platform/player_module.h"
#include "platform/sdl_audio_output.h"
#include "platform/service_notify.h"
#include "platform/stop_requests.h"
#include "platform/system_fonts.h"
#include "platform/tag_device.h"
#include "platform/url_opener.h"
#include "platform/window_shell.h"
#include "player/video_library.h"
#include "ui/admin_names_ahead.h"
#include "ui/font_refresh.h"
#include "ui/kiosk_frame.h"
#include "ui/logo_loader.h"
#include "ui/renderer_pictures.h"
#include "version/update_check.h"

namespace tessivo {
namespace {

// Frames whose logic and layout took this long are logged (debug) for the benches.
constexpr auto kSlowFrame = std::chrono::milliseconds(8);  // half a 60 Hz tick

// What the views hand the screen, for this GL context's renderer.
PictureKind choose_pictures(const std::optional<PictureKind>& asked) {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "unknown";
    const PictureKind pictures = asked.value_or(pictures_for_renderer(renderer));
    logs::ui().info("Video pictures: {} (renderer: {})",
                    pictures == PictureKind::Yuv ? "YUV, converted by the renderer" : "BGRA, converted by the decoder",
                    renderer);
    return pictures;
}

WindowOptions window_options(bool windowed) {
    WindowOptions o;
    o.fullscreen = !windowed;
    o.maximized = !windowed;
    o.decorated = windowed;
    return o;
}

// A dialog the operator keeps open pauses the frame loop; that is no hang.
template <class Hook>
void keep_alive_during(Hook& hook, ServiceNotifier& notifier) {
    if (!hook) return;
    hook = [inner = std::move(hook), &notifier](auto&&... args) {
        const auto keeping_alive = notifier.keep_alive_meanwhile();
        return inner(std::forward<decltype(args)>(args)...);
    };
}

// Saves cut short by a crash or power cut leave hidden temporary files that
// nothing else would ever remove.
void remove_save_leftovers(const Args& args) {
    for (const std::string* path : {&args.config, &args.mapping}) {
        if (const size_t removed = remove_stale_temp_files(*path); removed > 0)
            logs::core().info("Removed {} stale temporary files next to {}", removed, *path);
    }
}

// Threads that outlive no frame: stopped and joined when run_kiosk returns,
// after the app, before the process exits.
struct BackgroundWork {
    UrlOpener url_opener{[](const Error& e) { logs::ui().error("Failed to open update URL: {}", e.message); }};
    UpdateCheckThread update_check;
    std::unique_ptr<MetricsWriter> metrics;  // written once more as it goes, after the app's last frame
};

Result<std::unique_ptr<KioskApp>> build_app(const Args& args, const BakedFonts& fonts, BackgroundWork& background) {
    use_fonts(ImGui::GetIO(), fonts);
    remove_save_leftovers(args);

    auto config = Config::load(args.config);
    if (!config) return config.error();
    auto store = TagMappingStore::open(args.mapping);
    if (!store) return store.error();

    TagReader reader(config->input_timeout_ms, args.mock);
    ExhibitSettings exhibit = load_exhibit_file(args.exhibit, args.exhibit_named);
    VideoPlayer player(open_sdl_audio_output(exhibit.sound.device), player_module_opener());
    player.set_volume(static_cast<float>(sound_volume(exhibit, VideoPlayer::kDefaultVolume)));

    IdleScreenState idle;
    auto videos = list_videos(config->video_directory);
    idle.set_video_count(videos ? static_cast<uint32_t>(videos->size()) : 0, steady_now());

    // The kiosk's own saves note what they wrote, so they are not read back as
    // changes. Without watching, the files are never read again while running.
    auto known_files = std::make_shared<KnownFileContents>();
    if (args.watch) store.value()->track_writes(known_files);

    auto channel = std::make_shared<UpdateChannel>();
    background.update_check.start(channel);

    logs::core().info("Tessivo v{} initialized", CURRENT_VERSION);
    logs::core().info("Video directory: {}", config->video_directory);
    logs::core().info("Logo path: {}", config->logo.path);
    logs::core().info("Mock mode: {}", args.mock);

    auto app = std::make_unique<KioskApp>(KioskApp{
        .config = std::move(config.value()),
        .config_path = args.config,
        .player = std::move(player),
        .idle_screen = std::move(idle),
        .update_receiver = std::move(channel),
        .update_outcome = std::nullopt,
        .tag_reader = std::move(reader),
        .state = IdleState{},
        .mapping_store = std::move(store.value()),
        .key_logging = args.mock,
        .hooks = {},
        .now = steady_now,
        .config_saver = std::make_unique<ConfigSaver>(args.watch ? known_files : nullptr),
        .known_files = known_files,
        .exhibit = std::move(exhibit),
    });
    // Keys typed into a dialog must not replay in the kiosk afterwards.
    install_native_dialogs(app->hooks, [] {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_SYSWMEVENT, SDL_SYSWMEVENT);
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    });
    app->hooks.open_url = [&opener = background.url_opener](const std::string& url) { return opener.open(url); };
    if (!args.play_log.empty()) {
        logs::core().info("Play log: {}", args.play_log);
        app->play_log = std::make_shared<PlayLogWriter>(args.play_log);
    }
    if (!args.metrics.empty()) {
        logs::core().info("Metrics: {} (every {} s)", args.metrics,
                          std::chrono::duration<double>(args.metrics_interval).count());
        background.metrics = std::make_unique<MetricsWriter>(args.metrics, app->metrics, std::string(CURRENT_VERSION),
                                                             args.metrics_interval);
    }
    return app;
}

Status run_until_quit(const Args& args) {
    // Work that needs no window runs while SDL opens it: the fonts are baked,
    // the logo decoded.
    auto baking = std::async(std::launch::async, [] { return bake_fonts(); });
    preload_default_logo();
    std::unique_ptr<FontRefresh> fonts;

    BackgroundWork background;
    std::unique_ptr<KioskApp> app;
    const auto notifier = ServiceNotifier::from_environment();
    std::unique_ptr<TagDevice> tag_device;
    std::unique_ptr<FileWatching> file_watching;
    KeyPresses frame_keys;
    std::unique_ptr<KioskFrame> frame;
    bool in_frame = false;
    // Everything a quit writes, once: STOPPING, the playing video's end, the saves.
    const auto finish = [&] {
        if (!app) return;
        if (notifier) notifier->stopping();
        note_video_end(*app, EndReason::Quit);
        tag_device.reset();
        file_watching.reset();
        frame.reset();
        app.reset();
    };
    ShellCallbacks callbacks{
        .font_atlas =
            [&] {
                fonts = std::make_unique<FontRefresh>(baking.get(), open_fallback_fonts);
                frame = std::make_unique<KioskFrame>(fonts.get(), choose_pictures(args.video_pictures));
                return fonts->current().atlas.get();
            },
        .fonts_replaced = [&] { return fonts->install_ready(ImGui::GetIO()); },
        .create = [&]() -> Status {
            auto built = build_app(args, fonts->current(), background);
            if (!built) {
                logs::core().error("Failed to initialize app: {}", built.error().message);
                logs::log_cause(logs::core(), built.error());
                return built.error();
            }
            app = std::move(built.value());
            app->player.set_wake(&wake_window_shell);  // a first picture shows without waiting for a tick
            if (notifier) {
                keep_alive_during(app->hooks.choose_image_file, *notifier);
                keep_alive_during(app->hooks.choose_folder, *notifier);
            }
            if (!args.reader.empty()) {
                tag_device = start_tag_device(args.reader);
                if (!tag_device)
                    logs::core().error("Failed to read tag reader device: {}: not supported here", args.reader);
            }
            if (args.watch) file_watching = FileWatching::start(*app, args.exhibit, args.exhibit_named);
            return {};
        },
        .frame =
            [&](const KeyPresses& keys, SteadyClock::duration lead) {
                if (!app) {  // finished at the session's end
                    FrameOutcome ended;
                    ended.quit = true;
                    return ended;
                }
                const KeyPresses* all_keys = &keys;
                if (tag_device) {
                    frame_keys = keys;
                    for (KeyPress& key : tag_device->take()) frame_keys.push_back(std::move(key));
                    all_keys = &frame_keys;
                }
                const Instant began = steady_now();
                in_frame = true;
                FrameOutcome outcome = frame->run(*app, *all_keys, lead);
                in_frame = false;
                if (stop_requested()) outcome.quit = true;
                if (file_watching) file_watching->follow(*app);
                // Frame logic and layout, not rendering: what a screen's own work costs.
                const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(steady_now() - began);
                if (took >= kSlowFrame) logs::ui().debug("Slow frame: {} ms", took.count());
                if (notifier) notifier->frame_done(steady_now());
                return outcome;
            },
        .frame_finished =
            [&](Instant began, Instant finished, bool shown) {
                if (!app) return;
                app->metrics->count_frame(finished - began);
                if (shown) note_frame_shown(*app, finished);
            },
        // The player module loads once the logo is on screen. While the
        // loader maps and relocates its libraries it holds the lock that
        // starting a thread and loading SDL's and Mesa's libraries need, so
        // loading it while the window opened delayed the first frame by its
        // whole load. Videos open on the player's own worker, which waits for
        // the load; the frame loop never does.
        .first_shown =
            [&] {
                if (!app) return;  // finished at the session's end
                if (notifier) notifier->ready();
                // After the first picture, so start-up waits for neither the listing nor the bake.
                // The bake's thread starts before the module load: while a library loads,
                // starting a thread waits for it.
                bake_admin_names_ahead(app->config, *app->mapping_store, *fonts);
                start_loading_player_module();
            },
        // Textures and the player go while the GL context still exists.
        .destroy = [&] { finish(); },
    };
    // A frame (and a dialog inside it) that the window's messages come into
    // keeps its kiosk: the quit then waits for the frame loop.
    finish_at_session_end([&] {
        if (in_frame) return;
        finish();
        background.metrics.reset();  // the last metrics
    });
    auto ran = run_window_shell(window_options(args.windowed), callbacks);
    finish_at_session_end({});
    return ran;
}

}  // namespace

Status run_kiosk(const Args& args) {
    // A stop request ends the frame loop as Ctrl+Q does; the next frame sees it.
    listen_for_stop_requests([] {
        cancel_native_dialogs();
        wake_window_shell();
    });
    auto ran = run_until_quit(args);
    stop_finished();  // the last metrics and play log lines are written
    return ran;
}

}  // namespace tessivo
