// The status screen drawn headless: its rows in their colours, as many as
// fit from the scrolled-to row, and where the view is in the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imgui_harness.h"
#include "ui/status_screen.h"

namespace tessivo {
namespace {

using testing::ImGuiHarness;

std::vector<StatusRow> many_rows(size_t count) {
    std::vector<StatusRow> rows{{StatusRowKind::Heading, "Videos: many"}};
    for (size_t i = 1; i < count; ++i) rows.push_back({StatusRowKind::Plain, "video " + std::to_string(i) + ".mp4"});
    return rows;
}

TEST(StatusScreenDrawn, ShowsItsRowsWithProblemsInRedAndReturnsNoActions) {
    ImGuiHarness ui;
    const std::vector<StatusRow> rows{
        {StatusRowKind::Heading, "Videos: 2"},
        {StatusRowKind::Plain, "good.mp4  0:10.0  640x360  h264  sound aac"},
        {StatusRowKind::Problem, "cut.mp4  will not play: cut short"},
    };
    Actions out{Action::RowUp{}};
    ui.frame([&] { out = draw_status_screen(rows, 0); });
    EXPECT_TRUE(out.empty());
    for (const StatusRow& row : rows) EXPECT_TRUE(ui.shows(row.text)) << row.text << "\nin:\n" << ui.text();
    EXPECT_TRUE(ui.shows("Rows 1-3 of 3"));
    EXPECT_TRUE(ui.drew_color(255, 0, 0)) << "the red line";

    ui.frame([&] { draw_status_screen({rows[0], rows[1]}, 0); });
    EXPECT_FALSE(ui.drew_color(255, 0, 0)) << "red only for a problem";
}

TEST(StatusScreenDrawn, ScrollingShowsLaterRowsAsFarAsTheyFit) {
    ImGuiHarness ui;  // 1080 high: some 36 rows fit
    const auto rows = many_rows(200);
    ui.frame([&] { draw_status_screen(rows, 0); });
    EXPECT_TRUE(ui.shows("video 20.mp4"));
    EXPECT_FALSE(ui.shows("video 60.mp4")) << "past the bottom";

    ui.frame([&] { draw_status_screen(rows, 150); });
    EXPECT_FALSE(ui.shows("Videos: many"));
    EXPECT_FALSE(ui.shows("video 149.mp4"));
    EXPECT_TRUE(ui.shows("video 150.mp4"));
    EXPECT_TRUE(ui.shows("Rows 151-"));

    ui.frame([&] { draw_status_screen(rows, 5000); });
    EXPECT_TRUE(ui.shows("video 199.mp4")) << "a row past the end shows the last";

    ImGuiHarness small({640, 200});
    small.frame([&] { draw_status_screen(rows, 0); });
    EXPECT_TRUE(small.shows("Videos: many")) << "at least a row in a small window";
    small.frame([&] { draw_status_screen({}, 0); });
    EXPECT_TRUE(small.shows("No rows"));
}

}  // namespace
}  // namespace tessivo
