#include "main/app_main.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "platform/core/fatal.hpp"

namespace minro {

using namespace platform;

Result<AppContext> run_context_thread(const std::function<Result<AppContext>(EmbeddedAssets)>& build_context,
                                      EmbeddedAssets assets) {
  return build_context(std::move(assets));
}

void app_main(ProgramParts parts) {
  // 1-4. The builder with its plugins, setup hook and command handler.
  AppBuilder builder;
  if (parts.updater_plugin) builder.plugin(parts.updater_plugin());
  if (parts.process_plugin) builder.plugin(parts.process_plugin());
  builder.setup(parts.setup_hook);
  builder.invoke_handler(parts.command_handler);

  // 5. The context, built on a thread of its own with an 8 MiB stack reservation.
  EmbeddedAssets assets;
  std::optional<Result<AppContext>> built;
  auto thread = parts.spawn_thread(
      ThreadOptions{"app-context", context_thread_stack_size}, [&built, &parts, assets = std::move(assets)]() mutable {
        // An exception must not leave this thread: it would abort the process instead of
        // taking the fatal path below, which every failure of the context takes.
        try {
          built = run_context_thread(parts.build_context, std::move(assets));
        } catch (const std::exception& e) {
          std::fprintf(stderr, "thread 'app-context' failed: %s\n", e.what());
          return;
        } catch (...) {
          std::fprintf(stderr, "thread 'app-context' failed: an unknown exception\n");
          return;
        }
        if (!built->has_value()) {
          std::fprintf(stderr, "thread 'app-context' failed: %s\n", built->error().message.c_str());
        }
      });
  if (!thread) fatal(fmt::format("unable to create thread with 8MiB stack: {}", thread.error().describe()));

  // 6. Wait for it, with no time limit.
  thread->join();
  if (!built || !built->has_value()) {
    std::fprintf(stderr, "the application context failed during its creation\n");
    std::fflush(nullptr);
    std::_Exit(fatal_exit_status);
  }

  // 7. Build the application.
  auto app = builder.build(std::move(**built), parts.window_backend());
  if (!app) fatal(fmt::format("error while running Tolv: {}", app.error().describe()));

  // 8. Run it; the loop ends the process.
  int code = app->run();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace minro
