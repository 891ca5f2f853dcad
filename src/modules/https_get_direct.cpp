// https_get for the tests, which link the curl client directly.
#include "net/https_get.h"
#include "net/https_get_curl.h"

namespace tessivo {

Result<HttpReply> https_get(const HttpsGetRequest& request) { return curl_https_get(request); }

}  // namespace tessivo
