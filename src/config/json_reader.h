#pragma once
// A strict JSON reader for the kiosk's own files. It keeps what the settings
// and mapping readers need and a generic DOM drops: members in file order with
// duplicates, the text of every non-integer number (so a 32-bit float can be
// read without rounding twice) and where each value ends, for error causes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tessivo {

struct TextPosition {
    size_t line = 1;
    size_t column = 1;  // in bytes, 1-based
};

// " at line L, column C", to append to a reader message.
std::string describe(TextPosition at);

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Unsigned, Negative, Float, String, Object, Array };

    Kind kind = Kind::Null;
    bool boolean = false;
    uint64_t unsigned_number = 0;     // Unsigned
    double number = 0.0;              // Negative, Float and Unsigned as a double
    std::string text;                 // String content; for Float the number as written
    std::vector<JsonMember> members;  // Object, in file order, duplicates kept
    std::vector<JsonValue> items;     // Array
    TextPosition end;                 // last character of the value

    // The last member with this key, or nullptr.
    const JsonValue* find(std::string_view key) const;
};

struct JsonMember {
    std::string key;
    TextPosition key_end;
    JsonValue value;
};

// "a string", "an object", "integer 5", ... for type errors.
std::string describe_kind(const JsonValue& value);

enum class DuplicateKeys { Reject, Keep };

// One JSON value with only whitespace around it. The error's message is the
// reader's description with its line and column.
Result<JsonValue> read_json(std::string_view text, DuplicateKeys duplicates);

}  // namespace tessivo
