// The update check against a loopback HTTPS server started by each test.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/logging.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"
#include "update/update_check.h"
#include "version/current_version.h"

// Runs the update checker against real HTTPS exchanges and compares each outcome, and often the
// last log line, with fixed text. For each fixture test, SetUp makes a certificate, starts a
// Python server with it and learns its port from the child's first output line. The request path
// picks the server's behaviour, describe() flattens the outcome to a string, and log_ gathers what
// the checker logs meanwhile. The port must be known before a URL can be built, and the server is
// stopped before the folder holding its certificate goes away. The last test uses neither fixture
// nor server and checks the built-in address.
extern char** environ;

namespace tessivo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The folder macro must come from the build as a string literal.
const std::string SERVER_SCRIPT = std::string(TESSIVO_TEST_DATA_DIR) + "/version/update_server.py";

struct Certificate {
    // Both fields are file paths, not contents: the server gets the two, a client only the
    // certificate.
    std::string cert;
    std::string key;
};

// A throwaway self-signed certificate for 127.0.0.1 and localhost.
Certificate make_certificate(const fs::path& dir, const std::string& name) {
    Certificate c{(dir / (name + ".pem")).string(), (dir / (name + ".key")).string()};
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
        " -keyout '" +
        c.key + "' -out '" + c.cert + "' 2>/dev/null";
    // A failure is recorded but does not stop the test here; the caller still gets the two paths.
    if (std::system(command.c_str()) != 0) { ADD_FAILURE() << "openssl could not make a certificate"; }
    return c;
}

// update_server.py in a child process; it ends when its stdin closes.
class LoopbackServer {
public:
    explicit LoopbackServer(const Certificate& certificate) {
        int to_child[2];
        int from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
        // If the child kept this write end of its own stdin pipe, closing stdin_ in the parent
        // would never give it end of file.
        posix_spawn_file_actions_addclose(&actions, to_child[1]);
        posix_spawn_file_actions_addclose(&actions, from_child[0]);
        std::vector<std::string> args = {"/usr/bin/python3", SERVER_SCRIPT, certificate.cert, certificate.key};
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not change or go away before the
        // spawn.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends. With the write end of the output pipe still open
        // here, read_port would see no end of file from a child that died early and would wait out
        // its deadline.
        close(to_child[0]);
        close(from_child[1]);
        stdin_ = to_child[1];
        if (rc != 0) {
            // After a failed spawn pid_ has no defined value; -1 keeps the destructor from waiting
            // for or killing some other process.
            pid_ = -1;
            close(from_child[0]);
            ADD_FAILURE() << "could not start the test server";
            return;
        }
        // Blocks until the child has printed its port, so a started server can be addressed as
        // soon as the constructor returns.
        port_ = read_port(from_child[0]);
        close(from_child[0]);
    }
    ~LoopbackServer() {
        // Must come before the wait, since end of file on stdin is what tells the child to finish.
        if (stdin_ >= 0) close(stdin_);
        if (pid_ > 0) {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            int status = 0;
            // With WNOHANG, 0 means still running; the child's pid or an error ends the loop.
            // After 10 seconds the child is killed, and the blocking waitpid then reaps it so that
            // no zombie stays behind.
            while (waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(10ms);
            }
        }
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
    // The port stays 0 when the pipes, the spawn or the reading of the port failed.
    bool started() const { return port_ > 0; }

private:
    // Collects output until a newline, end of file or 60 seconds, as the line may arrive in
    // pieces. "43127\n" gives 43127; no output gives 0, which started() takes as failure.
    static int read_port(int fd) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            // The short poll lets the loop look at the deadline again even if the child never
            // writes.
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[64];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<size_t>(n));
        }
        return std::atoi(line.c_str());
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

std::string percent_encode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char is not valid for isalnum and would index hex out
    // of range.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then low: '{' is 0x7B, so it becomes %7B.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The wanted answer travels in the request path, so a test picks its response without setting
// anything up on the server. Encoding keeps quotes, braces and spaces from breaking the URL.
std::string body_path(const std::string& body) { return "/body/" + percent_encode(body); }

