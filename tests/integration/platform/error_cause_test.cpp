// Real platform failures keep the code their source gave: the log can then name it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include <cups/cups.h>

#include <thread>

#include "fakes/scratch_dir.hpp"
#include "platform/core/private_temp_dir.hpp"
#include "platform/core/url.hpp"
#include "platform/shell/url_opener.hpp"
#include "platform/spooler/cups_queues.hpp"

namespace minro::platform {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) saved_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(ErrorCause, ADirectoryThatCannotBeMadeCarriesItsErrno) {
  ScopedEnv tmpdir("TMPDIR", "/proc");  // a directory, but nothing can be made in it
  auto made = PrivateTempDir::create("minro-cause-");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message, "cannot create a temporary directory in /proc: No such file or directory");
  EXPECT_EQ(made.error().kind, ErrorKind::platform);
  EXPECT_EQ(made.error().describe(), made.error().message + " (errno 2)");
}

TEST(ErrorCause, ACupsServerThatIsNotThereGivesLibcupsStatus) {
  ScopedEnv server("CUPS_SERVER", "/nonexistent/minro-no-such.sock");
  Result<std::vector<CupsQueue>> listed;
  std::thread([&] { listed = cups_queues(); }).join();  // a new thread's libcups reads CUPS_SERVER afresh
  ASSERT_FALSE(listed);
  EXPECT_TRUE(listed.error().message.starts_with("the CUPS server /nonexistent/minro-no-such.sock did not answer: "))
      << listed.error().message;
  EXPECT_EQ(listed.error().kind, ErrorKind::platform);
  EXPECT_EQ(
      listed.error().cause,
      (ErrorCause{
          ErrorCause::Source::cups, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, {}, "server-error-service-unavailable"}))
      << listed.error().describe();
}

TEST(ErrorCause, AnAddressNoProgramCanOpenKeepsGiosError) {
  // A desktop with no programs at all (GLib reads these at its first lookup, which this is).
  testing::ScratchDir root("error-cause-desktop");
  std::filesystem::create_directories(root / "empty");
  const std::string empty = (root / "empty").string();
  ScopedEnv data("XDG_DATA_HOME", empty), config("XDG_CONFIG_HOME", empty), data_dirs("XDG_DATA_DIRS", empty),
      config_dirs("XDG_CONFIG_DIRS", empty);
  auto opened = make_desktop_url_opener()->open(*Url::parse("tel:+4930123456"));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "no program is set to open x-scheme-handler/tel on this desktop");
  EXPECT_EQ(opened.error().kind, ErrorKind::unavailable);
  EXPECT_EQ(opened.error().describe(), opened.error().message + " (GError g-io-error-quark 15)");
}

}  // namespace
}  // namespace minro::platform
