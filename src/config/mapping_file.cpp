// The written form and reading rules of mapping.json.
#include "common/utf8.h"
#include "config/json_reader.h"
#include "config/json_text.h"
#include "config/tag_mapping_store.h"

namespace tessivo {

namespace {

// `each(f)` calls f(tag, video) for every entry.
template <class Each>
Result<std::string> serialize_entries(Each&& each) {
    std::string out = "{";
    bool valid = true;
    each([&](const std::string& tag, const std::string& video) {
        if (!valid) return;
        if (!is_valid_utf8(tag) || !is_valid_utf8(video)) {
            valid = false;
            return;
        }
        out += out.size() == 1 ? "\n  " : ",\n  ";
        append_json_string(out, tag);
        out += ": ";
        append_json_string(out, video);
    });
    if (!valid) return Error::make("Failed to serialize mappings");
    if (out.size() == 1) return std::string("{}");
    out += "\n}";
    return out;
}

}  // namespace

Result<std::string> serialize_mappings(const std::vector<TagMappingStore::Pair>& pairs) {
    return serialize_entries([&](auto&& f) {
        for (const auto& [tag, video] : pairs) f(tag, video);
    });
}

Result<std::string> serialize_mapping_contents(const TagMappingStore::Contents& contents) {
    return serialize_entries([&](auto&& f) { contents.for_each(f); });
}

Result<std::unordered_map<std::string, std::string>> parse_mappings(std::string_view text) {
    // Repeated keys have to survive reading so that the loop below can settle them.
    const auto root = read_json(text, DuplicateKeys::Keep);
    if (!root) return root.error();
    if (root->kind != JsonValue::Kind::Object)
        return Error::make("expected an object, found " + describe_kind(*root) + describe(root->end));
    std::unordered_map<std::string, std::string> table;
    // In file order, so that a tag given twice keeps its later video.
    for (const auto& member : root->members) {
        if (member.value.kind != JsonValue::Kind::String)
            return Error::make("invalid type for \"" + member.key + "\": expected a string, found " +
                               describe_kind(member.value) + describe(member.value.end));
        // Overwriting matters here: for {"7":"a","7":"b"} the table ends with "b", where a plain
        // insert would keep "a".
        table.insert_or_assign(member.key, member.value.text);
    }
    return table;
}

}  // namespace tessivo
