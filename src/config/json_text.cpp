#include "config/json_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tessivo {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20) {
                    out += "\\u00";
                    out += HEX[byte >> 4];
                    out += HEX[byte & 0xF];
                } else {
                    out += c;
                }
            }
        }
    }
    out += '"';
}

std::string json_float_text(float value) {
    // JSON has no infinity: the nearest finite value reads back, "null" would not.
    if (std::isinf(value)) value = std::copysign(std::numeric_limits<float>::max(), value);
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    const size_t e = text.find('e');
    if (e == std::string::npos) {
        // A bare integer would read back as an integer, not as a float.
        if (text.find('.') == std::string::npos) text += ".0";
        return text;
    }
    // The exponent without a plus sign or leading zeros: "1e-4", not "1e-04".
    size_t digits = e + 1;
    if (text[digits] == '+')
        text.erase(digits, 1);
    else if (text[digits] == '-')
        ++digits;
    while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
    return text;
}

}  // namespace tessivo
