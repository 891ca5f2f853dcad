#pragma once
// The kiosk's modules: the decoder (FFmpeg), the file dialogs (GTK) and the
// HTTPS client (curl). Each hands the executable one table of entry points.
// Where the build makes them shared objects, the executable opens them on
// first use, so their libraries stay off the start-up path; where it links
// them in, the same tables are found directly.
//
// The entries take and return our own C++ types, so a table is only usable by
// the executable of the same build: its layout version and build stamp are
// checked before any entry is called.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "net/https_get.h"
#include "player/media_check.h"
#include "player/video_player.h"

namespace tessivo::modules {

// Raise with any change to ModuleTable's layout.
inline constexpr uint32_t kTableVersion = 3;

using OpenPlayerViewFn = Result<std::unique_ptr<PlayerView>> (*)(const std::string& path, const PlayerOptions& options);
using CheckMediaFileFn = MediaCheck (*)(const std::string& path, bool measure_loudness, const KeepChecking& keep_going);
using ChooseImageFileFn = std::optional<std::string> (*)();
using ChooseFolderFn = std::optional<std::string> (*)(const std::string& start);
using CancelDialogsFn = void (*)();
using HttpsGetFn = Result<HttpReply> (*)(const HttpsGetRequest& request);

struct ModuleTable {
    uint32_t version = kTableVersion;  // first, so a table of another layout is still told apart
    const char* build_stamp = nullptr;
    // Each module fills its own entries and leaves the others null.
    OpenPlayerViewFn open_player_view = nullptr;    // player
    CheckMediaFileFn check_media_file = nullptr;    // player
    ChooseImageFileFn choose_image_file = nullptr;  // dialogs
    ChooseFolderFn choose_folder = nullptr;         // dialogs
    CancelDialogsFn cancel_dialogs = nullptr;       // dialogs; any thread
    HttpsGetFn https_get = nullptr;                 // https
};

// One module: its file beside the executable, and the name of its table.
struct Module {
    const char* file;
    const char* table_symbol;
};

inline constexpr Module kPlayer{"tessivo-player.so", "tessivo_player_module_table"};
inline constexpr Module kDialogs{"tessivo-dialogs.so", "tessivo_dialogs_module_table"};
inline constexpr Module kHttps{"tessivo-https.so", "tessivo_https_module_table"};

}  // namespace tessivo::modules

// Defined by the modules themselves (player_table.cpp, dialogs_table.cpp, https_table.cpp).
extern "C" {
extern const tessivo::modules::ModuleTable tessivo_player_module_table;
extern const tessivo::modules::ModuleTable tessivo_dialogs_module_table;
extern const tessivo::modules::ModuleTable tessivo_https_module_table;
}
