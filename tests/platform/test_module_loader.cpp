#include <gtest/gtest.h>

#include "modules/module_loader.h"

namespace tessivo {
namespace {

// No library of this name may exist where the loader looks, or the test below fails.
constexpr modules::Module kMissing{"tessivo-no-such-module.so", "tessivo_no_such_module_table"};

TEST(ModuleLoader, AMissingModuleIsAnErrorNamingIt) {
    auto table = load_module(kMissing);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().message, "Failed to load tessivo-no-such-module.so");
    EXPECT_FALSE(table.error().cause.empty());
    // The outcome is kept: a second caller gets the same error without another load.
    auto again = load_module(kMissing);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().cause, table.error().cause);
}

TEST(ModuleLoader, OnlyATableOfThisLayoutAndBuildIsAccepted) {
    struct Case {
        const char* what;
        uint32_t version;
        const char* stamp;
        const char* cause_part;  // null: accepted
    } cases[] = {
        {"same build", modules::kTableVersion, "1.0.5+abc", nullptr},
        {"other layout", modules::kTableVersion + 1, "1.0.5+abc", "layout"},
        {"other build", modules::kTableVersion, "1.0.5+def", "(1.0.5+def) than the kiosk (1.0.5+abc)"},
        {"no stamp", modules::kTableVersion, nullptr, "another build"},
    };
    for (const Case& c : cases) {
        // The table is checked without loading anything, with the kiosk's own stamp passed in as
        // the last argument. A null stamp must be refused, not read as text.
        modules::ModuleTable table;
        table.version = c.version;
        table.build_stamp = c.stamp;
        const Status checked = check_module_table(modules::kPlayer, table, "1.0.5+abc");
        if (!c.cause_part) {
            EXPECT_TRUE(checked) << c.what;
            // An accepted table has no error to look into.
            continue;
        }
        ASSERT_FALSE(checked) << c.what;
        EXPECT_EQ(checked.error().message, "Failed to load tessivo-player.so") << c.what;
        EXPECT_NE(checked.error().cause.find(c.cause_part), std::string::npos)
            << c.what << ": " << checked.error().cause;
    }
}

}  // namespace
}  // namespace tessivo
