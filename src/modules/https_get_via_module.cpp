// The kiosk's https_get: the HTTPS module's entry, so curl and its TLS stack
// load with the first request (on the update check's own thread) rather than
// before the first frame.
#include "modules/module_loader.h"
#include "modules/module_table.h"
#include "net/https_get.h"

namespace tessivo {

Result<HttpReply> https_get(const HttpsGetRequest& request) {
    const auto table = load_module(modules::kHttps);
    if (!table) return table.error();
    return table.value()->https_get(request);
}

}  // namespace tessivo
