// A URL opener that starts nothing: it records each address it was handed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/shell/url_opener.hpp"

namespace minro::testing {

class RecordingUrlOpener final : public platform::UrlOpener {
 public:
  platform::Result<> open(const platform::Url& url) override {
    opened.push_back(url.str());
    if (fail_with) return platform::fail(*fail_with);
    return {};
  }

  std::vector<std::string> opened;
  std::optional<std::string> fail_with;  // answer this error after recording
};

}  // namespace minro::testing
