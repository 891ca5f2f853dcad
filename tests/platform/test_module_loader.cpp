#include <gtest/gtest.h>

#include "platform/module_loader.h"

namespace tessivo {
namespace {

TEST(ModuleLoader, AMissingModuleIsAnErrorNamingIt) {
    auto entry = load_module_entry("tessivo-no-such-module.so", "entry");
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error().message, "Failed to load tessivo-no-such-module.so");
    EXPECT_NE(entry.error().cause.find("tessivo-no-such-module.so"), std::string::npos);
}

}  // namespace
}  // namespace tessivo
