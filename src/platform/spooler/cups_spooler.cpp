/*
 * Answers the spooler calls from the CUPS server: the default printer, level-2 listings, open
 * handles and level-2 printer records. A size call, made with a null buffer, always asks cupsd.
 * When its answer does not fit, it is kept in a SizeThenFill slot so that the next fill call takes
 * it instead of asking again. Open handles map an increasing id to the presented name and a queue
 * snapshot, all guarded by mutex_. Device-level calls reach the same snapshots either through a
 * handle or through the newest handle opened under that name.
 */
#include "platform/spooler/cups_spooler.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "platform/spooler/cups_queues.hpp"
#include "platform/spooler/default_printer_answer.hpp"
#include "platform/spooler/printer_info2_layout.hpp"
#include "platform/text/utf16.hpp"

namespace minro::platform {

namespace {

// needed is always set, so a size call learns the byte count. For example, needed 600 with
// buffer_size 512 returns false and lays out nothing.
bool fill_records(std::span<const PrinterRecord> records, std::byte* buffer, std::uint32_t buffer_size,
                  std::uint32_t& needed) {
  needed = static_cast<std::uint32_t>(printer_info2_size(records));
  if (buffer == nullptr || buffer_size < needed) return false;
  lay_out_printer_info2(records, buffer);
  return true;
}

std::optional<std::u16string> fetch_default_printer() {
  std::optional<CupsQueue> queue = cups_default_queue();
  if (!queue) return std::nullopt;
  return utf8_to_utf16(presented_printer_name(*queue));
}

Result<std::vector<PrinterRecord>> fetch_printer_records() {
  auto queues = cups_queues();
  if (!queues) return std::unexpected(queues.error());
  std::vector<PrinterRecord> records;
  records.reserve(queues->size());
  for (const auto& queue : *queues) records.push_back(present_cups_queue(queue));
  return records;
}

}  // namespace

// A size call never reuses a kept answer. A fill call takes the name kept by a preceding call, if
// any, and otherwise asks cupsd. A name that could not be answered is kept for the next call, but
// "no default printer" is never kept.
bool CupsSpooler::get_default_printer(char16_t* buffer, std::uint32_t& size) {
  const bool sizing = buffer == nullptr;
  std::optional<std::optional<std::u16string>> kept = sizing ? std::nullopt : defaults_.take();
  std::optional<std::u16string> name = kept ? std::move(*kept) : fetch_default_printer();
  const bool answered = answer_default_printer(name, buffer, size);
  if (!answered && name) defaults_.keep(std::move(name));
  return answered;
}

bool CupsSpooler::enum_printers(std::uint32_t flags, std::uint32_t level, std::byte* buffer, std::uint32_t buffer_size,
                                std::uint32_t& needed, std::uint32_t& returned) {
  returned = 0;
  needed = 0;
  // Only level 2 with the local or connections flag is served; anything else fails with needed and
  // returned left at 0.
  if (level != 2 || (flags & (printer_enum_local | printer_enum_connections)) == 0) return false;
  std::optional<std::vector<PrinterRecord>> kept = buffer == nullptr ? std::nullopt : listings_.take();
  if (!kept) {
    auto fetched = fetch_printer_records();
    if (!fetched) {
      // The page sees an empty list, which looks like a computer without printers.
      listing_failure_.failed(fmt::format("the printers could not be listed: {}", fetched.error().describe()));
      return false;
    }
    listing_failure_.recovered();
    kept = std::move(*fetched);
  }
  const std::vector<PrinterRecord>& records = *kept;
  // An empty list succeeds with needed 0 and returned 0 even without a buffer, so nothing is kept
  // for a fill call.
  if (records.empty()) return true;
  if (!fill_records(records, buffer, buffer_size, needed)) {
    // Keeping the records lets the fill call lay out exactly the records the size was computed
    // from.
    listings_.keep(std::move(*kept));
    return false;
  }
  returned = static_cast<std::uint32_t>(records.size());
  return true;
}

PrinterHandle CupsSpooler::open_printer(const char16_t* name, const PrinterDefaults&) {
  if (name == nullptr) return {};
  std::optional<std::string> wanted = utf16_to_utf8(until_nul(name));
  if (!wanted) return {};
  std::optional<CupsQueue> found = cups_queue_presented_as(*wanted);
  if (!found) return {};
  // Each open builds its own snapshot, so two handles to one printer each ask cupsd for media and
  // defaults.
  auto snapshot = std::make_shared<CupsQueueSnapshot>(std::move(*found));
  std::lock_guard guard(mutex_);
  // Ids only grow and are never reused, so the id of a closed handle finds nothing later.
  std::uint64_t id = next_handle_++;
  open_.emplace(id, OpenPrinter{std::move(*wanted), std::move(snapshot)});
  return PrinterHandle(*this, id);
}

bool CupsSpooler::close_printer(std::uint64_t id) {
  std::lock_guard guard(mutex_);
  // Only an open id erases one entry, so a second close of the same id returns false.
  return open_.erase(id) == 1;
}

std::shared_ptr<CupsQueueSnapshot> CupsSpooler::snapshot_of(const PrinterHandle& printer) {
  if (!printer) return nullptr;
  std::lock_guard guard(mutex_);
  auto found = open_.find(printer.id());
  if (found == open_.end()) return nullptr;
  // The returned shared pointer keeps the snapshot alive even if the handle is closed meanwhile.
  return found->second.snapshot;
}

std::shared_ptr<CupsQueueSnapshot> CupsSpooler::snapshot_for_device(const char16_t* device) {
  if (device == nullptr) return nullptr;
  std::optional<std::string> wanted = utf16_to_utf8(until_nul(device));
  if (!wanted) return nullptr;
  {
    std::lock_guard guard(mutex_);
    // open_ is ordered by id, so a reverse search finds the most recently opened handle first.
    auto newest = std::find_if(open_.rbegin(), open_.rend(),
                               [&](const auto& open) { return open.second.presented_name == *wanted; });
    if (newest != open_.rend()) return newest->second.snapshot;
  }
  std::optional<CupsQueue> found = cups_queue_presented_as(*wanted);
  if (!found) return nullptr;
  // This snapshot is not recorded in open_, so what it reads lasts only as long as the caller
  // holds it.
  return std::make_shared<CupsQueueSnapshot>(std::move(*found));
}

bool CupsSpooler::get_printer(const PrinterHandle& printer, std::uint32_t level, std::byte* buffer,
                              std::uint32_t buffer_size, std::uint32_t& needed) {
  needed = 0;
  std::shared_ptr<CupsQueueSnapshot> snapshot = snapshot_of(printer);
  if (!snapshot) return false;
  if (level == 8 || level == 9) return get_printer_devmode(*snapshot, level, buffer, buffer_size, needed);
  if (level != 2) return false;
  // The record shows the queue as it was listed when the handle was opened, not its current state.
  PrinterRecord record = present_cups_queue(snapshot->queue());
  return fill_records({&record, 1}, buffer, buffer_size, needed);
}

}  // namespace minro::platform
