#include <gtest/gtest.h>

#include <string>

#include "version/version.h"

namespace tessivo {
namespace {

struct VersionCase {
    std::string text;
    VersionTriple expected;
};

TEST(ParseVersion, KeepsOnlyPlainUnsignedPieces) {
    const VersionCase cases[] = {
        {"1.0.5", {1, 0, 5}},
        {"1.0.10", {1, 0, 10}},
        {"2.0", {2, 0, 0}},
        {"7", {7, 0, 0}},
        {"", {0, 0, 0}},
        {"...", {0, 0, 0}},
        {"1.0.5-beta", {1, 0, 0}},  // "5-beta" is skipped, not read as 5
        {"1.x.6", {1, 6, 0}},       // skipped pieces shift the later ones
        {"v2.0", {0, 0, 0}},        // "v2" is not a number; callers strip the "v"
        {"+1.+2.+3", {1, 2, 3}},
        {"+.1", {1, 0, 0}},  // a lone "+" has no digits
        {"++1.2", {2, 0, 0}},
        {"-1.2.3", {2, 3, 0}},
        {" 1.2 .3", {3, 0, 0}},  // spaces make a piece invalid
        {"1.2.3\n", {1, 2, 0}},
        {"4294967295.0.1", {4294967295u, 0, 1}},
        {"4294967296.1.2", {1, 2, 0}},  // overflow skips the piece
        {"99999999999999999999.3", {3, 0, 0}},
        {"0001.002.0003", {1, 2, 3}},
        {"1.2.3.4.5", {1, 2, 3}},
        {"1..2", {1, 2, 0}},
        {"1.2.3.", {1, 2, 3}},
        {"1,2.3", {3, 0, 0}},
        {"\xEF\xBC\x91.2", {2, 0, 0}},  // a full-width digit is not a digit
    };
    for (const auto& c : cases) { EXPECT_EQ(parse_version(c.text), c.expected) << '"' << c.text << '"'; }
}

TEST(ParseVersion, HugeTextIsParsedPieceByPiece) {
    // Megabytes of dots and junk from a hostile server: linear, no blow-up.
    std::string text = "3." + std::string(2'000'000, '.') + std::string(2'000'000, 'x') + ".4";
    EXPECT_EQ(parse_version(text), (VersionTriple{3, 4, 0}));
    EXPECT_EQ(parse_version(std::string(1'000'000, '0') + "7.1"), (VersionTriple{7, 1, 0}));
}

TEST(IsNewerVersion, ComparesNumericallyAndOnlyStrictlyGreater) {
    struct Case {
        const char* latest;
        bool newer;
    };
    const Case cases[] = {
        {"1.0.6", true},  {"1.0.10", true},   {"1.1", true},      {"2.0", true},
        {"1.0.5", false}, {"1.0.4", false},   {"1.0.5.9", false}, {"1.0.5-beta", false},
        {"1.x.6", true},  {"0.99.99", false}, {"", false},        {"1.0.05", false},
    };
    for (const auto& c : cases) { EXPECT_EQ(is_newer_version(c.latest, CURRENT_VERSION), c.newer) << c.latest; }
}

}  // namespace
}  // namespace tessivo
