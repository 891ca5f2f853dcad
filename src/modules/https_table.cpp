// The table of the HTTPS module: one GET on curl.
#include "modules/build_stamp.h"
#include "modules/module_table.h"
#include "net/https_get_curl.h"

extern "C" const tessivo::modules::ModuleTable tessivo_https_module_table{
    .version = tessivo::modules::kTableVersion,
    .build_stamp = TESSIVO_BUILD_STAMP,
    .https_get = tessivo::curl_https_get,
};
