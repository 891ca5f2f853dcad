// A settings file that cannot be written: every change still applies, the
// failure and its reason are logged, and no status text claims a success.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/app_fixture.h"
#include "app/apply_action.h"
#include "player/player_test_support.h"

namespace tessivo {
namespace {

using testing::AppFixture;

// An app already in admin mode whose config.json rejects writes. The mode bits hold back an
// ordinary user but not root, so the expected failures need a run without root rights.
struct ReadOnlyConfig : AppFixture {
    test::LogCapture log{&logs::core};
    std::string path = dir.path("config.json");
    ReadOnlyConfig() : AppFixture({"a.mp4"}) {
        // The file has to be written before its mode changes, or this write would be refused too.
        testing::write_file(path, "{}");
        ::chmod(path.c_str(), 0444);
        apply_action(*app, Action::AdminTrigger{});
    }
    // The error line, and its cause on the line right after it.
    bool logged_with_cause(const std::string& cause) const {
        const auto lines = log.lines();
        // Comparing i + 1 with the size skips a last line that has no successor and also copes
        // with an empty log, where size() - 1 would wrap round.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].starts_with("error Failed to save config: Failed to write config file: " + path) &&
                lines[i + 1].starts_with("error   caused by: " + cause))
                return true;
        }
        return false;
    }
};

TEST(FailedSaves, StatusTextsNameTheErrorInsteadOfASuccess) {
    ReadOnlyConfig fx;
    const std::string other = fx.dir.path("other");
    std::filesystem::create_directories(other);
    testing::write_file(other + "/x.mp4", "");

    apply_action(*fx, Action::SetVideoDirectory{other});
    EXPECT_EQ(fx.admin().settings_message, "Error: Failed to write config file: " + fx.path);
    EXPECT_EQ(fx->config.video_directory, other);  // in effect until the next start
    EXPECT_EQ(fx.admin().videos, std::vector<std::string>{"x.mp4"});

    apply_action(*fx, Action::SetLogoPath{""});
    EXPECT_EQ(fx.admin().settings_message, "Error: Failed to write config file: " + fx.path);
    EXPECT_EQ(fx->config.logo.path, "");

    // One matching pair of lines is enough; the helper does not count how many saves failed.
    EXPECT_TRUE(fx.logged_with_cause("Permission denied"));
    EXPECT_EQ(testing::read_file(fx.path), "{}");
}

TEST(FailedSaves, BackgroundSavesLogTheirCause) {
    ReadOnlyConfig fx;
    apply_action(*fx, Action::SetLogoOpacity{0.25f});
    // The opacity change is saved in the background, so the queue must be flushed before the log
    // is read.
    fx->config_saver->flush();
    EXPECT_TRUE(fx.logged_with_cause("Permission denied"));
    EXPECT_FLOAT_EQ(fx->config.logo.opacity, 0.25f);
}

// The counterpart with a writable file, showing that the error texts above come from the failed
// write.
TEST(FailedSaves, AWritableFileReportsSuccessAsBefore) {
    AppFixture fx({"a.mp4"});
    apply_action(*fx, Action::AdminTrigger{});
    apply_action(*fx, Action::SetLogoPath{""});
    EXPECT_EQ(fx.admin().settings_message, "Logo updated");
    EXPECT_NE(fx.config_on_disk().find("\"path\": \"\""), std::string::npos);
}

}  // namespace
}  // namespace tessivo
