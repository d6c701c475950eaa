/*
 * Scripted print fakes: the web view's print copies the fake settings' values, and can fail, drop
 * its handler or post a completion; the environment makes settings that share a record it keeps.
 */
#include "fakes/fake_print.hpp"

#include "platform/core/main_thread.hpp"

namespace minro::testing {

platform::Result<> FakeWebviewPrint::print(platform::PrintSettings& settings,
                                           std::shared_ptr<platform::PrintCompletedHandler> handler) {
  if (during_print) during_print();
  if (print_fails) return platform::fail("print refused");
  auto* fake = dynamic_cast<FakePrintSettings*>(&settings);
  if (fake == nullptr) return platform::fail("settings of another web view");
  printed.push_back(fake->values);
  // Success without keeping or invoking the handler, so the print never gets an answer.
  if (drop_handler) return {};
  if (complete_with) {
    // Posted rather than invoked, so the handler runs on the main thread after print has returned.
    platform::main_thread::post(
        [handler, outcome = *complete_with] { handler->invoke(outcome.first, outcome.second); });
  }
  handlers.push_back(std::move(handler));
  return {};
}

platform::Result<std::unique_ptr<platform::PrintSettings>> FakePrintEnvironment::create_print_settings() {
  if (create_fails) return platform::fail("no settings");
  auto record = std::make_shared<FakePrintRecord>();
  // Kept here as well as in the settings, so a test can read the record after the settings are
  // destroyed.
  created.push_back(record);
  auto settings = std::make_unique<FakePrintSettings>(failing_setters, std::move(record));
  return settings;
}

}  // namespace minro::testing
