#include "platform/kiosk_startup.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <future>
#include <memory>
#include <optional>

#include "common/logging.h"
#include "platform/native_dialogs.h"
#include "platform/player_module.h"
#include "platform/sdl_audio_output.h"
#include "platform/url_opener.h"
#include "platform/window_shell.h"
#include "player/video_library.h"
#include "ui/fonts.h"
#include "ui/kiosk_frame.h"
#include "ui/logo_loader.h"
#include "version/update_check.h"

namespace tessivo {
namespace {

WindowOptions window_options(bool windowed) {
    WindowOptions o;
    o.fullscreen = !windowed;
    o.maximized = !windowed;
    o.decorated = windowed;
    return o;
}

Result<std::unique_ptr<KioskApp>> build_app(const Args& args) {
    use_font_atlas(ImGui::GetIO());

    auto config = Config::load(args.config);
    if (!config) return config.error();
    auto store = TagMappingStore::open(args.mapping);
    if (!store) return store.error();

    TagReader reader(config->input_timeout_ms, args.mock);
    VideoPlayer player(open_sdl_audio_output(), player_module_opener());

    IdleScreenState idle;
    auto videos = list_videos(config->video_directory);
    idle.set_video_count(videos ? static_cast<uint32_t>(videos->size()) : 0, steady_now());

    auto channel = std::make_shared<UpdateChannel>();
    start_update_check(channel);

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
    });
    // Keys typed into a dialog must not replay in the kiosk afterwards.
    install_native_dialogs(app->hooks, [] {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_SYSWMEVENT, SDL_SYSWMEVENT);
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    });
    app->hooks.open_url = open_url;
    return app;
}

}  // namespace

Status run_kiosk(const Args& args) {
    // Work that needs no window runs while SDL opens it: the player module's
    // libraries load, the fonts are baked.
    start_loading_player_module();
    auto baking = std::async(std::launch::async, bake_font_atlas);
    preload_default_logo();
    std::unique_ptr<ImFontAtlas> atlas;

    std::unique_ptr<KioskApp> app;
    auto frame = std::make_unique<KioskFrame>();
    ShellCallbacks callbacks{
        .font_atlas = [&] {
            atlas = baking.get();
            return atlas.get();
        },
        .create = [&]() -> Status {
            auto built = build_app(args);
            if (!built) {
                logs::core().error("Failed to initialize app: {}", built.error().message);
                return built.error();
            }
            app = std::move(built.value());
            // Before the first frame, so no tag ever waits for the player.
            wait_for_player_module();
            return {};
        },
        .frame = [&](const KeyPresses& keys, SteadyClock::duration lead) { return frame->run(*app, keys, lead); },
        .first_shown = {},
        // Textures and the player go while the GL context still exists.
        .destroy = [&] {
            frame.reset();
            app.reset();
        },
    };
    return run_window_shell(window_options(args.windowed), callbacks);
}

}  // namespace tessivo
