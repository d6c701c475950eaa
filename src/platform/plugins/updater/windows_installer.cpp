// The Windows side of install, which only a Windows build compiles: the package is an MSI
// installer that msiexec runs in the configured install mode. Starting msiexec is not part
// of this program yet, so install answers an error that names the command line it would run.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

#include "platform/plugins/updater/package_installer.hpp"

namespace minro::platform {
namespace {

// msiexec's switch for each install mode.
Result<std::string> msiexec_ui_switch(std::string_view install_mode) {
  if (install_mode == "passive") return std::string("/passive");
  return fail(fmt::format("unsupported Windows install mode `{}`", install_mode));
}

class WindowsInstaller final : public PackageInstaller {
 public:
  explicit WindowsInstaller(std::string install_mode) : install_mode_(std::move(install_mode)) {}

  Result<> install(const std::filesystem::path& package, const PackageCheck&) override {
    if (package.extension() != ".msi") return fail("the Windows update package is not an MSI installer");
    auto ui = msiexec_ui_switch(install_mode_);
    if (!ui) return std::unexpected(ui.error());
    std::vector<std::string> command{"msiexec.exe", "/i", package.string(), *ui};
    return fail(fmt::format("cannot run `{}`: Windows installers run only on Windows", fmt::join(command, " ")));
  }

  // msiexec asks for elevation itself.
  Result<> check_replaceable() const override { return {}; }

 private:
  std::string install_mode_;
};

}  // namespace

std::unique_ptr<PackageInstaller> make_windows_installer(std::string install_mode) {
  return std::make_unique<WindowsInstaller>(std::move(install_mode));
}

Result<std::unique_ptr<PackageInstaller>> make_package_installer(InstallerInputs inputs) {
  return make_windows_installer(std::move(inputs.windows_install_mode));
}

}  // namespace minro::platform
