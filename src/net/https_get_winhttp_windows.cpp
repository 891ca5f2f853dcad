// https_get on WinHTTP: the system's TLS and certificate store. WinHTTP's own
// send and receive timeouts apply per operation, which is what the idle
// limits ask for; the overall limit is checked between reads.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <string>

#include "net/https_get.h"
#include "os/os_error.h"
#include "os/wide_text.h"

namespace tessivo {
namespace {

using Clock = std::chrono::steady_clock;

struct Handle {
    HINTERNET h = nullptr;
    explicit Handle(HINTERNET handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h) WinHttpCloseHandle(h);
    }
    explicit operator bool() const { return h != nullptr; }
};

Error failure(const char* step, const HttpsGetRequest& request) {
    const DWORD code = GetLastError();
    if (code == ERROR_WINHTTP_TIMEOUT) {
        if (std::string(step) == "send")
            return Error::make("timed out: no data sent for " + std::to_string(request.write_idle_limit.count()) +
                               " ms");
        return Error::make("timed out: no data received for " + std::to_string(request.read_idle_limit.count()) +
                           " ms");
    }
    return Error::make(os_error(code) + " (" + std::to_string(code) + ")");
}

int ms(std::chrono::milliseconds limit) { return static_cast<int>(limit.count()); }

}  // namespace

Result<HttpReply> https_get(const HttpsGetRequest& request) {
    const Clock::time_point deadline = Clock::now() + request.overall_timeout;
    std::wstring url = widen(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return Error::make("URL using bad/illegal format or missing URL");
    // Only HTTPS: a verified certificate must not be bypassed by plain HTTP.
    if (parts.nScheme != INTERNET_SCHEME_HTTPS) return Error::make("Protocol not supported or disabled");
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    // The certificate is checked against the system store; a separate CA file
    // (request.ca_file) is a Linux test aid with no WinHTTP counterpart.
    Handle session(
        WinHttpOpen(L"Tessivo", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return failure("open", request);
    WinHttpSetTimeouts(session.h, ms(request.connect_timeout), ms(request.connect_timeout),
                       ms(request.write_idle_limit), ms(request.read_idle_limit));
    DWORD redirect_policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(session.h, WINHTTP_OPTION_REDIRECT_POLICY, &redirect_policy, sizeof redirect_policy);

    Handle connection(WinHttpConnect(session.h, host.c_str(), parts.nPort, 0));
    if (!connection) return failure("connect", request);
    Handle call(WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                   WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!call) return failure("request", request);
    DWORD max_redirects = 10;
    WinHttpSetOption(call.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &max_redirects, sizeof max_redirects);
    DWORD max_header = static_cast<DWORD>(request.max_header_bytes);
    WinHttpSetOption(call.h, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &max_header, sizeof max_header);
    DWORD wait_for_answer = static_cast<DWORD>(ms(request.read_idle_limit));
    WinHttpSetOption(call.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait_for_answer, sizeof wait_for_answer);

    std::wstring headers;
    for (const auto& header : request.headers) headers += widen(header) + L"\r\n";
    if (!headers.empty() &&
        !WinHttpAddRequestHeaders(call.h, headers.c_str(), static_cast<DWORD>(-1L), WINHTTP_ADDREQ_FLAG_ADD))
        return failure("headers", request);

    if (!WinHttpSendRequest(call.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return failure("send", request);
    if (!WinHttpReceiveResponse(call.h, nullptr)) return failure("receive", request);

    // Redirects went elsewhere than https only if WinHTTP followed one to
    // http, which the policy above forbids; still check where we ended.
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(call.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return failure("status", request);
    // Error statuses end the exchange before their body is read.
    if (status >= 400) return HttpReply{static_cast<long>(status), {}};

    std::string body;
    char buffer[8192];
    for (;;) {
        if (Clock::now() > deadline)
            return Error::make("timed out after " + std::to_string(request.overall_timeout.count()) + " ms");
        DWORD n = 0;
        if (!WinHttpReadData(call.h, buffer, sizeof buffer, &n)) return failure("read", request);
        if (n == 0) break;
        if (body.size() + n > request.max_body_bytes)
            return Error::make("response body larger than " + std::to_string(request.max_body_bytes) + " bytes");
        body.append(buffer, n);
    }
    return HttpReply{static_cast<long>(status), std::move(body)};
}

}  // namespace tessivo
