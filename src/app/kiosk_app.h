#pragma once
// The application record: everything the kiosk knows, owned by the window shell
// from start-up until the window closes. UI thread only.
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/attract_memory.h"
#include "app/background_tasks.h"
#include "app/file_reloader.h"
#include "app/idle_screen_state.h"
#include "app/kiosk_effects.h"
#include "app/kiosk_metrics.h"
#include "app/platform_hooks.h"
#include "app/play_log.h"
#include "common/clock.h"
#include "config/config.h"
#include "config/config_saver.h"
#include "config/exhibit_settings.h"
#include "config/known_file_contents.h"
#include "config/tag_mapping_store.h"
#include "input/tag_reader.h"
#include "player/media_checker.h"
#include "player/video_player.h"
#include "version/update_channel.h"

namespace tessivo {

struct KioskApp {
    Config config;
    std::string config_path;
    VideoPlayer player;
    IdleScreenState idle_screen;
    std::shared_ptr<UpdateChannel> update_receiver;
    std::optional<UpdateCheckOutcome> update_outcome;
    TagReader tag_reader;
    AppState state = IdleState{};
    std::shared_ptr<TagMappingStore> mapping_store;
    bool key_logging = false;
    PlatformHooks hooks;
    // The player, the disk and the clock as the reducer reaches them: bound
    // to this record at start-up (real_effects), fakes in tests.
    KioskEffects effects;
    // The real effects write settings through it (kiosk_effects.h); never null.
    std::unique_ptr<ConfigSaver> config_saver = std::make_unique<ConfigSaver>();
    // What the kiosk last knew to be in its two files; never null.
    std::shared_ptr<KnownFileContents> known_files = std::make_shared<KnownFileContents>();
    // Changes other programs made to the files; null when nothing watches them.
    std::shared_ptr<FileReloader> file_reloader = nullptr;
    // Where scans and ends of videos are recorded; null when the play log is off.
    std::shared_ptr<PlayLog> play_log = nullptr;
    // Counted always, written only with --metrics; never null.
    std::shared_ptr<KioskMetrics> metrics = std::make_shared<KioskMetrics>();
    WallNowFn wall_now = tessivo::wall_now;  // tests replace it
    // Mapping saves and the Manage list's sorting; never null.
    std::shared_ptr<BackgroundTasks> background = std::make_shared<BackgroundTasks>();
    // How long a frame waits for such work before it leaves its outcome to a
    // later frame (tests wait for all of it).
    SteadyClock::duration background_wait = std::chrono::milliseconds(20);
    uint64_t mapping_lists_asked = 0;  // numbers the Manage list requests
    // What exhibit.json turns on; nothing when there is none.
    ExhibitSettings exhibit{};
    // The check of the video folder's files; null while none runs.
    std::shared_ptr<MediaChecker> media_check = nullptr;
    // For the status screen: where tags and the exhibit settings come from.
    std::string reader_device{};  // empty: the keyboard
    std::string exhibit_path{};
    // The attract loop between its plays (attract_loop.h).
    AttractMemory attract_memory{};
};

}  // namespace tessivo
