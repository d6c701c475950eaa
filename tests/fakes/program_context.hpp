// The program's own context, as its composition root builds it: the built-in data with the
// embedded icon read for the default window icon.
#pragma once

#include "platform/core/app_context.hpp"
#include "platform/core/result.hpp"

namespace minro::testing {

platform::Result<platform::AppContext> program_context(platform::EmbeddedAssets assets = {});

}  // namespace minro::testing