// "available <version> <url>", "up to date" or the failure message.
std::string describe(const UpdateCheckOutcome& outcome) {
    if (const auto* a = std::get_if<UpdateCheckOutcome::Available>(&outcome.v)) {
        return "available " + a->info.latest_version + " " + a->info.download_url;
    }
    if (const auto* f = std::get_if<UpdateCheckOutcome::Failed>(&outcome.v)) { return f->message; }
    return "up to date";
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        trusted_ = make_certificate(dir_, "trusted");
        server_ = std::make_unique<LoopbackServer>(trusted_);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against port
        // 0.
        ASSERT_TRUE(server_->started());
    }
    void TearDown() override { server_.reset(); }

    // Trusts only the fixture's own certificate.
    UpdateCheckOutcome check(const std::string& path, std::chrono::milliseconds read_limit = 10s,
                             std::chrono::milliseconds write_limit = 5s) {
        return check_for_updates_at(UpdateCheckTarget{server_->url(path), trusted_.cert, read_limit, write_limit});
    }

    // Must stay above dir_, which refers to this folder's root; members are built in order of
    // declaration.
    test::ScratchFolder scratch_;
    const fs::path& dir_ = scratch_.root();
    Certificate trusted_;
    std::unique_ptr<LoopbackServer> server_;
    test::LogCapture log_{&logs::version, std::nullopt, "%v"};
};

