// The table of the decoder module: the FFmpeg player view and the media check.
#include "decoder/media_probe.h"
#include "decoder/player_view_ffmpeg.h"
#include "modules/build_stamp.h"
#include "modules/module_table.h"

extern "C" const tessivo::modules::ModuleTable tessivo_player_module_table{
    .version = tessivo::modules::kTableVersion,
    .build_stamp = TESSIVO_BUILD_STAMP,
    .open_player_view = tessivo::open_player_view,
    .check_media_file = tessivo::check_media_file,
};
