/*
 * Exposes the GlobalShortcutService to IPC commands. setup builds the service and starts it,
 * creating the key grabber through the factory, then hands it to the app. invoke reads the
 * arguments from the message's JSON payload, calls the service and answers through the responder.
 * setup must run before invoke, because every command dereferences service_.
 */
#include "platform/plugins/global_shortcut/global_shortcut_plugin.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "platform/core/app.hpp"

namespace minro::platform::global_shortcut {
namespace {

// The `shortcuts` argument: a list of texts, or one text.
std::optional<std::vector<std::string>> shortcut_texts(const Invocation& invocation) {
  // Any missing, non-object or wrongly typed payload gives nullopt. A single non-string item
  // rejects the whole list. An empty array is accepted and gives an empty list.
  const auto* args = std::get_if<Json>(&invocation.message.payload);
  if (args == nullptr || !args->is_object()) return std::nullopt;
  auto it = args->find("shortcuts");
  if (it == args->end()) return std::nullopt;
  if (it->is_string()) return std::vector<std::string>{it->get<std::string>()};
  if (!it->is_array()) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& item : *it) {
    if (!item.is_string()) return std::nullopt;
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

std::optional<std::string> shortcut_text(const Invocation& invocation) {
  const auto* args = std::get_if<Json>(&invocation.message.payload);
  if (args == nullptr || !args->is_object()) return std::nullopt;
  auto it = args->find("shortcut");
  if (it == args->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A success resolves with null; a failure rejects with only the error's message text.
void answer(Invocation& invocation, const Result<>& result) {
  if (result) invocation.responder.resolve(nullptr);
  else invocation.responder.reject_text(result.error().message);
}

class GlobalShortcutPlugin final : public Plugin {
 public:
  GlobalShortcutPlugin(ShortcutHandler handler, KeyGrabberFactory make_grabber)
      : handler_(std::move(handler)), make_grabber_(std::move(make_grabber)) {}

  std::string name() const override { return std::string(plugin_name); }

  // The service is created with make_shared because start and on_main_thread depend on
  // enable_shared_from_this working. handler_ is moved out here, so setup can only hand it over
  // once.
  Result<> setup(AppHandle& app, const OrderedJson*) override {
    service_ = std::make_shared<GlobalShortcutService>(app, std::move(handler_));
    service_->start(make_grabber_);
    app.manage(service_);
    return {};
  }

  // Returns true once the command has been answered, and false for a command this plugin does not
  // know.
  bool invoke(std::string_view command, Invocation&& invocation) override {
    if (command == "register" || command == "unregister") {
      auto texts = shortcut_texts(invocation);
      if (!texts) {
        invocation.responder.reject_text(fmt::format(
            "invalid args `shortcuts` for command `{}`: expected a shortcut or a list of shortcuts", command));
        return true;
      }
      Result<> result;
      // Stops at the first failure and answers with it; any shortcuts already registered earlier
      // in the list stay registered. With an empty list, the loop never runs and result stays the
      // default success.
      for (const auto& text : *texts) {
        result = command == "register" ? service_->register_shortcut(text) : service_->unregister(text);
        if (!result) break;
      }
      answer(invocation, result);
      return true;
    }
    if (command == "unregister_all") {
      answer(invocation, service_->unregister_all());
      return true;
    }
    if (command == "is_registered") {
      auto text = shortcut_text(invocation);
      if (!text) {
        invocation.responder.reject_text("invalid args `shortcut` for command `is_registered`: expected a shortcut");
        return true;
      }
      auto registered = service_->is_registered(*text);
      if (registered) invocation.responder.resolve(*registered);
      else invocation.responder.reject_text(registered.error().message);
      return true;
    }
    return false;
  }

 private:
  ShortcutHandler handler_;
  KeyGrabberFactory make_grabber_;
  std::shared_ptr<GlobalShortcutService> service_;
};

}  // namespace

std::unique_ptr<Plugin> make_global_shortcut_plugin(ShortcutHandler handler, KeyGrabberFactory make_grabber) {
  return std::make_unique<GlobalShortcutPlugin>(std::move(handler), std::move(make_grabber));
}

}  // namespace minro::platform::global_shortcut
