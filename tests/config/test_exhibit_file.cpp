// exhibit.json: absent means every feature off; a file that is broken or holds
// a wrong value leaves them off too, with the reason and its position.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/exhibit_settings.h"
#include "support/scratch_folder.h"
#include "support/test_os.h"

namespace tessivo {
namespace {

using test::ScratchFolder;

struct GoodCase {
    const char* name;
    std::string text;
    std::function<void(SoundSettings&)> expected_change;  // applied to the defaults
    std::vector<std::string> warnings;
};

TEST(ExhibitFile, GoodFilesAndTheirWarnings) {
    const GoodCase cases[] = {
        {"an empty object turns nothing on", "{}", [](SoundSettings&) {}, {}},
        {"every sound key",
         R"({"sound": {"volume": 0.25, "max_volume": 0.75, "device": "HDMI", "normalize": true,)"
         R"( "target_lufs": -16, "max_boost_db": 6.5}})",
         [](SoundSettings& s) {
             s.volume = 0.25;
             s.max_volume = 0.75;
             s.device = "HDMI";
             s.normalize = true;
             s.target_lufs = -16.0;
             s.max_boost_db = 6.5;
         },
         {}},
        {"the range ends are allowed",
         R"({"sound": {"volume": 0, "max_volume": 1, "max_boost_db": 0}})",
         [](SoundSettings& s) {
             s.volume = 0.0;
             s.max_boost_db = 0.0;
         },
         {}},
        {"a volume above the ceiling is clamped to it",
         "{\"sound\": {\"volume\": 0.5, \"max_volume\": 0.4}}",
         [](SoundSettings& s) {
             s.volume = 0.4;
             s.max_volume = 0.4;
         },
         {R"("sound.volume" 0.5 is above "sound.max_volume" 0.4: 0.4 is used)"}},
        {"unknown keys at both levels are ignored, each named once",
         "{\"lights\": {\"videos\": []},\n \"sound\": {\"volume\": 0.3, \"bass\": 2}}",
         [](SoundSettings& s) { s.volume = 0.3; },
         {R"(unknown key "lights" ignored at line 1, column 9)",
          R"(unknown key "sound.bass" ignored at line 2, column 32)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        const auto parsed = parse_exhibit_settings(c.text, warnings);
        ASSERT_TRUE(parsed.ok()) << parsed.error().detailed();
        ExhibitSettings expected;
        expected.present = true;
        c.expected_change(expected.sound);
        EXPECT_EQ(*parsed, expected);
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST(ExhibitFile, BrokenFilesAndWrongValuesFailWithTheirPosition) {
    const std::pair<std::string, std::string> cases[] = {
        {"{\n  \"sound\": {\"volume\": 0.5,}\n}", "at line 2, column 27"},
        {"[]", "expected an object, found an array at line 1, column 2"},
        {R"({"sound": 0.5})", R"(invalid type for "sound": expected an object, found number 0.5 at line 1, column 13)"},
        {R"({"sound": {"volume": "loud"}})",
         R"(invalid type for "sound.volume": expected a number, found a string at line 1, column 27)"},
        {R"({"sound": {"device": 1}})",
         R"(invalid type for "sound.device": expected a string, found integer 1 at line 1, column 22)"},
        {R"({"sound": {"normalize": "yes"}})",
         R"(invalid type for "sound.normalize": expected a boolean, found a string at line 1, column 29)"},
        {R"({"sound": {"volume": 1.5}})", R"("sound.volume" must be from 0 to 1, found 1.5 at line 1, column 24)"},
        {R"({"sound": {"max_volume": -0.1}})",
         R"("sound.max_volume" must be from 0 to 1, found -0.1 at line 1, column 29)"},
        {R"({"sound": {"volume": 1e999}})", "number overflow parsing '1e999' at line 1, column 27"},
        {R"({"sound": {"target_lufs": 3}})", R"("sound.target_lufs" must be from -70 to -5, found 3)"},
        {R"({"sound": {"max_boost_db": 100}})", R"("sound.max_boost_db" must be from 0 to 40, found 100)"},
        {R"({"sound": {"volume": 0.1, "volume": 0.2}})", "duplicate key"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        std::vector<std::string> warnings;
        const auto parsed = parse_exhibit_settings(text, warnings);
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error().message.find(reason), std::string::npos) << parsed.error().message;
        EXPECT_TRUE(warnings.empty());
    }
}

TEST(ExhibitFile, TheAttractLoopAndTheRuleForScansWhilePlaying) {
    std::vector<std::string> warnings;
    const auto full = parse_exhibit_settings(
        R"({"attract": {"videos": ["loop.mp4", "Ausstellung \u00e4.mp4"], "volume": 0.2, "show_logo": true},)"
        R"( "while_playing": "switch"})",
        warnings);
    ASSERT_TRUE(full.ok()) << full.error().detailed();
    EXPECT_EQ(full->attract, (AttractSettings{{"loop.mp4", "Ausstellung \u00e4.mp4"}, 0.2, true}));
    EXPECT_EQ(full->while_playing, WhilePlaying::Switch);
    EXPECT_TRUE(warnings.empty());

    const std::pair<const char*, WhilePlaying> rules[] = {
        {R"({})", WhilePlaying::Ignore},
        {R"({"while_playing": "ignore"})", WhilePlaying::Ignore},
        {R"({"while_playing": "restart"})", WhilePlaying::Restart},
    };
    for (const auto& [text, rule] : rules) {
        const auto parsed = parse_exhibit_settings(text, warnings);
        ASSERT_TRUE(parsed.ok()) << text;
        EXPECT_EQ(parsed->while_playing, rule) << text;
        EXPECT_EQ(parsed->attract, AttractSettings{}) << text;  // no videos: the loop is off
    }

    const std::pair<std::string, std::string> broken[] = {
        {R"({"attract": {"videos": "loop.mp4"}})",
         R"(invalid type for "attract.videos": expected an array, found a string at line 1, column 33)"},
        {R"({"attract": {"videos": ["a.mp4", 2]}})",
         R"(invalid type for "attract.videos": expected an array of strings, found integer 2 at line 1, column 34)"},
        {R"({"attract": {"videos": [""]}})", R"("attract.videos" holds an empty name at line 1, column 26)"},
        {R"({"attract": {"volume": 2}})", R"("attract.volume" must be from 0 to 1, found 2)"},
        {R"({"attract": {"show_logo": 1}})", R"(invalid type for "attract.show_logo": expected a boolean)"},
        {R"({"attract": []})", R"(invalid type for "attract": expected an object)"},
        {R"({"while_playing": "skip"})",
         R"("while_playing" must be "ignore", "switch" or "restart", found "skip" at line 1, column 24)"},
        {R"({"while_playing": true})", R"(invalid type for "while_playing": expected a string)"},
    };
    for (const auto& [text, reason] : broken) {
        SCOPED_TRACE(text);
        const auto parsed = parse_exhibit_settings(text, warnings);
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error().message.find(reason), std::string::npos) << parsed.error().message;
    }
    EXPECT_TRUE(warnings.empty());
}

TEST(ExhibitFile, ReadingTheFileTurnsEverythingOffUnlessItIsGood) {
    ScratchFolder dir;
    const std::string path = dir.path("exhibit.json");

    // Not there: off, and no error unless the operator named it.
    auto reading = read_exhibit_file(path, false);
    EXPECT_FALSE(reading.settings.present);
    EXPECT_FALSE(reading.error);
    reading = read_exhibit_file(path, true);
    EXPECT_FALSE(reading.settings.present);
    ASSERT_TRUE(reading.error);
    EXPECT_EQ(reading.error->message, "Failed to read exhibit file: " + path);

    // A byte-order mark is read past, and positions count as without it.
    dir.write("exhibit.json", "\xEF\xBB\xBF{\"sound\": {\"volume\": 0.2}}");
    reading = read_exhibit_file(path, false);
    ASSERT_FALSE(reading.error) << reading.error->detailed();
    EXPECT_TRUE(reading.settings.present);
    EXPECT_EQ(reading.settings.sound.volume, 0.2);
    dir.write("exhibit.json", "\xEF\xBB\xBF{\"sound\": {\"volume\": true}}");
    reading = read_exhibit_file(path, false);
    ASSERT_TRUE(reading.error);
    EXPECT_EQ(reading.error->message, "Failed to parse exhibit file: " + path);
    EXPECT_NE(reading.error->cause.find("line 1, column 25"), std::string::npos) << reading.error->cause;
    EXPECT_FALSE(reading.settings.present);

    // A warning found before a later error is not reported: the file is not used.
    dir.write("exhibit.json", R"({"later": 1, "sound": {"volume": -1}})");
    reading = read_exhibit_file(path, false);
    EXPECT_TRUE(reading.error);
    EXPECT_TRUE(reading.warnings.empty());
}

TEST(ExhibitFile, AFifoOrAHugeFileIsRefusedUnread) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoFifos);
    ScratchFolder dir;
    ASSERT_TRUE(test::make_fifo(dir.path("fifo.json")));
    test::write_file(dir.path("huge.json"), "");
    std::filesystem::resize_file(dir.path("huge.json"), uint64_t{1} << 30);
    for (const char* name : {"fifo.json", "huge.json"}) {
        SCOPED_TRACE(name);
        const auto reading = read_exhibit_file(dir.path(name), false);
        ASSERT_TRUE(reading.error);
        EXPECT_FALSE(reading.settings.present);
    }
}

TEST(ExhibitFile, TheVolumeIsTheFilesElseTheFixedOneNeverAboveTheCeiling) {
    ExhibitSettings exhibit;
    EXPECT_EQ(sound_volume(exhibit, 0.5), 0.5);  // no file: exactly as without one
    exhibit.sound.max_volume = 0.3;
    EXPECT_EQ(sound_volume(exhibit, 0.5), 0.5);  // not present: its ceiling is not either
    exhibit.present = true;
    EXPECT_EQ(sound_volume(exhibit, 0.5), 0.3);  // the fixed level is held to the ceiling too
    exhibit.sound.volume = 0.2;
    EXPECT_EQ(sound_volume(exhibit, 0.5), 0.2);
}

}  // namespace
}  // namespace tessivo
