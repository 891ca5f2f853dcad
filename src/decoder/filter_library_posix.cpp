// libavfilter opened with dlopen, at the version the kiosk was built against.
#include "decoder/filter_library.h"

#include <dlfcn.h>

#include <string>

namespace tessivo {
namespace {

#define TESSIVO_TEXT(x) #x
#define TESSIVO_SONAME(major) "libavfilter.so." TESSIVO_TEXT(major)

Result<const FilterLibrary*> open_library() {
    static FilterLibrary library{};
    const char* name = TESSIVO_SONAME(LIBAVFILTER_VERSION_MAJOR);
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);  // kept open for the process
    if (!handle) {
        const char* why = dlerror();  // NOLINT(concurrency-mt-unsafe): within the one-time opening
        return Error::make(std::string("Cannot open ") + name, why ? why : "");
    }
    bool complete = true;
    const auto find = [&](auto& function, const char* symbol) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, symbol));
        complete = complete && function != nullptr;
    };
    find(library.get_by_name, "avfilter_get_by_name");
    find(library.graph_alloc, "avfilter_graph_alloc");
    find(library.graph_free, "avfilter_graph_free");
    find(library.graph_set_auto_convert, "avfilter_graph_set_auto_convert");
    find(library.graph_create_filter, "avfilter_graph_create_filter");
    find(library.link, "avfilter_link");
    find(library.graph_config, "avfilter_graph_config");
    find(library.buffersrc_add_frame_flags, "av_buffersrc_add_frame_flags");
    find(library.buffersink_get_frame, "av_buffersink_get_frame");
    find(library.buffersink_get_time_base, "av_buffersink_get_time_base");
    if (!complete) return Error::make(std::string("Cannot open ") + name, "a function is missing");
    return &library;
}

}  // namespace

Result<const FilterLibrary*> filter_library() {
    static const Result<const FilterLibrary*> opened = open_library();
    return opened;
}

}  // namespace tessivo
