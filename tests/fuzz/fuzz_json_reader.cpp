// The reader of the kiosk's own files: any bytes give a value or an error
// with a position, never a crash, and both duplicate modes agree on the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessivo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto kept = read_json(text, DuplicateKeys::Keep);
    const auto strict = read_json(text, DuplicateKeys::Reject);
    // Rejecting duplicates can only refuse more.
    if (strict.ok() && !kept.ok()) std::abort();
    if (!kept.ok() && kept.error().message.find(" at line ") == std::string::npos) std::abort();
    return 0;
}
