// The background media check of a folder: each file once, again when it
// changes, through one cache; yielding while a video opens.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "decoder/media_probe.h"
#include "os/utf8_path.h"
#include "player/media_checker.h"
#include "player_test_support.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;

// Stands in for the decoders: a file saying "good" plays at -30 LUFS, any
// other will not play. Counts the checks of each name.
class FakeChecks {
public:
    CheckMediaFile function() {
        return [this](const std::string& path, bool measure, const KeepChecking& keep_going) {
            MediaCheck result;
            if (!keep_going()) return result;
            const std::string name = utf8_of(path_from_utf8(path).filename());
            {
                std::lock_guard lock(mutex_);
                ++calls_[name];
                if (pause_ && pause_->paused()) ++checked_while_paused_;
            }
            if (before_return) before_return(path);
            std::ifstream in(path_from_utf8(path), std::ios::binary);
            const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            result.playable = content.starts_with("good");
            result.conclusive = !content.starts_with("no decoders");
            if (!result.playable) result.reason = "broken: " + content;
            result.loudness_measured = measure;
            if (measure) result.loudness = Loudness{-30.0, -20.0};
            return result;
        };
    }
    int calls(const std::string& name) const {
        std::lock_guard lock(mutex_);
        const auto found = calls_.find(name);
        return found == calls_.end() ? 0 : found->second;
    }
    int total() const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [name, count] : calls_) n += count;
        return n;
    }
    int checked_while_paused() const {
        std::lock_guard lock(mutex_);
        return checked_while_paused_;
    }
    void watch(std::shared_ptr<WorkPause> pause) { pause_ = std::move(pause); }
    std::function<void(const std::string&)> before_return;

private:
    mutable std::mutex mutex_;
    std::map<std::string, int> calls_;
    std::shared_ptr<WorkPause> pause_;
    int checked_while_paused_ = 0;
};

template <class Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + test::kGenerous;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class MediaCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder.path("videos"));
        folder.write("videos/a.mp4", "good a");
        std::ofstream(video("ビデオ b.mkv")) << "good bb";  // a name beyond any code page
        folder.write("videos/broken.mp4", "bad");
        folder.write("videos/notes.txt", "not a video");
    }

    std::filesystem::path video(const std::string& utf8_name) const {
        return path_from_utf8(folder.path("videos")) / path_from_utf8(utf8_name);
    }

    std::unique_ptr<MediaChecker> start(MediaCheckSettings settings = {.enabled = true}) {
        return std::make_unique<MediaChecker>(MediaChecker::Options{
            .folder = folder.path("videos"),
            .cache_path = folder.path(".media-check.json"),
            .settings = settings,
            .check = checks.function(),
            .pause = pause,
            .on_thread_start = {},
            .on_counts = {},
            .rescan_interval = 1h,  // the tests ask for each pass
        });
    }
    // Waits for a pass that began after the call.
    static void next_pass(MediaChecker& checker) {
        const uint64_t seen = checker.passes();
        checker.rescan();
        ASSERT_TRUE(eventually([&] { return checker.passes() >= seen + 1; }));
    }
    static void first_pass(MediaChecker& checker) {
        ASSERT_TRUE(eventually([&] { return checker.passes() >= 1; }));
    }

    test::ScratchFolder folder;
    FakeChecks checks;
    std::shared_ptr<WorkPause> pause = std::make_shared<WorkPause>();
};

TEST_F(MediaCheckerTest, ChecksEachVideoOnceAndKeepsTheResultsAcrossStarts) {
    {
        auto checker = start();
        first_pass(*checker);
        EXPECT_EQ(checks.calls("a.mp4"), 1);
        EXPECT_EQ(checks.calls("broken.mp4"), 1);
        EXPECT_EQ(checks.calls("notes.txt"), 0);  // not a video
        const MediaCheckCounts counts = checker->counts();
        EXPECT_EQ(counts.checked, 3u);
        EXPECT_EQ(counts.unplayable, 1u);
        next_pass(*checker);
        EXPECT_EQ(checks.total(), 3);  // nothing changed: nothing checked again
    }
    EXPECT_TRUE(std::filesystem::exists(folder.path(".media-check.json")));
    EXPECT_FALSE(std::filesystem::exists(folder.path("videos/.media-check.json")));

    auto restarted = start();
    first_pass(*restarted);
    EXPECT_EQ(checks.total(), 3);  // from the cache
    ASSERT_TRUE(restarted->result_for("broken.mp4"));
    EXPECT_EQ(restarted->result_for("broken.mp4")->reason, "broken: bad");
}

