#pragma once
// The player view comes from tessivo-player.so, whose FFmpeg libraries take
// longer to load than everything else before the first frame. The kiosk
// starts loading it once that frame is on screen; a video asked for before it
// is ready waits for it.
#include "player/video_player.h"

namespace tessivo {

// Starts loading on a worker thread; later calls do nothing.
void start_loading_player_module();
// Opens views through the module, loading it first when nobody has.
PlayerViewOpener player_module_opener();

}  // namespace tessivo
