#pragma once
// Pieces of the kiosk's written JSON form.
#include <string>
#include <string_view>

namespace tessivo {

// `text` quoted with standard JSON escaping; everything else, non-ASCII
// included, is copied as it is. Expects valid UTF-8.
void append_json_string(std::string& out, std::string_view text);

// The shortest text that reads back as the same float, always with a fraction
// or an exponent ("1.0", "0.95", "1e-7"); an infinity as the largest finite
// float of its sign. NaN has no JSON form: callers refuse it.
std::string json_float_text(float value);

}  // namespace tessivo
