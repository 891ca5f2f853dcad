// The update endpoint of tessivo_update_e2e: a loopback server started by
// test_update_notice.py, verified against the certificate the test writes.
#include "version/update_endpoint.h"

namespace tessivo {

std::string update_url() { return TESSIVO_UPDATE_E2E_URL; }

std::string update_ca_file() { return TESSIVO_UPDATE_E2E_CA; }

}  // namespace tessivo
