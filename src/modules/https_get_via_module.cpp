// The kiosk's https_get: forwards to tessivo-https.so, loaded by the first
// call (the update check's own thread), so curl and its TLS stack stay off
// the start-up path. Tests link the curl implementation directly instead.
#include "modules/module_entries.h"
#include "platform/module_loader.h"
#include "version/https_get.h"

namespace tessivo {

Result<HttpReply> https_get(const HttpsGetRequest& request) {
    static const Result<void*> entry = load_module_entry(modules::kHttpsFile, modules::kHttpsGet);
    if (!entry) return Error::make(entry.error().detailed());
    // POSIX guarantees a function pointer survives the round trip through void*.
    return reinterpret_cast<modules::HttpsGetFn>(entry.value())(request);
}

}  // namespace tessivo
