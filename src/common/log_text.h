#pragma once
// Names in the log come from anywhere (file names may hold a newline or an
// escape sequence), yet one log line must stay one line and print no control
// codes on a terminal.
#include <string>
#include <string_view>

namespace tessivo {

// `text` with every control character written out: \n, \r and \t as such,
// the other C0 codes and DEL as \xNN, C1 codes (U+0080..U+009F) as \uNNNN.
// Everything else, invalid UTF-8 included, is left as it is.
std::string escape_control_characters(std::string_view text);
bool has_control_characters(std::string_view text);

}  // namespace tessivo
