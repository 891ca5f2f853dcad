// Every mapping.json the kiosk accepts must save and load back as the same
// table, so an assignment can never turn a good file into a refused one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "config/tag_mapping_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessivo;
    const auto table = parse_mappings(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!table) return 0;
    const auto text = serialize_mappings(std::vector<TagMappingStore::Pair>(table->begin(), table->end()));
    if (!text) {
        std::fprintf(stderr, "a loaded table cannot be saved: %s\n", text.error().message.c_str());
        std::abort();
    }
    const auto again = parse_mappings(*text);
    if (!again || *again != *table) {
        std::fprintf(stderr, "saved form loads as another table:\n%s\n", text->c_str());
        std::abort();
    }
    return 0;
}