TEST_F(MediaCheckerTest, ChecksAgainWhatChangedInSizeOrTimeAndForgetsWhatWentAway) {
    auto checker = start();
    first_pass(*checker);
    folder.write("videos/a.mp4", "good, and longer");  // size
    const auto b = video("ビデオ b.mkv");
    std::filesystem::last_write_time(b, std::filesystem::last_write_time(b) - 1h);  // time alone
    std::filesystem::remove(folder.path("videos/broken.mp4"));
    folder.write("videos/new.mp4", "bad new");
    next_pass(*checker);
    EXPECT_EQ(checks.calls("a.mp4"), 2);
    EXPECT_EQ(checks.calls("ビデオ b.mkv"), 2);
    EXPECT_EQ(checks.calls("new.mp4"), 1);
    EXPECT_FALSE(checker->result_for("broken.mp4"));
    EXPECT_EQ(checker->counts().checked, 3u);
    EXPECT_EQ(checker->counts().unplayable, 1u);
    const std::string cache = folder.read(".media-check.json");
    EXPECT_EQ(cache.find("broken.mp4"), std::string::npos) << cache;
}

TEST(MediaCheckCache, KeepsEveryFieldThroughItsFileSilenceIncluded) {
    MediaCheck good{.playable = true,
                    .reason = "",
                    .duration_seconds = 61.5,
                    .width = 1920,
                    .height = 1080,
                    .video_codec = "h264",
                    .has_sound = true,
                    .sound_codec = "aac",
                    .sound_note = "",
                    .loudness_measured = true,
                    .loudness = Loudness{-31.25, -3.5}};
    MediaCheck silent = good;
    silent.loudness = Loudness{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    MediaCheck cut;
    cut.reason = "Cut short: the pictures end at 4 s of 10 s";
    MediaCheckCache cache;
    cache.put("good.mp4", {1000, 7}, good);
    cache.put("silent.mp4", {2000, 8}, silent);
    cache.put("名前 \"quoted\".mkv", {3000, 9}, cut);
    const auto read = MediaCheckCache::parse(cache.text());
    ASSERT_TRUE(read) << read.error().detailed();
    ASSERT_TRUE(read->find("good.mp4", {1000, 7}));
    EXPECT_EQ(*read->find("good.mp4", {1000, 7}), good);
    ASSERT_TRUE(read->find("silent.mp4", {2000, 8}));
    EXPECT_EQ(*read->find("silent.mp4", {2000, 8}), silent);
    ASSERT_TRUE(read->find("名前 \"quoted\".mkv", {3000, 9}));
    EXPECT_EQ(*read->find("名前 \"quoted\".mkv", {3000, 9}), cut);
    EXPECT_FALSE(read->find("good.mp4", {1001, 7}));  // another size
    EXPECT_FALSE(read->find("good.mp4", {1000, 6}));  // another time
}

TEST_F(MediaCheckerTest, ABrokenCacheIsIgnoredAndWrittenAnew) {
    for (const char* broken : {"{\"version\": 1, \"files\": {\"a.mp4\": {\"size\": \"x\"}}}", "{not json", "",
                               "{\"version\": 99, \"files\": {}}"}) {
        SCOPED_TRACE(broken);
        folder.write(".media-check.json", broken);
        const int before = checks.total();
        test::LogCapture log;
        auto checker = start();
        first_pass(*checker);
        EXPECT_EQ(checks.total() - before, 3);
        EXPECT_TRUE(log.contains("Ignoring the media check cache"));
        EXPECT_TRUE(MediaCheckCache::parse(folder.read(".media-check.json")));
    }
}

TEST_F(MediaCheckerTest, MeasuresWhatAnEarlierCheckDidNotAndGivesItsGain) {
    {
        auto checker = start();
        first_pass(*checker);
        EXPECT_EQ(checker->gain_for("a.mp4"), 0.0);  // not normalizing
    }
    auto checker = start({.enabled = true, .normalize = true, .target_lufs = -23.0, .max_boost_db = 12.0});
    first_pass(*checker);
    EXPECT_EQ(checks.calls("a.mp4"), 2);       // the cached result had no loudness
    EXPECT_EQ(checks.calls("broken.mp4"), 1);  // nothing to measure in a file that will not play
    next_pass(*checker);
    EXPECT_EQ(checks.total(), 5);
    EXPECT_DOUBLE_EQ(checker->gain_for("a.mp4"), 7.0);
    EXPECT_EQ(checker->gain_for("broken.mp4"), 0.0);
    EXPECT_EQ(checker->gain_for("not-in-the-folder.mp4"), 0.0);
}

TEST_F(MediaCheckerTest, AChangedFileHasNoGainUntilCheckedAgain) {
    auto checker = start({.enabled = true, .normalize = true, .target_lufs = -23.0, .max_boost_db = 12.0});
    first_pass(*checker);
    ASSERT_DOUBLE_EQ(checker->gain_for("a.mp4"), 7.0);
    std::optional<double> gain_while_checked;
    checks.before_return = [&](const std::string& path) {
        if (path.ends_with("a.mp4")) gain_while_checked = checker->gain_for("a.mp4");
    };
    folder.write("videos/a.mp4", "good, another video");
    next_pass(*checker);
    ASSERT_TRUE(gain_while_checked);
    EXPECT_EQ(*gain_while_checked, 0.0);  // not the old file's 7 dB
    EXPECT_DOUBLE_EQ(checker->gain_for("a.mp4"), 7.0);
}

TEST_F(MediaCheckerTest, ACheckThatCouldNotRunIsNeitherKeptNorLoggedButTriedAgain) {
    folder.write("videos/later.mp4", "no decoders loaded");
    test::LogCapture log;
    auto checker = start();
    first_pass(*checker);
    next_pass(*checker);
    EXPECT_EQ(checks.calls("later.mp4"), 2);
    EXPECT_EQ(checks.calls("a.mp4"), 1);
    EXPECT_EQ(folder.read(".media-check.json").find("later.mp4"), std::string::npos);
    EXPECT_FALSE(log.contains("later.mp4"));
}

TEST_F(MediaCheckerTest, AFileThatWillNotPlayIsLoggedOnceWithItsReason) {
    test::LogCapture log;
    auto checker = start();
    first_pass(*checker);
    next_pass(*checker);
    EXPECT_EQ(log.count("error Video will not play: broken.mp4"), 1);
    EXPECT_EQ(log.count("error   caused by: broken: bad"), 1);
    EXPECT_FALSE(log.contains("a.mp4"));
}

TEST_F(MediaCheckerTest, WaitsWhileAVideoOpens) {
    checks.watch(pause);
    const PlayerViewOpener opener = pausing_while_opening(
        [this](const std::string&, const PlayerOptions&) -> Result<std::unique_ptr<PlayerView>> {
            EXPECT_TRUE(pause->paused());
            return Error::make("no view");
        },
        pause);
    EXPECT_FALSE(opener("x.mp4", {}));
    EXPECT_FALSE(pause->paused());

    pause->pause();
    auto checker = start();
    std::this_thread::sleep_for(100ms);  // time to check while paused, if it would
    EXPECT_EQ(checks.total(), 0);
    pause->resume();
    first_pass(*checker);
    EXPECT_EQ(checks.total(), 3);
    EXPECT_EQ(checks.checked_while_paused(), 0);

    pause->pause();  // a check held in a pause ends when the checker does
    folder.write("videos/a.mp4", "good again");
    checker->rescan();
    checker.reset();
}

TEST_F(MediaCheckerTest, AFileReplacedWhileCheckedGetsTheVerdictOfItsNewContent) {
    // A real check of a file cut short, which an operator's copy then replaces.
    std::filesystem::copy_file(test::media("truncated.mp4"), folder.path("videos/copying.mp4"));
    bool replaced = false;
    const CheckMediaFile real = [&](const std::string& path, bool measure, const KeepChecking& keep_going) {
        MediaCheck result = check_media_file(path, measure, keep_going);
        if (path.ends_with("copying.mp4") && !std::exchange(replaced, true))
            std::filesystem::copy_file(test::media("h264_aac.mp4"), path,
                                       std::filesystem::copy_options::overwrite_existing);
        return result;
    };
    auto checker = std::make_unique<MediaChecker>(MediaChecker::Options{
        .folder = folder.path("videos"),
        .cache_path = folder.path(".media-check.json"),
        .settings = {.enabled = true},
        .check = real,
        .pause = std::make_shared<WorkPause>(),
        .on_thread_start = {},
        .on_counts = {},
        .rescan_interval = 1h,
    });
    first_pass(*checker);
    ASSERT_TRUE(replaced);
    const auto result = checker->result_for("copying.mp4");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->playable) << result->reason;
}

}  // namespace
}  // namespace tessivo
