// The tag reader against a model of its rules, written separately: ten digits
// then Enter, each digit within the gap of the one before, gives a tag (in mock
// mode one digit gives it padded with zeros); a digit too many, any other count
// or a pause too long gives nothing; the same tag within two seconds of its
// last emission is dropped; Ctrl+Shift+A is the admin trigger whatever else.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "input/tag_reader.h"

namespace {

using namespace tessivo;

struct Model {
    int64_t gap_ms;
    bool mock;
    std::string digits;
    std::optional<int64_t> last_digit_ms;
    std::optional<std::string> last_tag;
    int64_t last_tag_ms = 0;

    // The tag emitted by this key, if any.
    std::optional<std::string> key(Key k, int64_t now_ms) {
        if (last_digit_ms && now_ms - *last_digit_ms > gap_ms) digits.clear();
        if (k == Key::Enter) {
            std::string collected;
            collected.swap(digits);
            if (mock && collected.size() == 1) collected = std::string(9, '0') + collected;
            if (collected.size() != 10) return std::nullopt;
            if (last_tag == collected && now_ms - last_tag_ms < 2000) return std::nullopt;
            last_tag = collected;
            last_tag_ms = now_ms;
            return collected;
        }
        const int d = static_cast<int>(k) - static_cast<int>(Key::Num0);
        if (d >= 0 && d <= 9) {
            digits += static_cast<char>('0' + d);
            last_digit_ms = now_ms;
            if (digits.size() > 10) digits.clear();
        }
        return std::nullopt;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int64_t gap_ms = data[0] % 120;
    const bool mock = (data[1] & 1) != 0;
    TagReader reader(static_cast<uint64_t>(gap_ms), mock);
    Model model{gap_ms, mock, {}, std::nullopt, std::nullopt, 0};
    const Instant start = Instant{} + std::chrono::hours(1);
    int64_t now_ms = 0;
    // Two bytes per key: which key with Ctrl and Shift, then the time since the last.
    for (size_t i = 2; i + 1 < size; i += 2) {
        const uint8_t k = data[i];
        const Key key = static_cast<Key>(k % (static_cast<int>(Key::Q) + 1));
        const bool ctrl = (k & 0x40) != 0, shift = (k & 0x80) != 0;
        const uint8_t step = data[i + 1];
        now_ms += step < 200 ? step : (step - 199) * 500;  // mostly fast, sometimes seconds
        const auto events = reader.on_key(key, ctrl, shift, start + std::chrono::milliseconds(now_ms));

        const bool trigger = key == Key::A && ctrl && shift;
        const auto tag = model.key(key, now_ms);
        const size_t expected = (trigger ? 1u : 0u) + (tag ? 1u : 0u);
        if (events.size() != expected) std::abort();
        size_t at = 0;
        if (trigger && !std::holds_alternative<TagEvent::AdminTrigger>(events[at++].v)) std::abort();
        if (tag) {
            const auto* got = std::get_if<TagEvent::Tag>(&events[at].v);
            if (got == nullptr || got->id != *tag) std::abort();
        }
    }
    return 0;
}
