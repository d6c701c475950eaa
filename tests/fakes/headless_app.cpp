/*
 * Builds a real application on the headless backend, sharing `backend` state with the test. When
 * no context is given, it uses `program_context()`. Windows are opened through the framework's own
 * window builder and handed back as headless web views.
 */
#include "fakes/headless_app.hpp"
#include "fakes/program_context.hpp"

#include <stdexcept>

namespace minro::testing {

platform::Result<> HeadlessApp::build(platform::AppBuilder& builder, std::optional<platform::AppContext> context) {
  if (!context) {
    auto built = testing::program_context();
    if (!built) return std::unexpected(built.error());
    context = std::move(*built);
  }
  auto made = builder.build(std::move(*context), std::make_unique<HeadlessBackend>(backend));
  if (!made) return std::unexpected(made.error());
  app.emplace(std::move(*made));
  return {};
}

std::shared_ptr<HeadlessWebview> HeadlessApp::open_window(const std::string& label) {
  // Needs at least one configured window, whose entry is copied with the new label.
  auto settings = handle().config().windows.front();
  settings.label = label;
  auto builder = handle().webview_window_builder(settings);
  if (!builder) throw std::runtime_error(builder.error().message);
  auto built = builder->build();
  if (!built) throw std::runtime_error(built.error().message);
  // The cast holds because the headless backend makes only `HeadlessWebview` web views.
  return std::static_pointer_cast<HeadlessWebview>(built->webview);
}

}  // namespace minro::testing
