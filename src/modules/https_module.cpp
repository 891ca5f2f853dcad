// Entry point of tessivo-https.so: one HTTPS GET on curl.
#include "modules/module_entries.h"

tessivo::Result<tessivo::HttpReply> tessivo_https_get(const tessivo::HttpsGetRequest& request) {
    return tessivo::https_get(request);
}
