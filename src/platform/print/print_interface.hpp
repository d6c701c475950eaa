// What a web view offers the print job: its print controller and print environment.
#pragma once

#include <memory>

namespace minro::platform {

class PrintController;
class PrintEnvironment;

struct WebviewPlatformObjects {
  std::shared_ptr<PrintController> controller;
  std::shared_ptr<PrintEnvironment> environment;
};

}  // namespace minro::platform
