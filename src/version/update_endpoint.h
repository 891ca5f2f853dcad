#pragma once
// Where this build asks for newer versions. Each executable links exactly one
// definition: the release one (built from the TESSIVO_UPDATE_HOST setting) or,
// in a test build, one that points at a loopback server. Nothing at run time
// can redirect the check.
#include <string>

namespace tessivo {

// "https://<update host>/tessivo/update/".
std::string update_url();

// The certificate file the endpoint is verified against; empty means the
// system trust store.
std::string update_ca_file();

}  // namespace tessivo
