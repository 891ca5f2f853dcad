#pragma once
// The JSON object the update endpoint answers with.
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessivo {

struct UpdateResponse {
    std::string version;  // may carry leading "v"s
    std::string download_url;
    std::optional<std::string> min_version;  // read, not used
};

// Unknown keys are ignored; a download_url that is not http or https is an
// error; only whitespace may follow the object. Errors carry
// the JSON reader's description as their message.
Result<UpdateResponse> parse_update_response(std::string_view body);

}  // namespace tessivo
