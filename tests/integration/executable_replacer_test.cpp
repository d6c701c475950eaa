// Replacing the installed executable: atomic, with the old file's mode, safe while it runs,
// and with the old one untouched by any failure on the way.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "fakes/run_command.hpp"
#include "fakes/scratch_dir.hpp"
#include "fakes/subprocess.hpp"
#include "platform/plugins/updater/package_installer.hpp"

namespace minro::platform {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing file reads as empty.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A package check that accepts any descriptor it is handed.
const PackageCheck accept_all = [](int) -> Result<> { return {}; };

// Each test gets its own scratch directory with bin/minro a copy of sleep at mode 0751 and a
// package that is a copy of true at mode 0600, so content and mode show which file ended up
// installed.
struct ExecutableReplacerTest : ::testing::Test {
  testing::ScratchDir scratch{"executable_replacer_test"};
  // Declared after scratch, so it is initialised from a directory that already exists.
  fs::path dir = scratch.path();
  fs::path target = dir / "bin" / "minro";
  fs::path package = dir / "download" / "minro-new";

  void SetUp() override {
    fs::create_directories(target.parent_path());
    fs::create_directories(package.parent_path());
    // The old program is a real executable that can be running while it is replaced.
    fs::copy_file("/bin/sleep", target);
    fs::permissions(target, fs::perms(0751));
    fs::copy_file("/bin/true", package);
    fs::permissions(package, fs::perms(0600));
  }

  // Nothing but the installed executable in its directory: no new file left beside it.
  void expect_only_target() const {
    std::vector<std::string> names;
    // The directory should hold one entry, so the listing's unspecified order does not matter.
    for (const auto& entry : fs::directory_iterator(target.parent_path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"minro"});
  }

  void expect_old_one_intact() const {
    EXPECT_EQ(read_file(target), read_file("/bin/sleep"));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0751));
    // sleep 0 exits at once with status 0, showing the file is still a working sleep.
    EXPECT_TRUE(testing::run_checked({target.string(), "0"})) << "the old program still runs";
    expect_only_target();
  }
};

TEST_F(ExecutableReplacerTest, ReplacesTheRunningExecutableWithTheOldModeInOneStep) {
  testing::ChildProcess running({target.string(), "30"});
  ASSERT_GT(running.pid(), 0);
  // Gives the child time to exec the target before it is replaced.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);

  auto installed = make_executable_replacer(target)->install(package, accept_all);
  ASSERT_TRUE(installed) << installed.error().message;

  EXPECT_EQ(read_file(target), read_file("/bin/true"));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0751)) << "the old file's mode, not the package's";
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file renamed into place, not the old one rewritten";
  // Signal 0 only tests that the process still exists; ChildProcess kills it at the end of the
  // test.
  EXPECT_EQ(::kill(running.pid(), 0), 0) << "the running program is untouched";
  EXPECT_TRUE(testing::run_checked({target.string()})) << "the new program runs";
  expect_only_target();
}

TEST_F(ExecutableReplacerTest, ReplacesTheFileALinkPointsAt) {
  auto link = dir / "minro-link";
  // The replacer is handed the link; the link must stay a link while the file it names gets the
  // new content.
  fs::create_symlink(target, link);
  ASSERT_TRUE(make_executable_replacer(link)->install(package, accept_all));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(target), read_file("/bin/true"));
}

TEST_F(ExecutableReplacerTest, AFailureOnTheWayLeavesTheOldOneWorking) {
  struct Case {
    const char* name;
    std::function<Result<>()> install;
    const char* error;
  };
  bool checked = false;
  // The cases run one after another on the same fixture, so each also checks that the earlier
  // failures left nothing behind.
  const Case cases[] = {
      {"the written copy does not verify",
       [&] {
         return make_executable_replacer(target)->install(package, [&](int fd) -> Result<> {
           // The check sees the new file beside the target, complete and flushed.
           checked = ::lseek(fd, 0, SEEK_END) == static_cast<off_t>(fs::file_size("/bin/true"));
           return fail("the update package was refused");
         });
       },
       "the update package was refused"},
      {"the disk fills while writing",
       [&] {
         // A file size limit below the package's size: the write fails half-way.
         struct rlimit old_limit {};
         ::getrlimit(RLIMIT_FSIZE, &old_limit);
         // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
         // test process.
         auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
         struct rlimit small = old_limit;
         // A 4096-byte soft limit, below the size of the copied true, cuts the write short.
         small.rlim_cur = 4096;
         ::setrlimit(RLIMIT_FSIZE, &small);
         auto result = make_executable_replacer(target)->install(package, accept_all);
         ::setrlimit(RLIMIT_FSIZE, &old_limit);
         ::signal(SIGXFSZ, old_handler);
         // Limit and handler are restored before the result is checked, so later runs of the old
         // program are unaffected.
         return result;
       },
       "cannot write the new executable"},
      {"the package is gone",
       [&] { return make_executable_replacer(target)->install(dir / "download" / "missing", accept_all); },
       "cannot open the update package"},
      {"the installed executable is gone",
       [&] { return make_executable_replacer(dir / "bin" / "missing")->install(package, accept_all); },
       "cannot find the installed executable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = c.install();
    ASSERT_FALSE(result);
    // The expected text need only appear somewhere in the message.
    EXPECT_NE(result.error().message.find(c.error), std::string::npos) << result.error().message;
    expect_old_one_intact();
  }
  // Shows the first case's check really ran against the written file.
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace minro::platform
