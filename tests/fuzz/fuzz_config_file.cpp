// Every config.json the kiosk accepts must be written back in a form that
// reads back as the same settings: a save must never produce a file that the
// next start refuses.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessivo;
    const auto loaded = parse_config(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!loaded) return 0;
    const auto text = serialize_config(*loaded);
    if (!text) return 0;  // a text that is not UTF-8 is refused, never written
    const auto again = parse_config(*text);
    if (!again) {
        std::fprintf(stderr, "saved form does not load: %s\n%s\n", again.error().message.c_str(), text->c_str());
        std::abort();
    }
    if (!(*again == *loaded)) {
        std::fprintf(stderr, "saved form loads as other settings:\n%s\n", text->c_str());
        std::abort();
    }
    // Writing is stable: the second save is byte for byte the first.
    if (serialize_config(*again).value() != *text) std::abort();
    return 0;
}
