#pragma once
// One HTTPS GET with idle limits and a bounded body. The answer comes from the
// network, so nothing in it is trusted: the body is capped and every phase of
// the exchange has a time limit.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "version/update_outcome.h"

namespace tessivo {

struct HttpsGetRequest {
    std::string url;
    std::vector<std::string> headers;                   // "Name: value"
    std::string ca_file;                                // empty: the system trust store
    std::chrono::milliseconds connect_timeout{30'000};  // TCP and TLS handshake
    std::chrono::milliseconds read_idle_limit{10'000};  // no byte received while awaiting or reading the response
    std::chrono::milliseconds write_idle_limit{5'000};  // no byte sent while sending the request
    std::chrono::milliseconds overall_timeout{60'000};  // backstop for the whole exchange
    std::size_t max_body_bytes = 64 * 1024;
    std::size_t max_header_bytes = 64 * 1024;
    // Set from another thread: the exchange ends within a few milliseconds
    // with the error "aborted".
    std::shared_ptr<const std::atomic<bool>> abort{};
};

// A status of 400 or more comes back as a reply without body; failures before
// a status arrives (name lookup, connection, TLS, time limits, an oversized
// body) are errors whose message is the description of what went wrong.
Result<HttpReply> https_get(const HttpsGetRequest& request);

}  // namespace tessivo
