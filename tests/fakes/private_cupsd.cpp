/*
 * Starts and stops a private cupsd through a shell script, and points this process's CUPS clients
 * at it by replacing CUPS_SERVER and HOME. The old values are saved before they are replaced and
 * restored by the destructor. The socket path and home directory come from the script's start
 * output. A gtest environment keeps one instance in a file-level pointer for the whole test
 * program. It also keeps the reason a start failed, which the require macro prints.
 */
#include "fakes/private_cupsd.hpp"

#include <cups/cups.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "fakes/private_network.hpp"
#include "fakes/run_command.hpp"

namespace minro::testing {

namespace {

std::optional<std::string> getenv_text(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// A variable that was unset before is unset again, rather than set to an empty value.
void restore_env(const char* name, const std::optional<std::string>& value) {
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}

std::unique_ptr<PrivateCupsd> shared_cupsd;
// This text is what private_cupsd_failure() reports when no environment has tried to start the
// daemon.
std::string shared_failure = "not started";

}  // namespace

platform::Result<std::unique_ptr<PrivateCupsd>> PrivateCupsd::start() {
  if (geteuid() != 0) return platform::fail("needs root");
  // mkdtemp replaces the XXXXXX in place, so `pattern` then holds the path of the new directory.
  char pattern[] = "/tmp/minro-cupsd-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return platform::fail("mkdtemp failed");
  // Plain new is used because the constructor is private, which std::make_unique cannot reach.
  std::unique_ptr<PrivateCupsd> cupsd(new PrivateCupsd());
  cupsd->script_ = std::string(MINRO_SOURCE_DIR) + "/tests/support/private_cupsd.sh";
  cupsd->directory_ = pattern;
  // The script stops the daemons by itself should this process end without the destructor.
  setenv("MINRO_CUPSD_OWNER_PID", std::to_string(getpid()).c_str(), 1);
  auto started = run_checked({"bash", cupsd->script_, "start", cupsd->directory_});
  // The owner variable is set only around the start call, so the script and the daemons it starts
  // inherit it, but children started later do not.
  unsetenv("MINRO_CUPSD_OWNER_PID");
  if (!started) return std::unexpected(started.error());
  std::istringstream lines(*started);
  for (std::string line; std::getline(lines, line);) {
    // 12 and 5 are the lengths of "CUPS_SERVER=" and "HOME="; if a key appears again, the later
    // line wins.
    if (line.starts_with("CUPS_SERVER=")) cupsd->socket_ = line.substr(12);
    if (line.starts_with("HOME=")) cupsd->home_ = line.substr(5);
  }
  if (cupsd->socket_.empty() || cupsd->home_.empty()) return platform::fail("unexpected start output: " + *started);
  cupsd->saved_cups_server_ = getenv_text("CUPS_SERVER");
  cupsd->saved_home_ = getenv_text("HOME");
  setenv("CUPS_SERVER", cupsd->socket_.c_str(), 1);
  setenv("HOME", cupsd->home_.c_str(), 1);
  cupsSetServer(nullptr);  // this thread's libcups reads CUPS_SERVER again
  return cupsd;
}

PrivateCupsd::~PrivateCupsd() {
  (void)run_command({"bash", script_, "stop", directory_});
  restore_env("CUPS_SERVER", saved_cups_server_);
  restore_env("HOME", saved_home_);
  cupsSetServer(nullptr);
}

platform::Result<std::string> PrivateCupsd::run(const std::vector<std::string>& argv) const {
  return run_checked(argv);
}

platform::Result<> PrivateCupsd::add_queue(const std::string& name, const std::string& device_uri,
                                           const std::string& model) const {
  // -E enables the queue and lets it accept jobs as soon as it is added.
  auto added = run({"lpadmin", "-p", name, "-E", "-v", device_uri, "-m", model});
  if (!added) return std::unexpected(added.error());
  return {};
}

platform::Result<> PrivateCupsd::start_ipp_everywhere_printer(const std::string& name, std::uint16_t port) const {
  auto started = run_checked({"bash", script_, "ippeve", directory_, name, std::to_string(port)});
  if (!started) return std::unexpected(started.error());
  return {};
}

void PrivateCupsdEnvironment::SetUp() {
  // The namespace is entered before the daemon starts, because only processes started after
  // entering it are moved into it.
  if (private_network_) {
    if (auto entered = enter_private_network(); !entered) {
      // On this path no cupsd is started; private_cupsd() then returns null and the macro fails
      // the test with this reason.
      shared_failure = "no private network: " + entered.error().message;
      return;
    }
  }
  auto started = PrivateCupsd::start();
  if (!started) {
    shared_failure = started.error().message;
    return;
  }
  shared_cupsd = std::move(*started);
}

// Destroying the instance here stops the daemons and restores CUPS_SERVER and HOME before the test
// program ends.
void PrivateCupsdEnvironment::TearDown() { shared_cupsd.reset(); }

PrivateCupsd* private_cupsd() { return shared_cupsd.get(); }
const std::string& private_cupsd_failure() { return shared_failure; }

}  // namespace minro::testing
