// A key grabber without a display: records grabs, refuses the combinations it is told
// are taken, and lets a test press and release keys.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "platform/plugins/global_shortcut/key_grabber.hpp"

namespace minro::testing {

class FakeKeyGrabber final : public platform::global_shortcut::KeyGrabber {
 public:
  struct Shared {
    std::set<platform::global_shortcut::Shortcut> grabbed;
    std::set<platform::global_shortcut::Shortcut> taken;  // held by "another program"
    KeySink sink;
  };

  FakeKeyGrabber(std::shared_ptr<Shared> shared, KeySink sink) : shared_(std::move(shared)) {
    shared_->sink = std::move(sink);
  }
  ~FakeKeyGrabber() override { shared_->sink = nullptr; }

  platform::Result<> grab(const platform::global_shortcut::Shortcut& shortcut) override {
    if (shared_->taken.contains(shortcut)) return platform::fail(shortcut.text() + " is taken");
    shared_->grabbed.insert(shortcut);
    return {};
  }
  void ungrab(const platform::global_shortcut::Shortcut& shortcut) override { shared_->grabbed.erase(shortcut); }

  // A factory that makes grabbers over `shared`.
  static platform::global_shortcut::KeyGrabberFactory factory(std::shared_ptr<Shared> shared) {
    return [shared](KeySink sink) -> platform::Result<std::unique_ptr<KeyGrabber>> {
      return std::make_unique<FakeKeyGrabber>(shared, std::move(sink));
    };
  }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace minro::testing
