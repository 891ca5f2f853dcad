/*
 * Builds a JsonValue tree from the events of nlohmann's SAX parser and stamps each value with the
 * place where it ends. The parser reads through TrackingIterators, which push a shared pointer
 * forward; at each event TreeBuilder turns that pointer into an offset, and LineCounter turns the
 * offset into a line and column. A handler that returns false stops the parse and leaves its
 * message in the builder, from which read_json makes the Error.
 */
#include "config/json_reader.h"

#include <iterator>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <utility>

namespace tessivo {
namespace {

using json = nlohmann::json;

// Deeper documents are refused: the tree is freed recursively.
constexpr size_t MAX_NESTING = 512;

// Hands the text to the parser byte by byte and remembers how far it has read,
// which is where the token just reported ends.
class TrackingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The parser copies iterators freely, so the mark lives outside them and every copy moves the
    // same one.
    TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
    reference operator*() const { return *at_; }
    TrackingIterator& operator++() {
        ++at_;
        // The mark only moves forward, so a copy that lags behind cannot pull it back.
        if (at_ > *furthest_) *furthest_ = at_;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }

private:
    const char* at_;
    const char** furthest_;
};

// Line and column of byte offsets, counted once as the reader moves forward.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}

    TextPosition at(size_t offset) {
        // Earlier line starts are not kept, so an offset behind the scan means counting again from
        // the top.
        if (offset < scanned_) {
            scanned_ = 0;
            line_ = 1;
            line_start_ = 0;
        }
        for (; scanned_ < offset && scanned_ < text_.size(); ++scanned_) {
            if (text_[scanned_] == '\n') {
                ++line_;
                line_start_ = scanned_ + 1;
            }
        }
        return TextPosition{line_, offset - line_start_ + 1};
    }

private:
    std::string_view text_;
    size_t scanned_ = 0;
    size_t line_ = 1;
    size_t line_start_ = 0;
};

bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// "[json.exception.parse_error.101] parse error at ..." -> "parse error at ...".
std::string without_exception_id(std::string_view what) {
    if (!what.empty() && what.front() == '[') {
        const auto close = what.find("] ");
        if (close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    return std::string(what);
}

// Receives the parser's events in document order. stack_ holds the objects and arrays still open,
// innermost last, and a new value goes into the last of them. It must stay where it was built
// while parsing, because the stack can point at root_.
class TreeBuilder {
public:
    TreeBuilder(std::string_view text, const char* const* furthest, DuplicateKeys duplicates)
        : text_(text), furthest_(furthest), duplicates_(duplicates), lines_(text) {}

    JsonValue take_root() { return std::move(root_); }
    const std::string& error() const { return error_; }

    // The parser's event interface.
    bool null() { return add(JsonValue{}, token_end()); }
    bool boolean(bool value) {
        JsonValue v;
        v.kind = JsonValue::Kind::Boolean;
        v.boolean = value;
        return add(std::move(v), token_end());
    }
    bool number_integer(json::number_integer_t value) {
        JsonValue v;
        v.kind = JsonValue::Kind::Negative;
        // For "-0" this is plain 0.0, so the sign survives only in text.
        v.number = static_cast<double>(value);
        // Only "-0" gives a non-negative value here; its sign matters to a float.
        v.text = value == 0 ? std::string("-0") : std::to_string(value);
        return add(std::move(v), number_end());
    }
    bool number_unsigned(json::number_unsigned_t value) {
        JsonValue v;
        v.kind = JsonValue::Kind::Unsigned;
        // Keeps all 64 bits; the double below is exact for every integer only up to 2^53. text
        // stays empty for this kind.
        v.unsigned_number = value;
        v.number = static_cast<double>(value);
        return add(std::move(v), number_end());
    }
    // Also receives integers too large for 64 bits, such as 18446744073709551616, with their
    // digits kept in written.
    bool number_float(json::number_float_t value, const json::string_t& written) {
        JsonValue v;
        v.kind = JsonValue::Kind::Float;
        v.number = value;
        v.text = written;
        return add(std::move(v), number_end());
    }
    bool string(json::string_t& value) {
        JsonValue v;
        v.kind = JsonValue::Kind::String;
        v.text = std::move(value);
        return add(std::move(v), token_end());
    }
    // JSON text has no binary values, but the event interface demands the method.
    bool binary(json::binary_t&) { return fail("unexpected binary value"); }
    bool start_object(std::size_t) { return open(JsonValue::Kind::Object); }
    bool key(json::string_t& key) {
        Frame& top = stack_.back();
        const TextPosition at = token_end();
        // With Keep the set is not touched and repeated keys all reach members. insert copies the
        // key, which leaves the original whole for the message and for the move below.
        if (duplicates_ == DuplicateKeys::Reject && !top.keys.insert(key).second)
            return fail("duplicate key \"" + key + "\"" + describe(at));
        // The member starts with a null value, which place overwrites when the value arrives.
        top.node->members.push_back(JsonMember{std::move(key), at, JsonValue{}});
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(JsonValue::Kind::Array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const json::exception& ex) {
        error_ = without_exception_id(ex.what());
        // A number too large for a double comes without a place; the operator needs one.
        if (error_.find(" at line ") == std::string::npos) error_ += describe(token_end());
        return false;
    }

private:
    struct Frame {
        // Points into the parent's vector or at root_. It stays valid while the frame is open,
        // because the parent gains no item or member until this container closes, so its vector
        // does not reallocate.
        JsonValue* node;
        std::unordered_set<std::string> keys;
    };

    size_t consumed() const { return static_cast<size_t>(*furthest_ - text_.data()); }
    // The last character read is the token's last, so it sits one before the count.
    TextPosition token_end() { return lines_.at(consumed() == 0 ? 0 : consumed() - 1); }
    // A number is only known to end once the character after it has been read.
    TextPosition number_end() {
        size_t end = consumed();
        // In "[12," the comma has been read, so 4 characters shrink to 3 and the end is offset 2,
        // the digit 2. When the text ends right after "12", nothing extra was read and the count
        // stays.
        if (end > 0 && !is_number_char(text_[end - 1])) --end;
        return lines_.at(end == 0 ? 0 : end - 1);
    }

    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    // Places a value where the parser is: the root, the next array item or the
    // value of the member whose key came last. Returns where it now lives.
    JsonValue* place(JsonValue value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        JsonValue& parent = *stack_.back().node;
        if (parent.kind == JsonValue::Kind::Array) {
            parent.items.push_back(std::move(value));
            return &parent.items.back();
        }
        parent.members.back().value = std::move(value);
        return &parent.members.back().value;
    }

    bool add(JsonValue value, TextPosition end) {
        value.end = end;
        place(std::move(value));
        return true;
    }

    bool open(JsonValue::Kind kind) {
        // Tested before the push, so 512 containers may be open and the 513th is refused.
        if (stack_.size() >= MAX_NESTING) return fail("nesting deeper than 512 levels" + describe(token_end()));
        JsonValue v;
        v.kind = kind;
        // place runs before the push, while the back of the stack is still the parent.
        stack_.push_back(Frame{place(std::move(v)), {}});
        return true;
    }

    bool close() {
        // The closing bracket has just been read, so a container ends there.
        stack_.back().node->end = token_end();
        stack_.pop_back();
        return true;
    }

    std::string_view text_;
    const char* const* furthest_;
    DuplicateKeys duplicates_;
    LineCounter lines_;
    JsonValue root_;
    std::vector<Frame> stack_;
    std::string error_;
};

}  // namespace

std::string describe(TextPosition at) {
    return " at line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

// Values of other kinds have no members and give nullptr.
const JsonValue* JsonValue::find(std::string_view key) const {
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->key == key) return &it->value;
    return nullptr;
}

std::string describe_kind(const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::Null: return "null";
        case JsonValue::Kind::Boolean: return value.boolean ? "boolean true" : "boolean false";
        case JsonValue::Kind::Unsigned: return "integer " + std::to_string(value.unsigned_number);
        case JsonValue::Kind::Negative: return "integer " + value.text;
        case JsonValue::Kind::Float: return "number " + value.text;
        case JsonValue::Kind::String: return "a string";
        case JsonValue::Kind::Object: return "an object";
        case JsonValue::Kind::Array: return "an array";
    }
    return "a value";
}

Result<JsonValue> read_json(std::string_view text, DuplicateKeys duplicates) {
    // Not whitespace, so not allowed before the value (the parser would skip it).
    if (text.starts_with("\xEF\xBB\xBF")) return Error::make("unexpected byte order mark at line 1, column 1");

    // Shared by both iterators and the builder, so it must outlive the parse.
    const char* furthest = text.data();
    TreeBuilder builder(text, &furthest, duplicates);
    const TrackingIterator first(text.data(), &furthest);
    const TrackingIterator last(text.data() + text.size(), &furthest);
    bool ok = false;
    // Handlers report failure by returning false; this catches what is thrown instead, such as a
    // failed allocation.
    try {
        ok = json::sax_parse(first, last, &builder);
    } catch (const std::exception& ex) { return Error::make(without_exception_id(ex.what())); }
    if (!ok) return Error::make(builder.error().empty() ? std::string("invalid JSON") : builder.error());
    return builder.take_root();
}

}  // namespace tessivo
