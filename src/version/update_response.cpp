#include "version/update_response.h"

#include <nlohmann/json.hpp>

#include "version/web_url.h"

namespace tessivo {

Result<UpdateResponse> parse_update_response(std::string_view body) {
    try {
        // The strict parse rejects anything but whitespace after the object.
        const auto json = nlohmann::json::parse(body);
        UpdateResponse response;
        response.version = json.at("version").get<std::string>();
        response.download_url = json.at("download_url").get<std::string>();
        // A notice whose click could never open anything is no notice at all.
        if (!is_web_url(response.download_url))
            return Error::make("download_url is not an http or https address: " + response.download_url);
        if (const auto it = json.find("min_version"); it != json.end() && !it->is_null()) {
            response.min_version = it->get<std::string>();
        }
        return response;
    } catch (const nlohmann::json::exception& e) { return Error::make(e.what()); }
}

}  // namespace tessivo
