#pragma once
// The player view comes from the decoder module (modules/module_table.h),
// whose FFmpeg libraries take longer to load than anything else the kiosk
// needs. The kiosk loads it on a worker thread once its first frame is on
// screen.
#include "player/media_check.h"
#include "player/video_player.h"

namespace tessivo {

// Starts loading on a worker thread; later calls do nothing.
void start_loading_player_module();
// Opens views through the module, loading it first when nobody has.
PlayerViewOpener player_module_opener();
// Checks files through the module, loading it first when nobody has.
CheckMediaFile player_module_checker();

}  // namespace tessivo
