#include "config/text_file.h"

#include <string_view>

#include "common/utf8.h"

namespace tessivo {

Result<std::string> read_text_file(const std::string& path) {
    auto content = read_regular_file(path, kMaxSettingsFileBytes);
    if (!content) return content.error();
    if (!is_valid_utf8(*content)) return Error::make("stream did not contain valid UTF-8");
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (content->starts_with(byte_order_mark)) content->erase(0, byte_order_mark.size());
    return content;
}

}  // namespace tessivo
