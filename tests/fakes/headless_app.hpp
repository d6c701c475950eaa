// An application on the headless backend with the built-in context, for tests that go
// through the real framework: builder, permission check, plugins, events.
#pragma once

#include <memory>
#include <optional>

#include "config/build_app_context.hpp"
#include "fakes/headless_window.hpp"
#include "platform/core/app.hpp"

namespace minro::testing {

struct HeadlessApp {
  std::shared_ptr<HeadlessBackend::Shared> backend = std::make_shared<HeadlessBackend::Shared>();
  std::optional<platform::App> app;

  // Builds the application from `builder` and the built-in context (or `context`).
  platform::Result<> build(platform::AppBuilder& builder, std::optional<platform::AppContext> context = {});
  platform::AppHandle handle() const { return app->handle(); }
  // Opens a window with the given label (a copy of the built-in window entry).
  std::shared_ptr<HeadlessWebview> open_window(const std::string& label = "main");
};

}  // namespace minro::testing
