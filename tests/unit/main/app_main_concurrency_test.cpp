/*
 * Death tests for app_main: each runs it in a child process and checks the exit code and the text
 * written to stderr. headless_parts supplies a working set of injected parts: a context builder, a
 * headless window backend, a command handler that takes nothing and a setup hook that exits with
 * 0. Each test swaps one part to reach one fatal path, and each of these paths ends with code 101.
 * The context is built on its own named thread before the application and its backend are made,
 * and the code the loop exits with becomes the process's exit code.
 */
#include "main/app_main.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <stdexcept>

#include "fakes/headless_window.hpp"
#include "fakes/program_context.hpp"
#include "platform/core/c_ptr.hpp"

namespace minro {
namespace {

using namespace platform;

// Parts that start the program on the headless backend; each test breaks one of them.
ProgramParts headless_parts(
    std::shared_ptr<testing::HeadlessBackend::Shared> backend = std::make_shared<testing::HeadlessBackend::Shared>()) {
  ProgramParts parts;
  parts.build_context = [](platform::EmbeddedAssets assets) { return testing::program_context(std::move(assets)); };
  // Captures the shared backend state, so a test can set fields such as init_error on it before
  // app_main builds.
  parts.window_backend = [backend] { return std::make_unique<testing::HeadlessBackend>(backend); };
  parts.command_handler = [](Invocation&&) { return false; };
  parts.setup_hook = [](AppHandle& app) -> Result<> {
    app.exit(0);
    return {};
  };
  return parts;
}

TEST(AppMainDeathTest, NoContextThreadStopsWithTheSystemsReason) {
  auto parts = headless_parts();
  // The thread cannot be spawned, so no context is built; the report carries the stack size and
  // the system's text.
  parts.spawn_thread = [](ThreadOptions, std::move_only_function<void()>) -> Result<JoinableThread> {
    return fail("Resource temporarily unavailable");
  };
  EXPECT_EXIT(app_main(parts), ::testing::ExitedWithCode(101),
              "unable to create thread with 8MiB stack: Resource temporarily unavailable");
}

TEST(AppMainDeathTest, AFailedContextStopsBeforeTheApplicationIsBuilt) {
  auto backend = std::make_shared<testing::HeadlessBackend::Shared>();
  auto parts = headless_parts(backend);
  parts.build_context = [](EmbeddedAssets) -> Result<AppContext> { return fail("bad fixed data"); };
  // Prints a marker if it is ever called. The trailing $ in the expected text allows nothing after
  // the context report, so a backend made after the failed context would break the match.
  parts.window_backend = []() -> std::unique_ptr<WindowBackend> {
    std::fputs("backend made\n", stderr);
    return nullptr;
  };
  EXPECT_EXIT(app_main(parts), ::testing::ExitedWithCode(101),
              "thread 'app-context' failed: bad fixed data\nthe application context failed during its creation\n$");
}

TEST(AppMainDeathTest, AnExceptionOnTheContextThreadTakesTheSameFatalPath) {
  struct Case {
    std::function<Result<AppContext>(EmbeddedAssets)> build;
    const char* report;
  };
  // A std::exception contributes its what() text; anything else thrown, such as the int 7, is
  // reported as an unknown exception.
  const std::vector<Case> cases = {
      {[](EmbeddedAssets) -> Result<AppContext> { throw std::runtime_error("bad fixed data"); },
       "thread 'app-context' failed: bad fixed data\n"},
      {[](EmbeddedAssets) -> Result<AppContext> { throw 7; }, "thread 'app-context' failed: an unknown exception\n"},
  };
  for (const auto& c : cases) {
    auto parts = headless_parts();
    parts.build_context = c.build;
    EXPECT_EXIT(app_main(parts), ::testing::ExitedWithCode(101),
                std::string(c.report) + "the application context failed during its creation\n$");
  }
}

TEST(AppMainDeathTest, AFailedBuildStopsWithTheFrameworksDescription) {
  auto backend = std::make_shared<testing::HeadlessBackend::Shared>();
  // The shared backend state makes the build fail, and its message follows the fixed prefix in the
  // report.
  backend->init_error = Error{"cannot open display"};
  EXPECT_EXIT(app_main(headless_parts(backend)), ::testing::ExitedWithCode(101),
              "error while running Tolv: cannot open display");
}

TEST(AppMainDeathTest, TheContextIsBuiltOnAnEightMegabyteNamedThreadAndTheLoopEndsTheProcess) {
  auto parts = headless_parts();
  // Runs its checks on the building thread itself. Any failed check returns an error, which would
  // end the process with 101, so exit code 7 proves that the stack is at least
  // context_thread_stack_size, the thread is named "app-context" and the assets arrive empty.
  parts.build_context = [](EmbeddedAssets assets) -> Result<AppContext> {
    pthread_attr_t attr;
    std::size_t stack = 0;
    char name[16] = {};
    pthread_getattr_np(pthread_self(), &attr);
    // Destroys the attribute object that pthread_getattr_np filled in, on every return path.
    const c_ptr<pthread_attr_t, pthread_attr_destroy> initialised(&attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_getname_np(pthread_self(), name, sizeof name);
    if (stack < context_thread_stack_size) return fail("small stack");
    if (std::string_view(name) != "app-context") return fail("unnamed");
    if (!assets.files.empty() || !assets.global_hashes.empty() || !assets.html_hashes.empty()) return fail("assets");
    return testing::program_context(std::move(assets));
  };
  parts.setup_hook = [](AppHandle& app) -> Result<> {
    app.exit(7);
    return {};
  };
  EXPECT_EXIT(app_main(parts), ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace minro
