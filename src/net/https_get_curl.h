#pragma once
// The curl client behind https_get, for the HTTPS module's table and for
// builds that link it directly.
#include "net/https_get.h"

namespace tessivo {

Result<HttpReply> curl_https_get(const HttpsGetRequest& request);

}  // namespace tessivo
