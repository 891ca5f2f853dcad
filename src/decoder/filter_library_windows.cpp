// libavfilter linked: the Windows build's holds only the deinterlacer's filters.
#include "decoder/filter_library.h"

namespace tessivo {

Result<const FilterLibrary*> filter_library() {
    static const FilterLibrary library{
        avfilter_get_by_name,         avfilter_graph_alloc,
        avfilter_graph_free,          avfilter_graph_set_auto_convert,
        avfilter_graph_create_filter, avfilter_link,
        avfilter_graph_config,        av_buffersrc_add_frame_flags,
        av_buffersink_get_frame,      av_buffersink_get_time_base,
    };
    return &library;
}

}  // namespace tessivo
