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
#include "app/presentation_log.h"
#include "common/atomic_file.h"
#include "common/logging.h"
#include "os/thread_priority.h"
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
#include "update/update_check.h"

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
    // The media check gives way to every video that opens.
    std::shared_ptr<WorkPause> opening_pause = std::make_shared<WorkPause>();
    std::shared_ptr<MediaChecker> media_check;  // stopped before the metrics' last write
};

// An exhibit file in force checks the folder, and measures its loudness when
// it normalizes; without one, only the hidden switches do.
MediaCheckSettings media_check_settings(const Args& args, const ExhibitSettings& exhibit) {
    if (!exhibit.present) return args.media_check;
    const SoundSettings& sound = exhibit.sound;
    return MediaCheckSettings{.enabled = true,
                              .normalize = sound.normalize || args.media_check.normalize,
                              .target_lufs = sound.target_lufs,
                              .max_boost_db = sound.max_boost_db};
}

// The media check of the video folder, when asked for: through the decoder
// module, at idle priority. Started again when the folder or its settings
// change (the admin screens, a reloaded config or exhibit file).
void follow_media_check(const Args& args, KioskApp& app, BackgroundWork& background) {
    const MediaCheckSettings wanted = media_check_settings(args, app.exhibit);
    const MediaChecker* running = background.media_check.get();
    if (running && running->settings() == wanted && running->folder() == app.config.video_directory) return;
    if (!running && !wanted.enabled) return;
    app.media_check.reset();
    background.media_check.reset();  // joined before the next one starts
    app.metrics->clear_media_check();
    if (!wanted.enabled) {
        logs::core().info("Media check stopped");
        return;
    }
    logs::core().info("Media check: {}{}", app.config.video_directory, wanted.normalize ? " (measuring loudness)" : "");
    background.media_check = std::make_shared<MediaChecker>(MediaChecker::Options{
        .folder = app.config.video_directory,
        .cache_path = kMediaCheckCacheFile,
        .settings = wanted,
        .check = player_module_checker(),
        .pause = background.opening_pause,
        .on_thread_start = lower_to_idle_priority,
        .on_counts =
            [metrics = app.metrics](MediaCheckCounts counts) {
                metrics->set_media_check({.checked = counts.checked, .unplayable = counts.unplayable});
            },
    });
    app.media_check = background.media_check;
}

// The output in use, in the metrics while an exhibit file is in force.
void show_sound_device(KioskApp& app) {
    if (!app.exhibit.present) return app.metrics->set_sound_device(std::nullopt);
    std::string in_use = app.player.audio_device_in_use();
    app.metrics->set_sound_device(in_use.empty() ? std::nullopt : std::optional(std::move(in_use)));
}

Result<std::unique_ptr<KioskApp>> build_app(const Args& args, const BakedFonts& fonts, BackgroundWork& background) {
    use_fonts(ImGui::GetIO(), fonts);
    remove_save_leftovers(args);

    auto config = Config::load(args.config);
    if (!config) return config.error();
    auto store = TagMappingStore::open(args.mapping);
    if (!store) return store.error();

    TagReader reader(config->input_timeout_ms, args.mock);
    ExhibitSettings exhibit = load_exhibit_file(args.exhibit, args.exhibit_named);
    PlayerViewOpener opener = player_module_opener();
    // Without a check running nothing waits on the pause.
    opener = pausing_while_opening(std::move(opener), background.opening_pause);
    VideoPlayer player(open_sdl_audio_output(exhibit.sound.device), std::move(opener));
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
        .effects = {},
        .config_saver = std::make_unique<ConfigSaver>(args.watch ? known_files : nullptr),
        .known_files = known_files,
        .exhibit = std::move(exhibit),
        .media_check = nullptr,
        .reader_device = args.reader,
        .exhibit_path = args.exhibit,
    });
    app->effects = real_effects(*app);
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

// One run of the kiosk in its window: what the shell's callbacks share, from
// the fonts baked while the window opens to what a quit writes.
class KioskSession {
public:
    // Work that needs no window runs while SDL opens it: the fonts are baked,
    // the logo decoded.
    explicit KioskSession(const Args& args)
        : args_(args), baking_(std::async(std::launch::async, [] { return bake_fonts(); })) {
        default_logo_->preload();
    }

    ShellCallbacks callbacks() {
        return ShellCallbacks{
            .font_atlas = [this] { return font_atlas(); },
            .fonts_replaced = [this] { return fonts_->install_ready(ImGui::GetIO()); },
            .create = [this] { return create(); },
            .frame = [this](const KeyPresses& keys, SteadyClock::duration lead) { return frame(keys, lead); },
            .frame_finished = [this](Instant began, Instant finished,
                                     bool shown) { frame_finished(began, finished, shown); },
            .first_shown = [this] { first_shown(); },
            // Textures and the player go while the GL context still exists.
            .destroy = [this] { finish(); },
        };
    }

