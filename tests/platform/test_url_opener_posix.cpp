// UrlOpener hands http(s) addresses to xdg-open, which calls $BROWSER when no
// desktop is detected; the fake browser here records what it was given.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/url_opener.h"

namespace tessivo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets environment variables for one test and puts the old values back.
class EnvironmentOverride {
public:
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    ~EnvironmentOverride() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class OpenUrl : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessivo-url-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        record_ = dir_ / "record";
        // One line with the argument count, then one line per argument.
        browser_ = write_script("browser", "printf '%s\\n' \"$#\" \"$@\" >> '" + record_.string() + "'\n");
        // Look like a machine without a desktop, so xdg-open falls back to $BROWSER.
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
              "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "LXQT_SESSION_CONFIG", "DESKTOP"}) {
            env_.set(name, std::nullopt);
        }
        env_.set("BROWSER", browser_.string());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path write_script(const std::string& name, const std::string& body) {
        const fs::path path = dir_ / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    std::string recorded() const { return read_file(record_); }

    fs::path dir_;
    fs::path record_;
    fs::path browser_;
    EnvironmentOverride env_;
};

// Waits (generously) until `ready` holds; the handler runs in the background.
template <class F>
bool eventually(F ready) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Late failures arrive on the opener's own thread.
struct Failures {
    std::mutex mutex;
    std::vector<std::string> messages;
    UrlOpener::LateFailure reporter() {
        return [this](const Error& e) {
            std::lock_guard lock(mutex);
            messages.push_back(e.message);
        };
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return messages.size();
    }
};

TEST_F(OpenUrl, HandsTheAddressOverAsOneArgument) {
    const std::string urls[] = {
        "https://example.invalid/x",
        "HTTP://EXAMPLE.invalid/Upper",
        // Shell syntax stays text: there is no shell between us and xdg-open.
        "https://example.invalid/a b;touch '" + (dir_ / "pwned").string() + "' $(id) `id`",
    };
    Failures failures;
    UrlOpener opener(failures.reporter());
    for (const auto& url : urls) {
        const Status opened = opener.open(url);
        EXPECT_TRUE(opened.ok()) << url << ": " << (opened ? "" : opened.error().message);
        const std::string expected = "1\n" + url + "\n";
        // One at a time, so the record's order is the order of the clicks.
        EXPECT_TRUE(eventually([&] { return recorded().ends_with(expected); })) << recorded();
    }
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_EQ(failures.count(), 0u);
}

TEST_F(OpenUrl, RefusesEverythingButHttpAndHttps) {
    const std::string refused[] = {
        "file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "ftp://example.invalid/",
        "data:text/html,hi",  "/etc/passwd",         "example.invalid",  "",
        " https://x/",        "httpsx://x/",         "-https://x/",      "https//x",
    };
    UrlOpener opener;
    for (const auto& url : refused) { EXPECT_FALSE(opener.open(url).ok()) << url; }
    EXPECT_FALSE(fs::exists(record_)) << recorded();
}

// The click returns while the handler still runs; its failure is reported
// afterwards. The handler here cannot end before the test opens its gate.
TEST_F(OpenUrl, TheClickReturnsAtOnceAndAFailingHandlerIsReportedLater) {
    const fs::path gate = dir_ / "gate";
    env_.set("BROWSER",
             write_script("failing", "while [ ! -e '" + gate.string() + "' ]; do sleep 0.01; done\nexit 1\n").string());
    Failures failures;
    UrlOpener opener(failures.reporter());
    ASSERT_TRUE(opener.open("https://example.invalid/x").ok());
    EXPECT_EQ(failures.count(), 0u);
    std::ofstream(gate) << "open";
    ASSERT_TRUE(eventually([&] { return failures.count() == 1; }));
    EXPECT_EQ(failures.messages[0].rfind("xdg-open exited with status ", 0), 0u) << failures.messages[0];

    env_.set("PATH", dir_.string());  // no xdg-open to be found
    EXPECT_FALSE(opener.open("https://example.invalid/x").ok());
}

// At exit the opener stops waiting for a browser that stays open, and the
// browser goes on by itself.
TEST_F(OpenUrl, ABrowserThatStaysOpenDoesNotHoldUpExit) {
    const fs::path pid_file = dir_ / "pid";
    env_.set("BROWSER",
             write_script("lingering", "echo $$ > '" + pid_file.string() + "'\nexec sleep 100000\n").string());
    {
        UrlOpener opener;
        EXPECT_TRUE(opener.open("https://example.invalid/x").ok());
        ASSERT_TRUE(eventually([&] { return !read_file(pid_file).empty(); }));
    }
    const int pid = std::atoi(read_file(pid_file).c_str());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);
    kill(pid, SIGKILL);
}

}  // namespace
}  // namespace tessivo
