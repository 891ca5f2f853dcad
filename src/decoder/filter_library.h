#pragma once
// The few libavfilter functions the deinterlacer calls. On Linux the library
// is opened the first time a stream needs it: linked, Debian's libavfilter
// and the 31 libraries it brings cost every start 9 ms and 11 MiB, interlaced
// video or not. The Windows build holds only these filters and links it.
#include "common/result.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace tessivo {

struct FilterLibrary {
    decltype(&avfilter_get_by_name) get_by_name;
    decltype(&avfilter_graph_alloc) graph_alloc;
    decltype(&avfilter_graph_free) graph_free;
    decltype(&avfilter_graph_set_auto_convert) graph_set_auto_convert;
    decltype(&avfilter_graph_create_filter) graph_create_filter;
    decltype(&avfilter_link) link;
    decltype(&avfilter_graph_config) graph_config;
    decltype(&av_buffersrc_add_frame_flags) buffersrc_add_frame_flags;
    decltype(&av_buffersink_get_frame) buffersink_get_frame;
    decltype(&av_buffersink_get_time_base) buffersink_get_time_base;
};

// Opened once per process; the same error on every call where it cannot be.
Result<const FilterLibrary*> filter_library();

}  // namespace tessivo
