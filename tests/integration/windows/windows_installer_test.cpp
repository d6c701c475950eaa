// The Windows installer, which only a Windows build compiles (and so runs this test).
#include <gtest/gtest.h>

#include "platform/plugins/updater/package_installer.hpp"

namespace minro::platform {
namespace {

const PackageCheck accept_all = [](int) -> Result<> { return {}; };

TEST(WindowsInstaller, CannotRunHereAndSaysWhatItWouldRun) {
  auto result = make_windows_installer("passive")->install("/tmp/minro-0.7.0.msi", accept_all);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("msiexec.exe /i"), std::string::npos) << result.error().message;
  EXPECT_NE(result.error().message.find("minro-0.7.0.msi /passive"), std::string::npos) << result.error().message;
  EXPECT_NE(result.error().message.find("run only on Windows"), std::string::npos);
}

}  // namespace
}  // namespace minro::platform
