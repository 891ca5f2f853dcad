// Kept out of the version folder's source list: only the release executable
// links this, so a test build cannot end up with two endpoints.
#include "version/update_endpoint.h"

#ifndef TESSIVO_UPDATE_HOST
#error "TESSIVO_UPDATE_HOST must name the update host"
#endif

namespace tessivo {

std::string update_url() { return std::string("https://") + TESSIVO_UPDATE_HOST + "/tessivo/update/"; }

std::string update_ca_file() { return {}; }

}  // namespace tessivo
