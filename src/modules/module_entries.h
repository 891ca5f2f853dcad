#pragma once
// What each module exports, by the name the kiosk looks up. C linkage keeps
// the names plain; the types are ours, so the module must come from the same
// build as the executable.
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "player/video_player.h"
#include "version/https_get.h"

namespace tessivo::modules {

inline constexpr const char* kPlayerFile = "tessivo-player.so";
inline constexpr const char* kOpenPlayerView = "tessivo_open_player_view";
using OpenPlayerViewFn = Result<std::unique_ptr<PlayerView>> (*)(const std::string&, const PlayerOptions&);

inline constexpr const char* kDialogsFile = "tessivo-dialogs.so";
inline constexpr const char* kChooseImageFile = "tessivo_choose_image_file";
inline constexpr const char* kChooseFolder = "tessivo_choose_folder";
using ChooseImageFileFn = std::optional<std::string> (*)();
using ChooseFolderFn = std::optional<std::string> (*)(const std::string& start);

inline constexpr const char* kHttpsFile = "tessivo-https.so";
inline constexpr const char* kHttpsGet = "tessivo_https_get";
using HttpsGetFn = Result<HttpReply> (*)(const HttpsGetRequest&);

}  // namespace tessivo::modules

extern "C" {
tessivo::Result<std::unique_ptr<tessivo::PlayerView>> tessivo_open_player_view(const std::string& path,
                                                                               const tessivo::PlayerOptions& options);
std::optional<std::string> tessivo_choose_image_file();
std::optional<std::string> tessivo_choose_folder(const std::string& start);
tessivo::Result<tessivo::HttpReply> tessivo_https_get(const tessivo::HttpsGetRequest& request);
}
