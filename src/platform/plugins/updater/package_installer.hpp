// Installing a downloaded update package, behind one interface for every platform.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/result.hpp"

namespace minro::platform {

// Answers whether the open file holds exactly the signed package.
using PackageCheck = std::function<Result<>(int fd)>;

class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  // Installs the package file. The installed program stays intact when this fails, and
  // nothing that `check` refuses is installed or run.
  virtual Result<> install(const std::filesystem::path& package, const PackageCheck& check) = 0;
  // An error when this user can never install here (the program lives in a folder the
  // user may not write, as a system package does), so nothing needs to be fetched.
  virtual Result<> check_replaceable() const = 0;
};

// What the installers are made from.
struct InstallerInputs {
  // The file that install replaces (Linux); nothing: the running executable.
  std::optional<std::filesystem::path> executable;
  // How the installer runs (Windows): "passive", progress only and no questions.
  std::string windows_install_mode;
};

// This system's installer, made by the one installer source the build compiles for it; an
// error says why installing cannot work here.
Result<std::unique_ptr<PackageInstaller>> make_package_installer(InstallerInputs inputs);

// Linux (executable_replacer.cpp): the program is one self-contained executable file and
// the package is the new executable; it replaces `target` atomically.
std::unique_ptr<PackageInstaller> make_executable_replacer(std::filesystem::path target);

// Windows (windows_installer.cpp): the package is an installer, run in `install_mode`.
std::unique_ptr<PackageInstaller> make_windows_installer(std::string install_mode);

}  // namespace minro::platform