TEST_F(UpdateCheck, AnswersFromTheEndpointBecomeOutcomes) {
    struct Case {
        std::string body;
        std::string expected;  // "Parse error: " means any reader text after it
        std::string last_log;
    };
    const std::string url = R"("download_url":"https://dl.example/t")";
    const Case cases[] = {
        {R"({"version":"1.0.6",)" + url + "}", "available 1.0.6 https://dl.example/t",
         "Update available: " + std::string(CURRENT_VERSION) + " -> 1.0.6"},
        {R"({"version":"v2.0",)" + url + "}", "available 2.0 https://dl.example/t",
         "Update available: " + std::string(CURRENT_VERSION) + " -> 2.0"},
        {R"({"version":"vv1.0.10",)" + url + "}", "available 1.0.10 https://dl.example/t", ""},
        {R"({"version":")" + std::string(CURRENT_VERSION) + R"(",)" + url + "}", "up to date",
         "Current version is up to date"},
        {R"({"version":"1.0.4",)" + url + "}", "up to date", ""},
        {R"({"version":"1.0.5-beta",)" + url + "}", "up to date", ""},
        {R"({"version":"1.x.6",)" + url + R"(,"min_version":null})", "available 1.x.6 https://dl.example/t", ""},
        {R"({"version":"1.0.6",)" + url + R"(,"min_version":"1.0.0","channel":"stable"})",
         "available 1.0.6 https://dl.example/t", ""},
        {R"({"version":"1.0.6",)" + url + R"(,"min_version":100})", "Parse error: ", ""},
        {R"({"version":"1.0.6"})", "Parse error: ", ""},
        {R"({"version":106,)" + url + "}", "Parse error: ", ""},
        {R"({"version":"1.0.6",)" + url + "} trailing", "Parse error: ", ""},
        {"", "Parse error: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string got = describe(check(body_path(c.body)));
        if (c.expected == "Parse error: ") {
            EXPECT_TRUE(starts_with(got, c.expected) && got.size() > c.expected.size()) << got;
            EXPECT_EQ(log_.messages().back(), "Update check failed: " + got);
        } else {
            EXPECT_EQ(got, c.expected);
        }
        if (!c.last_log.empty()) { EXPECT_EQ(log_.messages().back(), c.last_log); }
    }
}

TEST_F(UpdateCheck, AnnouncesItselfAndSendsItsHeaders) {
    const std::string url = server_->url("/headers");
    EXPECT_EQ(describe(check("/headers")),
              "available 1.0.6 https://seen.invalid/Tessivo/" + std::string(CURRENT_VERSION) + "|application/json");
    EXPECT_TRUE(log_.contains("Checking for updates at " + url +
                              "... (current version: " + std::string(CURRENT_VERSION) + ")"));
}

TEST_F(UpdateCheck, ErrorStatusesAreHttpErrors) {
    for (const int status : {404, 500, 403}) {
        const std::string expected = "HTTP error: " + std::to_string(status);
        EXPECT_EQ(describe(check("/status/" + std::to_string(status))), expected);
        EXPECT_EQ(log_.messages().back(), "Update check failed: " + expected);
    }
    // An unknown path on the update host is a 404 too.
    EXPECT_EQ(describe(check("/tessivo/update/")), "HTTP error: 404");
}

TEST_F(UpdateCheck, FollowsARedirect) {
    const std::string target = body_path(R"({"version":"1.1.0","download_url":"https://dl.example/r"})");
    EXPECT_EQ(describe(check("/redirect" + target)), "available 1.1.0 https://dl.example/r");
    // Two hops, after which the status of the final address is reported, not that of a redirect.
    EXPECT_EQ(describe(check("/redirect/redirect/status/500")), "HTTP error: 500");
}

TEST_F(UpdateCheck, NoServerIsANetworkError) {
    // A bound but not listening socket refuses connections, and keeps the port ours.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The zeroed port lets the system choose a free one, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/tessivo/update/";

    const std::string got = describe(check_for_updates_at(UpdateCheckTarget{url, trusted_.cert}));
    // Closed only after the check, or another process could take the port and answer.
    close(fd);
    // "Network error: " is 15 characters, so a reason must follow it.
    EXPECT_TRUE(starts_with(got, "Network error: ") && got.size() > 15) << got;
    EXPECT_EQ(log_.messages().back(), "Update check failed: " + got);
}

TEST_F(UpdateCheck, AServerThatGoesSilentIsCutOffByTheReadLimit) {
    // The shorter write limit must not apply once the request has gone out.
    for (const char* path : {"/stall", "/stall-body"}) {
        // The 2000 in the message shows which limit struck: the write limit would have ended the
        // exchange after 1000 ms.
        EXPECT_EQ(describe(check(path, 2s, 1s)), "Network error: timed out: no data received for 2000 ms") << path;
    }
}

TEST_F(UpdateCheck, BodiesAndHeadersBeyondTheCapAreRefused) {
    // Both would read as a valid update if the whole body were taken.
    for (const char* path : {"/big", "/endless"}) {
        EXPECT_EQ(describe(check(path)), "Network error: response body larger than 65536 bytes") << path;
    }
    // The headers have the same cap as the body but their own message, so the text tells which one
    // was exceeded.
    EXPECT_EQ(describe(check("/endless-headers")), "Network error: response headers larger than 65536 bytes");
}

TEST_F(UpdateCheck, AnUntrustedCertificateIsRejected) {
    // Made with the same names as the trusted certificate, so the host name matches and only the
    // missing trust can cause the rejection.
    const Certificate rogue = make_certificate(dir_, "rogue");
    LoopbackServer impostor(rogue);
    ASSERT_TRUE(impostor.started());
    const std::string path = body_path(R"({"version":"9.0","download_url":"https://evil.example/"})");

    const std::string got = describe(check_for_updates_at(UpdateCheckTarget{impostor.url(path), trusted_.cert}));
    EXPECT_TRUE(starts_with(got, "Network error: ")) << got;
    // The same server is fine for a client that trusts its certificate.
    EXPECT_EQ(describe(check_for_updates_at(UpdateCheckTarget{impostor.url(path), rogue.cert})),
              "available 9.0 https://evil.example/");
}

// Quitting while the server stalls: the exchange is aborted, the thread joined
// long before any limit of the exchange, and its outcome dropped unlogged.
TEST_F(UpdateCheck, StoppingAbortsAStalledCheckAndJoinsItsThread) {
    for (const char* path : {"/stall", "/stall-body"}) {
        SCOPED_TRACE(path);
        auto channel = std::make_shared<UpdateChannel>();
        UpdateCheckThread thread;
        // Both limits are twice the 30 seconds that stop() gets below, so a stop in time cannot be
        // a limit running out.
        thread.start(channel, UpdateCheckTarget{server_->url(path), trusted_.cert, 60s, 60s});
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (log_.lines().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(thread.stop(30s));
        // The path is part of the key because a repeated key would overwrite the first round's
        // time in the test report.
        RecordProperty(std::string("stop_ms") + path,
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - asked)
                                            .count()));
        // Checked after the join, when the thread can no longer send an outcome.
        EXPECT_FALSE(channel->try_receive().has_value());
        for (const auto& line : log_.lines()) EXPECT_EQ(line.find("Update check failed"), std::string::npos) << line;
        EXPECT_TRUE(thread.stop());  // twice is harmless
    }
}

TEST(StartUpdateCheck, TheDefaultHostNeverResolvesAndFailsQuietly) {
    // The .invalid domain is reserved and never resolves; with another host configured the test
    // would contact a real server, so it is skipped.
    if (update_url() != "https://updates.tessivo.invalid/tessivo/update/") {
        GTEST_SKIP() << "built for a real update host: " << update_url();
    }
    auto channel = std::make_shared<UpdateChannel>();
    UpdateCheckThread thread;
    thread.start(channel);
    std::optional<UpdateCheckOutcome> outcome;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!outcome && std::chrono::steady_clock::now() < deadline) {
        outcome = channel->try_receive();
        std::this_thread::sleep_for(20ms);
    }
    // Fatal, because the next line dereferences the outcome, which is empty if the 120 seconds ran
    // out.
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(starts_with(describe(*outcome), "Network error: ")) << describe(*outcome);
}

}  // namespace
}  // namespace tessivo
