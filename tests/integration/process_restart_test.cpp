// Restart for real: this test program runs a copy of itself as "the program"; that copy
// replaces its own executable file the way an update does, then invokes restart through
// the process plugin. The restarted process must run the new file with the same arguments,
// and the first one must end.
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "fakes/headless_app.hpp"
#include "fakes/scratch_dir.hpp"
#include "fakes/subprocess.hpp"
#include "platform/plugins/process/process_plugin.hpp"
#include "platform/plugins/running_program.hpp"
#include "platform/plugins/updater/package_installer.hpp"

namespace minro::platform {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view child_flag = "--restart-child";

struct RunRecord {
  long pid = 0;
  std::string executable;
  unsigned long inode = 0;
  std::vector<std::string> arguments;
};

void write_record(const fs::path& file) {
  auto arguments = running_arguments();
  struct stat self {};
  ::stat("/proc/self/exe", &self);
  std::ofstream out(file.string() + ".tmp");
  out << ::getpid() << '\n' << fs::read_symlink("/proc/self/exe").string() << '\n' << self.st_ino << '\n';
  for (const auto& a : arguments.value_or(std::vector<std::string>{})) out << a << '\n';
  out.close();
  fs::rename(file.string() + ".tmp", file);
}

std::optional<RunRecord> read_record(const fs::path& file) {
  std::ifstream in(file);
  RunRecord record;
  if (!(in >> record.pid)) return std::nullopt;
  in.ignore();
  std::getline(in, record.executable);
  in >> record.inode;
  in.ignore();
  for (std::string line; std::getline(in, line);) record.arguments.push_back(line);
  return record;
}

// The program run by the test. First run: set up, replace the executable, restart.
// Second run (the restarted one): record itself and end.
int restart_child(const fs::path& dir) {
  if (fs::exists(dir / "first")) {
    write_record(dir / "second");
    return 0;
  }
  testing::HeadlessApp headless;
  AppBuilder builder;
  builder.plugin(std::make_unique<ProcessPlugin>());
  if (!headless.build(builder)) return 2;
  auto page = headless.open_window("main");
  write_record(dir / "first");
  auto replaced =
      make_executable_replacer(dir / "program")->install("/proc/self/exe", [](int) -> Result<> { return {}; });
  if (!replaced) return 3;
  auto answer = page->invoke("plugin:process|restart", Json::object());
  if (!answer.ok) {
    std::ofstream(dir / "error") << answer.json;
    return 4;
  }
  return headless.app->run();
}

TEST(ProcessRestart, StartsTheReplacedExecutableWithTheSameArgumentsAndEndsTheOldProcess) {
  testing::ScratchDir scratch("process_restart_test");
  const fs::path& dir = scratch.path();
  auto program = dir / "program";
  fs::copy_file("/proc/self/exe", program);
  fs::permissions(program, fs::perms(0755));
  // The restarted process is the first one's child; adopt it when the first one ends.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

  const std::vector<std::string> arguments{program.string(), std::string(child_flag), dir.string(), "two words"};
  testing::ChildProcess first(arguments);
  ASSERT_GT(first.pid(), 0);
  long first_pid = first.pid();
  EXPECT_EQ(first.wait(), 0) << "the first process ended by itself after starting the new one";

  std::optional<RunRecord> second;
  for (int i = 0; i < 400 && !second; ++i) {
    second = read_record(dir / "second");
    if (!second) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  auto first_record = read_record(dir / "first");
  ASSERT_TRUE(first_record);
  ASSERT_TRUE(second) << "the restarted process did not run";
  EXPECT_EQ(first_record->pid, first_pid);
  EXPECT_NE(second->pid, first_pid);
  EXPECT_EQ(second->executable, program.string()) << "the new file at the same path, not the deleted old one";
  EXPECT_NE(second->inode, first_record->inode);
  EXPECT_EQ(second->arguments, arguments);
  EXPECT_EQ(first_record->arguments, arguments);

  int status = 0;
  pid_t reaped = 0;
  for (int i = 0; i < 400 && reaped == 0; ++i) {
    reaped = ::waitpid(static_cast<pid_t>(second->pid), &status, WNOHANG);
    if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(reaped, second->pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace minro::platform

int main(int argc, char** argv) {
  if (argc >= 3 && argv[1] == minro::platform::child_flag) return minro::platform::restart_child(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
