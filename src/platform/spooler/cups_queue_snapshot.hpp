// What one open printer works from. A print job asks the spooler about its printer a dozen
// times (two-call sizing, three paper capabilities, two document-properties calls); answered
// from one snapshot, they all agree with each other, and cupsd is asked once for each thing:
// the queue as the listing that found it gave it, and, the first time they are needed, the
// queue's media and its server-side defaults, kept for as long as the printer is open.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/spooler/cups_options.hpp"
#include "platform/spooler/cups_papers.hpp"
#include "platform/spooler/cups_printer_mapping.hpp"

namespace minro::platform {

class CupsQueueSnapshot {
 public:
  explicit CupsQueueSnapshot(CupsQueue queue) : queue_(std::move(queue)) {}

  const CupsQueue& queue() const { return queue_; }
  // nullptr when the queue's media cannot be read.
  std::shared_ptr<const CupsMedia> media();
  // nullopt when the server does not answer for the queue.
  std::optional<CupsOptions> server_defaults();

 private:
  const CupsQueue queue_;
  std::mutex mutex_;
  std::optional<std::shared_ptr<const CupsMedia>> media_;
  std::optional<std::optional<CupsOptions>> server_defaults_;
};

}  // namespace minro::platform