    // A frame (and a dialog inside it) that the window's messages come into
    // keeps its kiosk: the quit then waits for the frame loop.
    void end_of_session() {
        if (in_frame_) return;
        finish();
        background_.media_check.reset();
        background_.metrics.reset();  // the last metrics
    }

private:
    ImFontAtlas* font_atlas() {
        fonts_ = std::make_unique<FontRefresh>(baking_.get(), open_fallback_fonts);
        frame_ = std::make_unique<KioskFrame>(fonts_.get(), choose_pictures(args_.video_pictures), default_logo_);
        return fonts_->current().atlas.get();
    }

    Status create() {
        auto built = build_app(args_, fonts_->current(), background_);
        if (!built) {
            logs::core().error("Failed to initialize app: {}", built.error().message);
            logs::log_cause(logs::core(), built.error());
            return built.error();
        }
        app_ = std::move(built.value());
        if (!args_.presentation_log.empty()) {
            auto log = PresentationLog::open(args_.presentation_log);
            if (log)
                presentation_log_ = std::move(log.value());
            else
                logs::core().error("Failed to open presentation log: {}: {}", args_.presentation_log,
                                   log.error().message);
        }
        app_->player.set_wake(&wake_window_shell);  // a first picture shows without waiting for a tick
        if (notifier_) {
            keep_alive_during(app_->hooks.choose_image_file, *notifier_);
            keep_alive_during(app_->hooks.choose_folder, *notifier_);
        }
        if (!args_.reader.empty()) {
            tag_device_ = start_tag_device(args_.reader);
            if (!tag_device_)
                logs::core().error("Failed to read tag reader device: {}: not supported here", args_.reader);
        }
        if (args_.watch) file_watching_ = FileWatching::start(*app_, args_.exhibit, args_.exhibit_named);
        return {};
    }

    FrameOutcome frame(const KeyPresses& keys, SteadyClock::duration lead) {
        if (!app_) {  // finished at the session's end
            FrameOutcome ended;
            ended.quit = true;
            return ended;
        }
        const KeyPresses* all_keys = &keys;
        if (tag_device_) {
            frame_keys_ = keys;
            for (KeyPress& key : tag_device_->take()) frame_keys_.push_back(std::move(key));
            all_keys = &frame_keys_;
        }
        const Instant began = steady_now();
        in_frame_ = true;
        FrameOutcome outcome = frame_->run(*app_, *all_keys, lead);
        in_frame_ = false;
        frame_shows_ = outcome.shown;
        if (stop_requested()) outcome.quit = true;
        if (file_watching_) file_watching_->follow(*app_);
        if (shown_once_) {
            follow_media_check(args_, *app_, background_);
            show_sound_device(*app_);
        }
        // Frame logic and layout, not rendering: what a screen's own work costs.
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(steady_now() - began);
        if (took >= kSlowFrame) logs::ui().debug("Slow frame: {} ms", took.count());
        if (notifier_) notifier_->frame_done(steady_now());
        return outcome;
    }

    void frame_finished(Instant began, Instant finished, bool shown) {
        if (!app_) return;
        app_->metrics->count_frame(finished - began);
        if (shown) note_frame_shown(*app_, finished);
        if (shown && presentation_log_) presentation_log_->record(frame_shows_, finished);
    }

    // The player module loads once the logo is on screen. While the loader
    // maps and relocates its libraries it holds the lock that starting a
    // thread and loading SDL's and Mesa's libraries need, so loading it while
    // the window opened delayed the first frame by its whole load. Videos
    // open on the player's own worker, which waits for the load; the frame
    // loop never does.
    void first_shown() {
        if (!app_) return;  // finished at the session's end
        if (notifier_) notifier_->ready();
        // After the first picture, so start-up waits for neither the listing nor the bake.
        // The bake's thread starts before the module load: while a library loads,
        // starting a thread waits for it.
        bake_admin_names_ahead(app_->config, *app_->mapping_store, *fonts_);
        follow_media_check(args_, *app_, background_);  // its thread too
        shown_once_ = true;
        start_loading_player_module();
    }

    // Everything a quit writes, once: STOPPING, the playing video's end, the saves.
    void finish() {
        if (!app_) return;
        if (notifier_) notifier_->stopping();
        note_video_end(*app_, EndReason::Quit);
        tag_device_.reset();
        file_watching_.reset();
        frame_.reset();
        app_.reset();
    }

    const Args& args_;
    std::future<BakedFonts> baking_;
    std::shared_ptr<DefaultLogoImage> default_logo_ = std::make_shared<DefaultLogoImage>();
    std::unique_ptr<FontRefresh> fonts_;
    BackgroundWork background_;
    std::unique_ptr<KioskApp> app_;
    const std::unique_ptr<ServiceNotifier> notifier_ = ServiceNotifier::from_environment();
    std::unique_ptr<TagDevice> tag_device_;
    std::unique_ptr<FileWatching> file_watching_;
    KeyPresses frame_keys_;
    std::unique_ptr<KioskFrame> frame_;
    std::unique_ptr<PresentationLog> presentation_log_;  // null unless asked for
    ShownPicture frame_shows_;                           // of the frame laid out last
    bool in_frame_ = false;
    bool shown_once_ = false;  // the first picture is on screen: background work may start
};

Status run_until_quit(const Args& args) {
    KioskSession session(args);
    finish_at_session_end([&session] { session.end_of_session(); });
    auto ran = run_window_shell(window_options(args.windowed), session.callbacks());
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
