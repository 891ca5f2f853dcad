// open_url hands http(s) addresses to xdg-open, which calls $BROWSER when no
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

#include "common/logging.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"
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
        record_ = dir_ / "record";
        // One line with the argument count, then one line per argument.
        browser_ = write_script("browser", "printf '%s\\n' \"$#\" \"$@\" >> '" + record_.string() + "'\n");
        // Look like a machine without a desktop, so xdg-open falls back to $BROWSER.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION",
                                 "LXQT_SESSION_CONFIG", "DESKTOP"}) {
            env_.set(name, std::nullopt);
        }
        env_.set("BROWSER", browser_.string());
    }

    fs::path write_script(const std::string& name, const std::string& body) {
        const fs::path path = dir_ / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    std::string recorded() const { return read_file(record_); }

    test::ScratchFolder scratch_;
    const fs::path& dir_ = scratch_.root();
    fs::path record_;
    fs::path browser_;
    EnvironmentOverride env_;
};

TEST_F(OpenUrl, HandsTheAddressOverAsOneArgument) {
    const std::string urls[] = {
        "https://example.invalid/x",
        "HTTP://EXAMPLE.invalid/Upper",
        // Shell syntax stays text: there is no shell between us and xdg-open.
        "https://example.invalid/a b;touch '" + (dir_ / "pwned").string() + "' $(id) `id`",
    };
    std::string expected;
    for (const auto& url : urls) {
        const Status opened = open_url(url);
        EXPECT_TRUE(opened.ok()) << url << ": " << (opened ? "" : opened.error().message);
        expected += "1\n" + url + "\n";
    }
    EXPECT_EQ(recorded(), expected);
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(OpenUrl, RefusesEverythingButHttpAndHttps) {
    const std::string refused[] = {
        "file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "ftp://example.invalid/",
        "data:text/html,hi",  "/etc/passwd",         "example.invalid",  "",
        " https://x/",        "httpsx://x/",         "-https://x/",      "https//x",
    };
    for (const auto& url : refused) {
        EXPECT_FALSE(open_url(url).ok()) << url;
    }
    EXPECT_FALSE(fs::exists(record_)) << recorded();
}

TEST_F(OpenUrl, AHandlerThatFailsOrCannotStartIsAnError) {
    env_.set("BROWSER", write_script("failing", "exit 1\n").string());
    const Status failed = open_url("https://example.invalid/x");
    ASSERT_FALSE(failed.ok());
    EXPECT_FALSE(failed.error().message.empty());

    env_.set("PATH", dir_.string());  // no xdg-open to be found
    EXPECT_FALSE(open_url("https://example.invalid/x").ok());
}

TEST_F(OpenUrl, ABrowserThatStaysOpenDoesNotHoldUpTheCaller) {
    const fs::path pid_file = dir_ / "pid";
    env_.set("BROWSER", write_script("lingering", "echo $$ > '" + pid_file.string() + "'\nexec sleep 100000\n").string());
    EXPECT_TRUE(open_url("https://example.invalid/x").ok());
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (read_file(pid_file).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    const int pid = std::atoi(read_file(pid_file).c_str());
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
}

TEST_F(OpenUrl, TheUpdateLinkLogsWhatItOpensAndWhatFailed) {
    std::vector<std::string> lines;
    {
        test::LogCapture log(&logs::ui, std::nullopt, "%v");
        open_update_url("https://example.invalid/dl");
        open_update_url("file:///etc/passwd");
        lines = log.messages();
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Opening update URL: https://example.invalid/dl");
    EXPECT_EQ(lines[1], "Opening update URL: file:///etc/passwd");
    EXPECT_EQ(lines[2].rfind("Failed to open update URL: ", 0), 0u) << lines[2];
    EXPECT_EQ(recorded(), "1\nhttps://example.invalid/dl\n");
}

}  // namespace
}  // namespace tessivo
