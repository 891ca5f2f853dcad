/*
 * Checks the update check from the inside out: a JSON body becomes an UpdateResponse or an error,
 * the response becomes an outcome, and a whole HTTP reply or transport error becomes an outcome
 * too. An outcome holds a variant that the tests read as Available, UpToDate or Failed, and
 * failures are told apart by their message prefix. The version cases depend on CURRENT_VERSION
 * comparing equal to 1.0.5, so raising it means revisiting them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "version/update_outcome.h"
#include "version/update_response.h"

namespace tessivo {
namespace {

TEST(ParseUpdateResponse, AcceptsTheDocumentedShapes) {
    struct Case {
        std::string body;
        std::optional<std::string> min_version;
    };
    // A null min_version reads the same as an absent one, and unknown keys, even nested ones, are
    // ignored. The last body is an ordinary literal because its whitespace escapes must become
    // real characters around the object.
    const Case cases[] = {
        {R"({"version":"1.0.6","download_url":"https://x/d"})", std::nullopt},
        {R"({"version":"1.0.6","download_url":"https://x/d","min_version":null})", std::nullopt},
        {R"({"version":"1.0.6","download_url":"https://x/d","min_version":"1.0.0"})", "1.0.0"},
        {R"({"notes":[1,{"a":2}],"version":"1.0.6","download_url":"https://x/d","size":3})", std::nullopt},
        {" \n\t{\"version\":\"1.0.6\",\"download_url\":\"https://x/d\"}\r\n \t", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_update_response(c.body);
        // ASSERT rather than EXPECT, since the lines below dereference the result. The streamed
        // error() is evaluated only when the assertion fails.
        ASSERT_TRUE(parsed.ok()) << c.body << ": " << parsed.error().message;
        EXPECT_EQ(parsed->version, "1.0.6");
        EXPECT_EQ(parsed->download_url, "https://x/d");
        EXPECT_EQ(parsed->min_version, c.min_version);
    }
}

TEST(ParseUpdateResponse, RejectsWrongShapesWithTheReadersDescription) {
    // Covers missing keys, wrong types, trailing text, an unclosed object, a non-object root and a
    // byte that is not valid UTF-8. A min_version that is present but neither string nor null
    // fails the whole body.
    const std::string cases[] = {
        R"({"version":"1.0.6"})",
        R"({"download_url":"https://x/d"})",
        R"({"version":106,"download_url":"https://x/d"})",
        R"({"version":"1.0.6","download_url":null})",
        R"({"version":"1.0.6","download_url":"https://x/d","min_version":105})",
        R"({"version":"1.0.6","download_url":"https://x/d","min_version":["1"]})",
        R"({"version":"1.0.6","download_url":"https://x/d"} x)",
        R"({"version":"1.0.6","download_url":"https://x/d"}{})",
        R"({"version":"1.0.6","download_url":"https://x/d")",
        R"([{"version":"1.0.6","download_url":"https://x/d"}])",
        R"("1.0.6")",
        "",
        "<html>Not here</html>",
        "{\"version\":\"1.0.\xff\",\"download_url\":\"https://x/d\"}",
        std::string(100'000, '['),  // deep nesting from a hostile server
    };
    for (const auto& body : cases) {
        const auto parsed = parse_update_response(body);
        // The cut to 80 characters keeps the 100,000-bracket case from flooding the log.
        ASSERT_FALSE(parsed.ok()) << body.substr(0, 80);
        EXPECT_FALSE(parsed.error().message.empty());
    }
    // A notice whose click could only be refused is not shown at all.
    for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "ftp://x/d",
                                  "/tessivo/setup.exe", "", " https://x/d", "httpsx://x/d"}) {
        // The address is spliced in unescaped, which works only while no case contains a quote or
        // backslash. The rest of the body is valid, so the address alone causes the rejection; the
        // leading-space case shows it is not trimmed first.
        const auto parsed = parse_update_response(R"({"version":"9.0.0","download_url":")" + url + R"("})");
        ASSERT_FALSE(parsed.ok()) << url;
        EXPECT_EQ(parsed.error().message, "download_url is not an http or https address: " + url);
    }
    // The scheme is matched without regard to case.
    EXPECT_TRUE(parse_update_response(R"({"version":"9.0.0","download_url":"HTTP://X/d"})").ok());
    // The message is the reader's own text, e.g. naming the missing key.
    const auto missing = parse_update_response(R"({"version":"1.0.6"})");
    EXPECT_NE(missing.error().message.find("download_url"), std::string::npos) << missing.error().message;
}

struct DecideCase {
    std::string version;
    // Compared as text, so it is the input minus its leading "v"s, not a rebuilt triple: "1.x.6"
    // stays "1.x.6".
    std::optional<std::string> latest;  // none: up to date
};

// "1.x.6" parses to {1, 6, 0}, which beats {1, 0, 5}, while "1.0.5-beta" gives {1, 0, 0} and does
// not. Only lowercase "v" is stripped: "V2.0" keeps an invalid first piece and ends as {0, 0, 0}.
TEST(DecideUpdate, StripsLeadingVsAndComparesWithTheCurrentVersion) {
    const DecideCase cases[] = {
        {"1.0.6", "1.0.6"},           {"v2.0", "2.0"},         {"vvv1.1", "1.1"},        {"1.0.10", "1.0.10"},
        {"1.x.6", "1.x.6"},           {"1.0.5", std::nullopt}, {"v1.0.5", std::nullopt}, {"1.0.4", std::nullopt},
        {"1.0.5-beta", std::nullopt}, {"V2.0", std::nullopt},  {"", std::nullopt},       {"vvvv", std::nullopt},
        {"v 2.0", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto outcome = decide_update(UpdateResponse{c.version, "https://dl.example/t", std::nullopt});
        // Null when another alternative is held; otherwise it points into outcome, which must
        // outlive it.
        const auto* available = std::get_if<UpdateCheckOutcome::Available>(&outcome.v);
        if (!c.latest) {
            EXPECT_TRUE(std::holds_alternative<UpdateCheckOutcome::UpToDate>(outcome.v)) << c.version;
            continue;
        }
        ASSERT_NE(available, nullptr) << c.version;
        EXPECT_EQ(available->info.latest_version, *c.latest);
        EXPECT_EQ(available->info.download_url, "https://dl.example/t");
    }
}

// Returns a copy, so passing a temporary outcome is fine. The placeholder makes a wrong
// alternative show up as a readable mismatch instead of a null dereference.
std::string failure_of(const UpdateCheckOutcome& outcome) {
    const auto* failed = std::get_if<UpdateCheckOutcome::Failed>(&outcome.v);
    return failed ? failed->message : "<not a failure>";
}

TEST(OutcomeFromReply, NamesTheKindOfFailure) {
    EXPECT_EQ(failure_of(outcome_from_reply(Error::make("Could not resolve host: a.invalid"))),
              "Network error: Could not resolve host: a.invalid");
    EXPECT_EQ(failure_of(outcome_from_reply(HttpReply{404, "{}"})), "HTTP error: 404");
    EXPECT_EQ(failure_of(outcome_from_reply(HttpReply{500, ""})), "HTTP error: 500");
    // Even with a JSON body, a 400 is reported by its status.
    EXPECT_EQ(failure_of(outcome_from_reply(HttpReply{400, R"({"version":"9","download_url":"u"})"})),
              "HTTP error: 400");
    const auto parse = failure_of(outcome_from_reply(HttpReply{200, R"({"version":1})"}));
    // rfind with position 0 can match only at the start, making this a prefix test; the size check
    // then requires some detail after the prefix.
    EXPECT_EQ(parse.rfind("Parse error: ", 0), 0u) << parse;
    EXPECT_GT(parse.size(), std::string("Parse error: ").size());
}

TEST(OutcomeFromReply, ASuccessfulBodyIsDecided) {
    const auto newer = outcome_from_reply(HttpReply{200, R"({"version":"v1.2","download_url":"https://d/"})"});
    // Must stop here on failure, because std::get throws if Available is not the held alternative.
    ASSERT_TRUE(std::holds_alternative<UpdateCheckOutcome::Available>(newer.v));
    EXPECT_EQ(std::get<UpdateCheckOutcome::Available>(newer.v).info.latest_version, "1.2");
    const auto same = outcome_from_reply(HttpReply{200, R"({"version":"1.0.5","download_url":"https://d/"})"});
    EXPECT_TRUE(std::holds_alternative<UpdateCheckOutcome::UpToDate>(same.v));
}

}  // namespace
}  // namespace tessivo
