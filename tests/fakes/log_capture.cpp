/*
 * Captures log lines through one process-wide GLib writer, installed by the first LogCapture. The
 * writer stores a line only when it is of the program's domain and at least one capture is alive,
 * and it passes every line on to GLib's default writer. All captures share one buffer under a
 * mutex. Only the first of several overlapping captures clears it, so a nested capture also sees
 * the lines logged since the outermost one began.
 */
#include "fakes/log_capture.hpp"

#include <algorithm>
#include <mutex>

#include "platform/core/log.hpp"

namespace minro::testing {

namespace {

std::mutex capture_mutex;
int active_captures = 0;
std::vector<LogLine> captured;

// Returns the value of the field named `key`, or an empty view when no field has that name. A
// negative length marks NUL-terminated text, as GLib's structured logging defines it.
std::string_view field(const GLogField* fields, gsize count, std::string_view key) {
  for (gsize i = 0; i < count; ++i) {
    if (key != fields[i].key) continue;
    const auto* text = static_cast<const char*>(fields[i].value);
    return fields[i].length < 0 ? std::string_view(text) : std::string_view(text, fields[i].length);
  }
  return {};
}

GLogWriterOutput record(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  if (field(fields, count, "GLIB_DOMAIN") == platform::log::domain) {
    std::scoped_lock lock(capture_mutex);
    if (active_captures > 0) {
      captured.push_back(
          {static_cast<GLogLevelFlags>(level & G_LOG_LEVEL_MASK), std::string(field(fields, count, "MESSAGE"))});
    }
  }
  // Forwarding keeps the usual output of every line, captured or not.
  return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

LogCapture::LogCapture() {
  static std::once_flag installed;
  // call_once installs the writer only once, even when several captures are made.
  std::call_once(installed, [] { g_log_set_writer_func(record, nullptr, nullptr); });
  std::scoped_lock lock(capture_mutex);
  if (active_captures++ == 0) captured.clear();
}

LogCapture::~LogCapture() {
  std::scoped_lock lock(capture_mutex);
  --active_captures;
}

std::vector<LogLine> LogCapture::lines() const {
  std::scoped_lock lock(capture_mutex);
  return captured;
}

// The level must match exactly. Each part must occur as a substring of the same line, so an empty
// list of parts matches any line of that level.
bool LogCapture::has(GLogLevelFlags level, std::initializer_list<std::string_view> parts) const {
  std::scoped_lock lock(capture_mutex);
  return std::ranges::any_of(captured, [&](const LogLine& line) {
    return line.level == level && std::ranges::all_of(parts, [&](std::string_view part) {
             return line.message.find(part) != std::string::npos;
           });
  });
}

}  // namespace minro::testing
