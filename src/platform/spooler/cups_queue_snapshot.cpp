/*
 * Each accessor asks cupsd only on its first call and keeps the answer, a failed one included, for
 * every later call on this snapshot.
 */
#include "platform/spooler/cups_queue_snapshot.hpp"

namespace minro::platform {

std::shared_ptr<const CupsMedia> CupsQueueSnapshot::media() {
  std::lock_guard lock(mutex_);
  // The outer optional only records that cupsd was asked; the pointer inside may still be null.
  if (!media_) media_ = recent_cups_media(queue_.name, queue_.printer_uri);
  return *media_;
}

std::optional<CupsOptions> CupsQueueSnapshot::server_defaults() {
  std::lock_guard lock(mutex_);
  if (!server_defaults_) server_defaults_ = cups_server_defaults(queue_.name, queue_.printer_uri);
  return *server_defaults_;
}

}  // namespace minro::platform
