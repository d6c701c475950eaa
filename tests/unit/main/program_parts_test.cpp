#include <gtest/gtest.h>

#include "fakes/headless_app.hpp"
#include "main/app_main.hpp"

namespace minro {
namespace {

TEST(ProgramParts, TheUpdaterAndProcessPluginsSetUpOnTheBuiltInConfiguration) {
  auto parts = program_parts();
  ASSERT_TRUE(parts.updater_plugin);
  ASSERT_TRUE(parts.process_plugin);
  auto updater = parts.updater_plugin();
  auto process = parts.process_plugin();
  EXPECT_EQ(updater->name(), "updater");
  EXPECT_EQ(process->name(), "process");

  // The built-in endpoint and public key are accepted; nothing is fetched at set-up.
  testing::HeadlessApp headless;
  platform::AppBuilder builder;
  builder.plugin(std::move(updater)).plugin(std::move(process));
  auto built = headless.build(builder);
  EXPECT_TRUE(built) << built.error().message;
}

}  // namespace
}  // namespace minro
