#pragma once
// The player view comes from the decoder module (modules/module_table.h),
// whose FFmpeg libraries take longer to load than anything else the kiosk
// needs. The kiosk loads it on a worker thread while its window opens.
#include "player/video_player.h"

namespace tessivo {

// Starts loading on a worker thread; later calls do nothing.
void start_loading_player_module();
// Returns once a load started above has finished (at once when none was).
void wait_for_player_module();
// Opens views through the module, loading it first when nobody has.
PlayerViewOpener player_module_opener();

}  // namespace tessivo
