#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>
#include <string_view>

#include "net/https_get_curl.h"

namespace tessivo {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl has no per-read or per-write limit for HTTP, so the progress callback
// acts as a watchdog over the phases of each request: connecting (TCP and TLS
// are covered by the connect timeout), sending the request (write limit) and
// awaiting or reading the response (read limit).
enum class Phase { Connecting, Sending, Receiving };

struct Transfer {
    Transfer(const HttpsGetRequest& r, CURL* e) : request(r), easy(e) {}

    const HttpsGetRequest& request;
    CURL* easy;
    std::string body;
    std::string abort_reason;  // set when one of our limits ended the transfer

    Phase phase = Phase::Connecting;
    Clock::time_point last_activity = Clock::now();
    curl_off_t request_size_before = 0;
    curl_off_t last_dlnow = 0;
    curl_off_t last_ulnow = 0;
    std::size_t header_bytes = 0;  // all responses, redirects included
    long header_status = 0;        // status line of the response being read
    bool location_seen = false;

    void mark_activity() { last_activity = Clock::now(); }
    curl_off_t request_size_so_far() const {
        long size = 0;
        curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &size);
        return size;
    }
};

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    t.mark_activity();
    // CURLOPT_MAXFILESIZE does not stop a chunked reply, so the cap lives here.
    if (t.body.size() + bytes > t.request.max_body_bytes) {
        t.abort_reason = "response body larger than " + std::to_string(t.request.max_body_bytes) + " bytes";
        return 0;  // libcurl ends the transfer with a write error
    }
    t.body.append(data, bytes);
    return bytes;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    t.mark_activity();
    t.phase = Phase::Receiving;
    // Endless header lines would otherwise keep the transfer alive until the overall timeout.
    t.header_bytes += bytes;
    if (t.header_bytes > t.request.max_header_bytes) {
        t.abort_reason = "response headers larger than " + std::to_string(t.request.max_header_bytes) + " bytes";
        return 0;
    }
    if (starts_with_nocase(line, "HTTP/")) {
        // "HTTP/1.1 302 Found": the status follows the first space.
        const auto space = line.find(' ');
        t.header_status = 0;
        if (space != std::string_view::npos) {
            const auto digits = line.substr(space + 1);
            std::from_chars(digits.data(), digits.data() + digits.size(), t.header_status);
        }
        t.location_seen = false;
    } else if (starts_with_nocase(line, "location:")) {
        t.location_seen = true;
    } else if (line == "\r\n" || line == "\n") {
        // End of a redirect's headers: the next request may need a new
        // connection, which the connect timeout covers.
        if (t.header_status >= 300 && t.header_status < 400 && t.location_seen) { t.phase = Phase::Connecting; }
    }
    return bytes;
}

// Called once per request, when its connection is ready and before it is sent.
int on_request_ready(void* user, char*, char*, int, int) {
    auto& t = *static_cast<Transfer*>(user);
    t.phase = Phase::Sending;
    t.request_size_before = t.request_size_so_far();
    t.mark_activity();
    return CURL_PREREQFUNC_OK;
}

bool aborted(const Transfer& t) { return t.request.abort && t.request.abort->load(); }

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto& t = *static_cast<Transfer*>(user);
    if (aborted(t)) {
        t.abort_reason = "aborted";
        return 1;
    }
    if (dlnow != t.last_dlnow || ulnow != t.last_ulnow) {
        t.last_dlnow = dlnow;
        t.last_ulnow = ulnow;
        t.mark_activity();
    }
    if (t.phase == Phase::Sending && t.request_size_so_far() > t.request_size_before) {
        // The request went out; from now on we wait for the answer.
        t.phase = Phase::Receiving;
        t.mark_activity();
    }
    const auto idle = Clock::now() - t.last_activity;
    if (t.phase == Phase::Sending && idle > t.request.write_idle_limit) {
        t.abort_reason = "timed out: no data sent for " + std::to_string(t.request.write_idle_limit.count()) + " ms";
        return 1;
    }
    if (t.phase == Phase::Receiving && idle > t.request.read_idle_limit) {
        t.abort_reason = "timed out: no data received for " + std::to_string(t.request.read_idle_limit.count()) + " ms";
        return 1;
    }
    return 0;
}

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// curl_easy_perform waits up to a second between progress calls while a peer
// is silent; this loop wakes at least every POLL_MS so an abort ends the
// exchange promptly whatever phase it is in.
constexpr int POLL_MS = 20;

CURLcode perform(CURL* easy, Transfer& transfer) {
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) break;
        if (aborted(transfer)) {
            transfer.abort_reason = "aborted";
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, POLL_MS, nullptr);
    }
    if (running == 0) {
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

Result<HttpReply> curl_https_get(const HttpsGetRequest& request) {
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) { return Error::make("could not create an HTTP client"); }
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& header : request.headers) {
        // Appending returns the list's head, or null (list untouched) when out of memory.
        curl_slist* head = curl_slist_append(headers.get(), header.c_str());
        if (head == nullptr) { return Error::make("could not build the request headers"); }
        if (head != headers.get()) { headers.reset(head); }
    }

    Transfer transfer(request, easy.get());
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM games on a worker thread
    // Only HTTPS, also for redirects: a verified certificate must not be
    // bypassed by a redirect to plain HTTP.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.ca_file.empty()) { curl_easy_setopt(e, CURLOPT_CAINFO, request.ca_file.c_str()); }
    // Error statuses end the transfer before their body is read.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.overall_timeout.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, on_request_ready);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = perform(e, transfer);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_HTTP_RETURNED_ERROR) { return HttpReply{status, {}}; }
    if (code != CURLE_OK) {
        if (!transfer.abort_reason.empty()) { return Error::make(transfer.abort_reason); }
        return Error::make(error_text[0] != '\0' ? error_text : curl_easy_strerror(code));
    }
    return HttpReply{status, std::move(transfer.body)};
}

}  // namespace tessivo
