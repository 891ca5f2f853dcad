#include "input/tag_reader.h"

#include <chrono>
#include <utility>

namespace tessivo {
namespace {

// An exact millisecond duration; a value too large for the clock's
// representation saturates instead of wrapping into a negative timeout.
SteadyClock::duration timeout_from_ms(uint64_t ms) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    const uint64_t whole_seconds = ms / 1000;
    const auto max_seconds = static_cast<uint64_t>(duration_cast<seconds>(SteadyClock::duration::max()).count());
    if (whole_seconds >= max_seconds) return SteadyClock::duration::max();
    return seconds(static_cast<int64_t>(whole_seconds)) + milliseconds(static_cast<int64_t>(ms % 1000));
}

}  // namespace

TagReader::TagReader(uint64_t timeout_ms, bool mock) : timeout_(timeout_from_ms(timeout_ms)), mock_(mock) {
    // One more than a tag so the digit that overflows it never reallocates.
    buffer_.reserve(TAG_LENGTH + 1);
}

std::vector<TagEvent> TagReader::on_key(Key key, bool ctrl, bool shift, Instant at) {
    std::vector<TagEvent> events;

    // The chord does not stop processing: A is simply not a digit below.
    if (key == Key::A && ctrl && shift) events.push_back(TagEvent{TagEvent::AdminTrigger{}});

    // A pause longer than a reader ever makes means a person is typing, or a
    // burst was cut short: whatever was collected cannot be a tag.
    if (last_key_at_ && saturating_elapsed(*last_key_at_, at) > timeout_) buffer_.clear();

    if (key == Key::Enter) {
        std::string id;
        if (mock_ && buffer_.size() == 1) {
            id = std::string(TAG_LENGTH - 1, '0') + buffer_;
        } else if (buffer_.size() == TAG_LENGTH) {
            id = buffer_;
        } else {
            buffer_.clear();
            return events;
        }
        buffer_.clear();

        // A tag left lying on the reader is read again and again; the window
        // counts from the last emitted tag, so it still fires every 2 s.
        if (last_tag_ && last_tag_at_ && *last_tag_ == id) {
            const auto since = std::chrono::duration_cast<std::chrono::seconds>(saturating_elapsed(*last_tag_at_, at));
            if (since.count() < DUPLICATE_WINDOW_SECS) return events;
        }
        last_tag_ = id;
        last_tag_at_ = at;
        events.push_back(TagEvent{TagEvent::Tag{std::move(id)}});
        return events;
    }

    if (const int digit = digit_of(key); digit >= 0) {
        buffer_.push_back(static_cast<char>('0' + digit));
        last_key_at_ = at;
        if (buffer_.size() > TAG_LENGTH) buffer_.clear();
    }
    return events;
}

bool TagReader::ends_burst(Key key, Instant at) const {
    // Not the buffer: an eleventh digit empties it, yet the burst was a reader's.
    return key == Key::Enter && last_key_at_ && saturating_elapsed(*last_key_at_, at) <= timeout_;
}

void TagReader::set_timeout(uint64_t timeout_ms) { timeout_ = timeout_from_ms(timeout_ms); }

void TagReader::clear_buffer() {
    buffer_.clear();
    last_key_at_.reset();
}

}  // namespace tessivo
