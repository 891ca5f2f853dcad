#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/clock.h"
#include "input/key.h"

namespace tessivo {

inline constexpr size_t TAG_LENGTH = 10;
inline constexpr int64_t DUPLICATE_WINDOW_SECS = 2;

struct TagEvent {
    struct Tag {
        std::string id;
    };
    struct AdminTrigger {};
    std::variant<Tag, AdminTrigger> v;
};

// Turns key presses into ten-digit tag ids (a reader's fast burst + Enter),
// drops a tag repeated within two seconds and recognises Ctrl+Shift+A.
class TagReader {
public:
    TagReader(uint64_t timeout_ms, bool mock);

    // `at` is when the key was pressed; gaps and the duplicate window are
    // measured between these instants.
    std::vector<TagEvent> on_key(Key key, bool ctrl, bool shift, Instant at);

    // Whether `key`, pressed at `at`, is the Enter that ends a burst of digits
    // typed at reader speed: it comes within the timeout of the last digit (a
    // tag, a repeat or a misread alike). A look only: ask before on_key.
    bool ends_burst(Key key, Instant at) const;

    // Leaving admin mode: drop partial input, keep the duplicate memory.
    void clear_buffer();
    // A new gap limit from a changed config file; what was read so far, and
    // the duplicate memory, stay.
    void set_timeout(uint64_t timeout_ms);

    bool mock() const { return mock_; }
    const std::string& buffer() const { return buffer_; }

private:
    std::string buffer_;
    SteadyClock::duration timeout_;
    std::optional<Instant> last_key_at_;
    std::optional<std::string> last_tag_;
    std::optional<Instant> last_tag_at_;
    bool mock_;
};

}  // namespace tessivo
