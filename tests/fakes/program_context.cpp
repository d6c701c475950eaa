/*
 * Hands the assets and a fresh EmbeddedIconResources, which lives only during the call, to
 * config::build_app_context and returns its result or error unchanged.
 */
#include "fakes/program_context.hpp"

#include "config/build_app_context.hpp"
#include "platform/icon/embedded_icon_resources.hpp"

namespace minro::testing {

platform::Result<platform::AppContext> program_context(platform::EmbeddedAssets assets) {
  platform::EmbeddedIconResources icons;
  return config::build_app_context(std::move(assets), icons);
}

}  // namespace minro::testing
