#pragma once
// Hands a web address to the desktop's default handler (xdg-open).
#include <string>

#include "common/result.h"

namespace tessivo {

// Only http and https addresses are opened; anything else (file:, smb:,
// javascript:, ...) is refused, since the address may come from the network.
// The URL is passed as one argument, never through a shell.
Status open_url(const std::string& url);

}  // namespace tessivo
