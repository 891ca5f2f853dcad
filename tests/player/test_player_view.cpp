#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>

#include "decoder/ffmpeg_support.h"
#include "player_test_support.h"
#include "support/test_os.h"

namespace tessivo {
namespace {

using test::drive;
using test::ended;
using test::media;

struct MediaCase {
    const char* file;
    int width;
    int height;
    bool has_sound;
};

// Named by its file: printed as bytes, the struct's padding would be read
// uninitialised (valgrind says so).
void PrintTo(const MediaCase& c, std::ostream* out) { *out << c.file; }

class PlaysEveryKind : public ::testing::TestWithParam<MediaCase> {};

// Every container and shape plays through: pictures of the stated size come in
// order with growing times, the sound reaches the device, and the end comes.
TEST_P(PlaysEveryKind, FramesInOrderThenOneEnd) {
    const MediaCase c = GetParam();
    test::FakeAudioSink sink;
    auto view = open_player_view(media(c.file));
    ASSERT_TRUE(view.ok()) << view.error().detailed();
    EXPECT_EQ(view.value()->width(), static_cast<float>(c.width));
    EXPECT_EQ(view.value()->height(), static_cast<float>(c.height));
    ASSERT_TRUE(view.value()->attach_audio(sink).ok());
    EXPECT_EQ(view.value()->state(), ViewState::Stopped);
    view.value()->start();
    EXPECT_EQ(view.value()->state(), ViewState::Playing);

    // The sound's clock runs in real time; a silent video may be given its time.
    auto seen = drive(
        **view, [](const test::Playback& p, ViewState) { return p.ends_seen == 1; },
        c.has_sound ? test::Pace::RealTime : test::Pace::AsDecoded);
    ASSERT_FALSE(seen.timed_out);
    ASSERT_GT(seen.frames.size(), 3u);
    EXPECT_LT(seen.frames.front()->pts, 0.1);
    for (std::size_t i = 0; i < seen.frames.size(); ++i) {
        const auto& frame = *seen.frames[i];
        ASSERT_EQ(frame.width, c.width);
        ASSERT_EQ(frame.height, c.height);
        ASSERT_GE(frame.strides[0], c.width * 4);
        if (i > 0) {
            EXPECT_GT(frame.pts, seen.frames[i - 1]->pts);
            EXPECT_GT(frame.sequence, seen.frames[i - 1]->sequence);
        }
    }
    EXPECT_GT(seen.frames.back()->pts, 0.5);  // played on, not stuck on the first pictures
    if (c.has_sound) {
        EXPECT_GT(sink.loud_samples.load(), 10000);
    } else {
        EXPECT_EQ(sink.loud_samples.load(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Media, PlaysEveryKind,
    ::testing::Values(MediaCase{"h264_aac.mp4", 320, 240, true}, MediaCase{"h264_aac.mov", 320, 240, true},
                      MediaCase{"vp9_opus.webm", 320, 240, true}, MediaCase{"h264.mkv", 320, 240, true},
                      MediaCase{"mpeg4_mp3.avi", 320, 240, true}, MediaCase{"silent.mp4", 320, 240, false},
                      MediaCase{"odd_322x242.mp4", 322, 242, false}, MediaCase{"wide_21x9.mp4", 420, 180, false},
                      MediaCase{"portrait.mp4", 180, 320, false},
                      // Shown and converted at the shape their pixels give: 160x128 stored.
                      MediaCase{"sar_64_45.mp4", 228, 128, false},
                      MediaCase{"aspect_in_container.mkv", 228, 128, false},
                      MediaCase{"sar_8_9_turned.mp4", 144, 160, false}),
    [](const ::testing::TestParamInfo<MediaCase>& param) {
        std::string name = param.param.file;
        for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(PlayerView, EndIsLatchedUntilTakenThenLoopsFromTheStart) {
    auto view = open_player_view(media("odd_322x242.mp4"));  // 1 s, silent
    ASSERT_TRUE(view.ok());
    PlayerView& v = **view;
    v.start();

    // Play to the end taking pictures only: the end waits for the kiosk.
    double last_pts = 0.0;
    uint64_t first_generation = 0;
    const auto deadline = SteadyClock::now() + test::kGenerous;
    Instant now = SteadyClock::now();
    while (v.state() == ViewState::Playing && SteadyClock::now() < deadline) {
        if (auto frame = v.take_due_frame(now)) {
            last_pts = frame->pts;
            first_generation = frame->generation;
        }
        now = test::next_instant(v, now);
    }
    EXPECT_GT(last_pts, 0.95) << "the clip's last picture was shown";
    EXPECT_EQ(v.next_frame_due(now), now) << "an end waiting to be taken wakes the shell at once";
    EXPECT_EQ(v.state(), ViewState::EndOfStream);
    EXPECT_EQ(v.take_due_frame(now + std::chrono::seconds(1)), nullptr);
    EXPECT_EQ(v.subtitle_text(now), "");
    EXPECT_EQ(v.state(), ViewState::EndOfStream) << "queries leave the end where it is";
    EXPECT_TRUE(v.take_end());
    EXPECT_FALSE(v.take_end()) << "each end is taken once";
    EXPECT_EQ(v.state(), ViewState::Playing);

    // The next pass starts again near 0 under a new generation, and ends once.
    auto seen = drive(
        v, [](const test::Playback& p, ViewState s) { return p.ends_seen == 1 && s == ViewState::Playing; },
        test::Pace::AsDecoded);
    ASSERT_FALSE(seen.timed_out);
    ASSERT_FALSE(seen.frames.empty());
    EXPECT_LT(seen.frames.front()->pts, 0.1);
    EXPECT_GT(seen.frames.front()->generation, first_generation);
    EXPECT_EQ(seen.ends_seen, 1);
}

TEST(PlayerView, EachPassEndsExactlyOnce) {
    auto view = open_player_view(media("odd_322x242.mp4"));
    ASSERT_TRUE(view.ok());
    view.value()->start();
    int passes_started_at_zero = 0;
    double previous_pts = 1e9;
    auto seen = drive(
        **view,
        [&](const test::Playback& p, ViewState) {
            if (!p.frames.empty() && p.frames.back()->pts < previous_pts) passes_started_at_zero += 1;
            if (!p.frames.empty()) previous_pts = p.frames.back()->pts;
            return p.ends_seen == 3;
        },
        test::Pace::AsDecoded);
    ASSERT_FALSE(seen.timed_out);
    EXPECT_EQ(passes_started_at_zero, 3);
}

TEST(PlayerView, DamagedFilesEndWithoutHanging) {
    for (const char* file : {"truncated.mp4", "corrupted.mkv"}) {
        SCOPED_TRACE(file);
        auto view = open_player_view(media(file));
        ASSERT_TRUE(view.ok()) << view.error().detailed();
        view.value()->start();
        auto seen = drive(
            **view, [](const test::Playback& p, ViewState s) { return p.ends_seen == 2 || ended(s); },
            test::Pace::AsDecoded);
        EXPECT_FALSE(seen.timed_out);
        EXPECT_FALSE(seen.frames.empty());
    }
}

TEST(PlayerView, AFileThatNeverShowsAPictureEndsOnceAndIsNotLooped) {
    auto view = open_player_view(media("no_pictures.mkv"));
    ASSERT_TRUE(view.ok()) << view.error().detailed();
    view.value()->start();
    // Waits for Stopped rather than for an end, so a view that kept looping without pictures would
    // time out here.
    auto seen = drive(**view, [](const test::Playback&, ViewState s) { return s == ViewState::Stopped; });
    ASSERT_FALSE(seen.timed_out);
    EXPECT_TRUE(seen.frames.empty());
    EXPECT_EQ(seen.ends_seen, 1);
    EXPECT_EQ(view.value()->next_frame_due(SteadyClock::now()), std::nullopt);
}

// The decoder keeps one picture ready until a picture is taken late; from then
// on it keeps two, so a busy machine does not go on dropping pictures.
TEST(PlayerView, APictureTakenLateLetsTheDecoderKeepTwoReady) {
    test::LogCapture log(&logs::player, spdlog::level::debug);
    const auto grown = [&] { return log.contains("keeping 2 ready from now on"); };
    auto view = open_player_view(media("silent.mp4"));
    ASSERT_TRUE(view.ok());
    PlayerView& v = **view;
    v.start();
    const auto deadline = SteadyClock::now() + test::kGenerous;
    Instant now = SteadyClock::now();
    for (int taken = 0; taken < 3 && SteadyClock::now() < deadline;) {
        if (v.take_due_frame(now)) ++taken;
        now = test::next_instant(v, now);
    }
    EXPECT_FALSE(grown());
    ASSERT_TRUE(test::eventually([&] { return v.first_picture() == FirstPicture::Ready; }));
    ASSERT_TRUE(v.take_due_frame(now + std::chrono::milliseconds(300)));  // the UI stalled past its time
    EXPECT_TRUE(grown());
}

TEST(PlayerView, StopEndsPresentationAtOnceForGood) {
    auto view = open_player_view(media("silent.mp4"));
    ASSERT_TRUE(view.ok());
    PlayerView& v = **view;
    v.start();
    auto first = drive(
        v, [](const test::Playback& p, ViewState) { return !p.frames.empty() && p.frames.back()->pts > 0.5; },
        test::Pace::AsDecoded);
    ASSERT_FALSE(first.timed_out);
    v.stop();
    v.start();
    EXPECT_EQ(v.state(), ViewState::Stopped) << "a stopped view is not started again";
    EXPECT_EQ(v.take_due_frame(SteadyClock::now()), nullptr);
    EXPECT_FALSE(v.take_end());
    EXPECT_EQ(v.next_frame_due(SteadyClock::now()), std::nullopt);
}

// Red, green and blue at a pixel of a BGRA frame.
std::array<int, 3> rgb_at(const VideoFrame& f, int x, int y) {
    const uint8_t* px = f.planes[0] + static_cast<std::ptrdiff_t>(y) * f.strides[0] + x * 4;  // B, G, R, A
    return {px[2], px[1], px[0]};
}

struct RotationCase {
    const char* file;
    int width;
    int height;
    bool red_first;  // red at the top (portrait) or at the left (landscape)
};

TEST(PlayerView, RotatedVideosStandUpright) {
    for (const auto& c :
         {RotationCase{"phone_portrait.mp4", 32, 64, true}, RotationCase{"turned_left.mp4", 32, 64, false},
          RotationCase{"upside_down.mp4", 64, 32, false}}) {
        SCOPED_TRACE(c.file);
        auto view = open_player_view(media(c.file));
        ASSERT_TRUE(view.ok());
        EXPECT_EQ(view.value()->width(), static_cast<float>(c.width));
        EXPECT_EQ(view.value()->height(), static_cast<float>(c.height));
        view.value()->start();
        auto seen = drive(**view, [](const test::Playback& p, ViewState) { return !p.frames.empty(); });
        ASSERT_FALSE(seen.frames.empty());
        const VideoFrame& f = *seen.frames.front();
        ASSERT_EQ(f.width, c.width);
        ASSERT_EQ(f.height, c.height);
        // Sample the middle of the first and the last quarter along the long side.
        const bool portrait = c.height > c.width;
        // A 32 x 64 picture is sampled at (16, 8) and (16, 56), a 64 x 32 one at (8, 16) and (56,
        // 16).
        const int ax = portrait ? c.width / 2 : c.width / 8, ay = portrait ? c.height / 8 : c.height / 2;
        const int bx = portrait ? c.width / 2 : c.width * 7 / 8, by = portrait ? c.height * 7 / 8 : c.height / 2;
        const auto red = [&](int x, int y) {
            const auto [r, g, b] = rgb_at(f, x, y);
            return r > 180 && b < 80;
        };
        // The right size does not show which way a picture was turned: 90 and 270 degrees give the
        // same size with the ends swapped. These two checks tell them apart.
        EXPECT_EQ(red(ax, ay), c.red_first);
        EXPECT_EQ(red(bx, by), !c.red_first);
    }
}

// The first picture of `file` played with `options`.
std::shared_ptr<const VideoFrame> first_picture(const std::string& file, const PlayerOptions& options,
                                                PictureSize* display = nullptr) {
    auto view = open_player_view(media(file), options);
    if (!view.ok()) {
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // picture, so the failure is recorded and null goes back to the caller.
        ADD_FAILURE() << view.error().detailed();
        return nullptr;
    }
    if (display) *display = {static_cast<int>(view.value()->width()), static_cast<int>(view.value()->height())};
    view.value()->start();
    auto seen = drive(**view, [](const test::Playback& p, ViewState) { return !p.frames.empty(); });
    // The picture is shared, so it stays valid after the view is destroyed on return.
    return seen.frames.empty() ? nullptr : seen.frames.front();
}

struct ShownSizeCase {
    const char* what;
    PictureSize asked;  // what the size rule answers (0 x 0: no rule)
    PictureSize frame;  // the pictures handed out
};

// BGRA pictures are converted to the size they take on screen, larger or
// smaller, up to a 4K picture's pixels, while the view keeps reporting the
// video's own size (the screen places it by that).
TEST(PlayerView, PicturesAreConvertedToTheSizeTheyTakeOnScreen) {
    for (const auto& c : {ShownSizeCase{"fit into a smaller 16:9 screen", {240, 180}, {240, 180}},
                          ShownSizeCase{"no rule (native scale mode)", {0, 0}, {640, 480}},
                          ShownSizeCase{"a larger screen enlarges", {1280, 960}, {1280, 960}},
                          ShownSizeCase{"exactly half (4K on a full-HD screen)", {320, 240}, {320, 240}},
                          ShownSizeCase{"each side on its own (stretch)", {1000, 120}, {1000, 120}},
                          ShownSizeCase{"beyond a 4K picture's pixels: its own size", {4096, 3072}, {640, 480}}}) {
        SCOPED_TRACE(c.what);
        PlayerOptions options;
        PictureSize asked_for;
        if (c.asked.width > 0) {
            options.shown_size = [&asked_for, c](int w, int h) {
                asked_for = {w, h};
                return c.asked;
            };
        }
        PictureSize display;
        const auto f = first_picture("quadrants_640x480.mp4", options, &display);
        ASSERT_TRUE(f);
        EXPECT_EQ(display.width, 640);
        EXPECT_EQ(display.height, 480);
        if (c.asked.width > 0) {
            EXPECT_EQ(asked_for.width, 640);
            EXPECT_EQ(asked_for.height, 480);
        }
        ASSERT_EQ(f->width, c.frame.width);
        ASSERT_EQ(f->height, c.frame.height);
        ASSERT_GE(f->strides[0], c.frame.width * 4);
        // The whole picture, scaled: each quadrant's centre keeps its colour.
        const int qx = c.frame.width / 4, qy = c.frame.height / 4;
        const auto close_to = [](std::array<int, 3> got, std::array<int, 3> want) {
            for (int i = 0; i < 3; ++i)
                if (std::abs(got[i] - want[i]) > 40) return false;
            return true;
        };
        EXPECT_TRUE(close_to(rgb_at(*f, qx, qy), {255, 0, 0}));
        EXPECT_TRUE(close_to(rgb_at(*f, 3 * qx, qy), {0, 255, 0}));
        EXPECT_TRUE(close_to(rgb_at(*f, qx, 3 * qy), {0, 0, 255}));
        EXPECT_TRUE(close_to(rgb_at(*f, 3 * qx, 3 * qy), {255, 255, 255}));
    }
}

// The rule is asked with the upright size, and the reduced picture is still turned upright.
TEST(PlayerView, ARotatedVideoIsReducedUpright) {
    PlayerOptions options;
    PictureSize asked_for;
    options.shown_size = [&asked_for](int w, int h) {
        asked_for = {w, h};
        return PictureSize{w / 2, h / 2};
    };
    const auto f = first_picture("phone_portrait.mp4", options);  // stored 64x32, shown 32x64
    ASSERT_TRUE(f);
    EXPECT_EQ(asked_for.width, 32);
    EXPECT_EQ(asked_for.height, 64);
    ASSERT_EQ(f->width, 16);
    ASSERT_EQ(f->height, 32);
    const auto red = [&](int x, int y) { return rgb_at(*f, x, y)[0] > 180 && rgb_at(*f, x, y)[2] < 80; };
    // One eighth from the top and from the bottom, on the centre line: red above and not below
    // shows that the reduced picture was turned the right way.
    EXPECT_TRUE(red(8, 4));
    EXPECT_FALSE(red(8, 28));
}

TEST(PlayerView, TextSubtitlesShowAtTheirTimes) {
    for (const char* file : {"subtitles.mkv", "subtitles.mp4"}) {
        SCOPED_TRACE(file);
        auto view = open_player_view(media(file));
        ASSERT_TRUE(view.ok());
        PlayerView& v = **view;
        v.start();
        // (frame time, text shown with it)
        std::vector<std::pair<double, std::string>> shown;
        auto seen = drive(
            v,
            [&](const test::Playback& p, ViewState s) {
                if (!p.frames.empty()) shown.emplace_back(p.frames.back()->pts, v.subtitle_text(p.now));
                return p.ends_seen == 1 || s == ViewState::Stopped;
            },
            test::Pace::AsDecoded);
        ASSERT_FALSE(seen.timed_out);
        bool saw_first = false, saw_second = false;
        for (const auto& [pts, text] : shown) {
            if (pts > 0.1 && pts < 0.4) { EXPECT_EQ(text, "") << pts; }
            if (pts > 0.7 && pts < 1.0) { EXPECT_EQ(text, "Hello there") << pts; }
            if (pts > 1.7 && pts < 1.9) { EXPECT_EQ(text, "Second cue") << pts; }
            if (pts > 2.2) { EXPECT_EQ(text, "") << pts; }
            saw_first |= text == "Hello there";
            saw_second |= text == "Second cue";
        }
        EXPECT_TRUE(saw_first);
        EXPECT_TRUE(saw_second);
    }
}

// Blu-ray, DVD and DVB subtitle tracks: the white block on the picture's
// canvas from 0.5 to 1.5 s, nothing before or after (each track ends its
// screens its own way: the next screen, a stop time, an empty page).
TEST(PlayerView, BitmapSubtitlesShowAtTheirTimesOnThePicture) {
    for (const char* file : {"subtitles_pgs.mkv", "subtitles_dvdsub.mkv", "subtitles_dvbsub.mkv"}) {
        SCOPED_TRACE(file);
        auto view = open_player_view(media(file));
        ASSERT_TRUE(view.ok());
        PlayerView& v = **view;
        v.start();
        std::vector<std::pair<double, std::vector<std::shared_ptr<const SubtitleImage>>>> shown;
        auto seen = drive(
            v,
            [&](const test::Playback& p, ViewState s) {
                if (!p.frames.empty()) shown.emplace_back(p.frames.back()->pts, v.subtitle_images(p.now));
                return p.ends_seen == 1 || s == ViewState::Stopped;
            },
            test::Pace::AsDecoded);
        ASSERT_FALSE(seen.timed_out);
        bool saw_block = false;
        for (const auto& [pts, images] : shown) {
            if (pts < 0.4 || pts > 1.6) { EXPECT_TRUE(images.empty()) << pts; }
            if (pts < 0.6 || pts > 1.4) continue;
            ASSERT_EQ(images.size(), 1u) << pts;
            const SubtitleImage& image = *images[0];
            EXPECT_EQ(image.canvas_width, 320);
            EXPECT_EQ(image.canvas_height, 240);
            ASSERT_EQ(image.bitmaps.size(), 1u);
            const SubtitleBitmap& block = image.bitmaps[0];
            // Encoders may crop or pad a transparent border: the white block is where it was put.
            const int cx = 80 + 80 - block.x, cy = 168 + 12 - block.y;  // its centre, in the bitmap
            ASSERT_TRUE(cx > 0 && cx < block.width && cy > 0 && cy < block.height)
                << block.x << "," << block.y << " " << block.width << "x" << block.height;
            const uint8_t* centre = &block.rgba[(static_cast<std::size_t>(cy) * block.width + cx) * 4];
            EXPECT_GT(centre[0], 200);
            EXPECT_GT(centre[1], 200);
            EXPECT_GT(centre[2], 200);
            EXPECT_GT(centre[3], 200);
            saw_block = true;
        }
        EXPECT_TRUE(saw_block);
    }
}

TEST(PlayerView, RefusesWhatIsNotAVideoSayingWhy) {
    struct Case {
        const char* file;
        const char* message;  // null: any
    };
    const Case cases[] = {
        {"not_a_video.mp4", nullptr},
        {"no_such_file.mp4", nullptr},
        {"audio_only.mp4", "No video stream"},
        // A video stream after all: the build lacks its decoder.
        {"no_decoder_avs2.ts", "no decoder for avs2 in this build"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto view = open_player_view(media(c.file));
        ASSERT_FALSE(view.ok());
        EXPECT_FALSE(view.error().message.empty());
        if (c.message) { EXPECT_EQ(view.error().message, c.message); }
    }
}

long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // VmHWM is the kernel's high-water mark of resident memory, in kB. substr(6) cuts off the
        // label, and stol skips the blanks and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    // Where that file does not exist nothing is read, so both readings are 0 and so is their
    // difference.
    return 0;
}

TEST(PlayerView, RefusesPicturesTooLargeBeforeAllocatingThem) {
    // 30 KB of PNG pictures at 16 bits per channel declaring 16000x16000:
    // decoding one would take 1.5 GiB.
    const long peak_before = peak_resident_kib();
    auto view = open_player_view(media("huge_declared.mkv"));
    ASSERT_FALSE(view.ok());
    EXPECT_EQ(view.error().message, "Picture too large");
    EXPECT_EQ(view.error().cause, "16000x16000");
    // The mark does not fall when memory is freed, so a large buffer allocated and dropped while
    // opening would still count. The limit is 131072 KiB, or 128 MiB.
    EXPECT_LT(peak_resident_kib() - peak_before, 128 * 1024) << "KiB of peak memory taken by a refused file";
}

// Area and side are limited separately. 4096 x 4096 and 8192 x 2048 both hold 16777216 pixels and
// pass; 4097 x 4096 holds 4096 more and fails. 8193 x 64 has few pixels but fails on its long
// side.
TEST(PlayerView, PictureSizeLimits) {
    struct Case {
        int width, height;
        bool allowed;
    };
    for (const Case c : {Case{3840, 2160, true}, Case{4096, 2160, true}, Case{2160, 3840, true}, Case{4096, 4096, true},
                         Case{8192, 2048, true}, Case{4097, 4096, false}, Case{8193, 64, false}, Case{64, 8193, false},
                         Case{16000, 16000, false}}) {
        EXPECT_EQ(check_picture_size(c.width, c.height).ok(), c.allowed) << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace tessivo

namespace tessivo {
namespace {

// A named pipe stands in for a share that stops answering: the test writes
// what it likes and then keeps the pipe open without writing more.
class StallingSource {
public:
    // The process id in the name keeps test processes that run at once from sharing a pipe. A
    // bytes_to_send of 0 gives a source that is silent from the start; a count beyond the file's
    // length sends the whole file.
    explicit StallingSource(std::size_t bytes_to_send, const std::string& media = "stream.ts")
        : path_(std::filesystem::temp_directory_path() /
                ("tessivo-stall-" + std::to_string(test::current_process_id()))) {
        std::filesystem::remove(path_);
        const auto writer = test::make_fifo_with_idle_writer(path_);  // a writer that never closes
        EXPECT_TRUE(writer.has_value());
        // A constructor cannot use the ASSERT macros, so a failed pipe leaves -1 here: writes then
        // fail, and feed keeps retrying until the destructor sets quit_.
        writer_fd_ = writer.value_or(-1);
        const auto file = test::media(media);
        data_.resize(std::min<std::size_t>(bytes_to_send, std::filesystem::file_size(file)));
        std::ifstream(file, std::ios::binary).read(data_.data(), static_cast<std::streamsize>(data_.size()));
        writer_ = std::thread([this] { feed(); });
    }
    ~StallingSource() {
        // quit_ must be set before the join, or feed might go on retrying a pipe that nobody
        // reads. The descriptor is closed after the join so that no write hits a closed or reused
        // number.
        quit_ = true;
        writer_.join();
        ::close(writer_fd_);
        std::filesystem::remove(path_);
    }
    std::string path() const { return path_.string(); }

private:
    void feed() {
        std::size_t sent = 0;
        // When everything is sent the thread ends but the descriptor stays open, so the reader
        // sees a pause and not an end of file.
        while (!quit_ && sent < data_.size()) {
            // In pieces that fit Windows' unsigned count.
            const auto piece = static_cast<unsigned>(std::min<std::size_t>(data_.size() - sent, 1u << 16));
            // A write may take only part of the piece, so sent moves by the count returned; zero
            // or a failure leads to a short wait and another try from the same place.
            const auto n = ::write(writer_fd_, data_.data() + sent, piece);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }

    std::filesystem::path path_;
    int writer_fd_ = -1;
    std::vector<char> data_;
    std::atomic<bool> quit_{false};
    std::thread writer_;
};

TEST(PlayerView, OpeningASourceThatSendsNothingTimesOut) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoFifos);
    StallingSource source(0);
    PlayerOptions options;
    options.open_timeout_seconds = 0.5;
    auto view = open_player_view(source.path(), options);
    ASSERT_FALSE(view.ok());
    EXPECT_EQ(view.error().message, "Timed out opening file");
}

TEST(PlayerView, ASourceThatStallsMidwayEndsAndStaysEnded) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoFifos);
    const auto size = std::filesystem::file_size(test::media("stream.ts"));
    StallingSource source(static_cast<std::size_t>(size) / 2);
    PlayerOptions options;
    options.stall_timeout_seconds = 1.0;
    auto view = open_player_view(source.path(), options);
    ASSERT_TRUE(view.ok()) << view.error().detailed();
    PlayerView& v = **view;
    v.start();
    auto seen =
        drive(v, [](const test::Playback& p, ViewState s) { return p.ends_seen == 1 || s == ViewState::Stopped; });
    ASSERT_FALSE(seen.timed_out);
    EXPECT_FALSE(seen.frames.empty());
    EXPECT_EQ(v.state(), ViewState::Stopped) << "a pipe cannot be rewound";
    // Replacing the value destroys the player here, while source still holds the pipe open, so the
    // teardown cannot count on an end of file to release a waiting read. The reference v must not
    // be used after this line.
    view = Error::make("dispose while the demuxer waits on the pipe");
}

// MPEG-TS has no header: the demuxer adds a stream when it first meets it,
// which grows the format's stream table while the decoders run. (Run under
// ThreadSanitizer, this caught decoders reading that table.)
TEST(PlayerView, AStreamAddedWhilePlayingDisturbsNothing) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoFifos);
    const std::string media = "stream_added_late.ts";
    // The whole file is sent, yet the pipe stays open, so playback ends through the stall timeout
    // and not through an end of file.
    StallingSource source(std::filesystem::file_size(test::media(media)), media);
    PlayerOptions options;
    options.stall_timeout_seconds = 1.0;
    auto view = open_player_view(source.path(), options);
    ASSERT_TRUE(view.ok()) << view.error().detailed();
    test::FakeAudioSink sink;
    ASSERT_TRUE(view.value()->attach_audio(sink).ok());
    PlayerView& v = **view;
    v.start();
    auto seen =
        drive(v, [](const test::Playback& p, ViewState s) { return p.ends_seen == 1 || s == ViewState::Stopped; });
    ASSERT_FALSE(seen.timed_out);
    EXPECT_FALSE(seen.frames.empty());
    EXPECT_EQ(seen.ends_seen, 1);
}

}  // namespace
}  // namespace tessivo
