// Replaces an executable file atomically: the new content is written beside it in the same
// directory, flushed to disk, given the old file's mode, checked, and renamed over the old
// one. Until the rename the old file is untouched; a failure at any step removes the new
// file and leaves the old one as it was.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <fmt/format.h>

#include "platform/core/unique_fd.hpp"
#include "platform/plugins/running_program.hpp"
#include "platform/plugins/updater/package_installer.hpp"

namespace minro::platform {
namespace {

std::unexpected<Error> os_failure(std::string_view what) { return fail_errno(what, errno); }

// The new file beside the target, removed unless it has been renamed into place.
class StagedFile {
 public:
  StagedFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() {
    if (!placed_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  int close() { return fd_.close(); }
  void placed() { placed_ = true; }

 private:
  std::string path_;
  UniqueFd fd_;
  bool placed_ = false;
};

Result<> copy_all(int from, int to) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure("cannot read the update package");
    if (n == 0) return {};
    for (ssize_t written = 0; written < n;) {
      ssize_t w = ::write(to, buffer.data() + written, static_cast<std::size_t>(n - written));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return os_failure("cannot write the new executable");
      written += w;
    }
  }
}

class ExecutableReplacer final : public PackageInstaller {
 public:
  explicit ExecutableReplacer(std::filesystem::path target) : target_(std::move(target)) {}

  Result<> install(const std::filesystem::path& package, const PackageCheck& check) override {
    std::error_code error;
    // Replace the file itself, not a link that points at it.
    auto target = std::filesystem::canonical(target_, error);
    if (error)
      return fail_errno(fmt::format("cannot find the installed executable {}", target_.string()), error.value());
    struct stat old_file {};
    if (::stat(target.c_str(), &old_file) != 0) return os_failure("cannot read the installed executable");
    if (!S_ISREG(old_file.st_mode)) return fail(fmt::format("{} is not a regular file", target.string()));

    UniqueFd source(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) return os_failure("cannot open the update package");

    std::string pattern =
        (target.parent_path() / fmt::format(".{}.update-XXXXXX", target.filename().string())).string();
    int staged_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (staged_fd < 0) return os_failure("cannot create the new executable beside the installed one");
    StagedFile staged(pattern, staged_fd);

    if (auto copied = copy_all(source.get(), staged.fd()); !copied) return copied;
    if (::fsync(staged.fd()) != 0) return os_failure("cannot flush the new executable to disk");
    // What is renamed into place is what was checked: the bytes on disk beside the target.
    if (auto checked = check(staged.fd()); !checked) return checked;
    if (::fchmod(staged.fd(), old_file.st_mode & 07777) != 0) return os_failure("cannot set the new executable's mode");
    if (staged.close() != 0) return os_failure("cannot write the new executable");
    if (::rename(staged.path().c_str(), target.c_str()) != 0)
      return os_failure("cannot put the new executable in place");
    staged.placed();

    // Make the rename itself durable. The new file is in place either way, so a failure
    // here is not reported as a failed install.
    UniqueFd directory(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
    return {};
  }

  Result<> check_replaceable() const override {
    std::error_code error;
    auto target = std::filesystem::canonical(target_, error);
    if (error) return {};  // install says what is wrong with the target
    // The new file is made beside the old one and renamed over it: both need the folder.
    auto folder = target.parent_path();
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0) return {};
    int reason = errno;
    if (reason != EACCES && reason != EPERM && reason != EROFS) return {};
    return fail_errno(
        fmt::format("{} cannot be replaced: its folder {} is not writable", target.string(), folder.string()), reason);
  }

 private:
  std::filesystem::path target_;
};

}  // namespace

std::unique_ptr<PackageInstaller> make_executable_replacer(std::filesystem::path target) {
  return std::make_unique<ExecutableReplacer>(std::move(target));
}

Result<std::unique_ptr<PackageInstaller>> make_package_installer(InstallerInputs inputs) {
  // Named now, before an install can replace the file and leave the link pointing at the old one.
  auto executable = inputs.executable ? Result<std::filesystem::path>(*inputs.executable) : running_executable();
  if (!executable) return std::unexpected(executable.error());
  return make_executable_replacer(std::move(*executable));
}

}  // namespace minro::platform
