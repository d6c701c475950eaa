// The device-mode side of the CUPS spooler. A queue's device mode is the record of
// cups_devmode_record.hpp; level 9 is the user's own options for the queue (their
// lpoptions), level 8 the queue's server-side defaults; the driver's paper list is the
// queue's media.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/spooler/cups_devmode_record.hpp"
#include "platform/spooler/cups_options.hpp"
#include "platform/spooler/cups_papers.hpp"
#include "platform/spooler/cups_spooler.hpp"
#include "platform/text/utf16.hpp"

namespace minro::platform {

namespace {

// The queue's papers as its snapshot read them, with the lookup of other media names.
struct QueuePapers {
  std::shared_ptr<const CupsMedia> media;
  const std::vector<CupsPaper>& papers() const {
    static const std::vector<CupsPaper> none;
    return media ? media->papers() : none;
  }
  MediaPaperLookup lookup() const {
    return [media = media](std::string_view name) -> std::optional<CupsPaper> {
      if (!media) return std::nullopt;
      return media->paper_for_media(name);
    };
  }
};

QueuePapers papers_of(CupsQueueSnapshot& queue) { return {queue.media()}; }

// What the driver works from: the user's own options, else the queue's defaults.
CupsOptions current_options(CupsQueueSnapshot& queue) {
  if (auto own = cups_user_options(queue.queue().name)) return *own;
  return queue.server_defaults().value_or(CupsOptions{});
}

}  // namespace

bool CupsSpooler::get_printer_devmode(CupsQueueSnapshot& queue, std::uint32_t level, std::byte* buffer,
                                      std::uint32_t buffer_size, std::uint32_t& needed) {
  needed = 0;
  std::optional<CupsOptions> options = level == 9 ? cups_user_options(queue.queue().name) : queue.server_defaults();
  if (!options && level == 8) return false;
  std::optional<std::vector<std::byte>> devmode;
  if (options) {
    const QueuePapers papers = papers_of(queue);
    devmode = devmode_from_options(*options, papers.lookup());
    if (!devmode) return false;
  }
  needed = static_cast<std::uint32_t>(sizeof(PrinterInfo9) + (devmode ? devmode->size() : 0));
  if (buffer == nullptr || buffer_size < needed) return false;
  PrinterInfo9 record{nullptr};
  if (devmode) {
    record.dev_mode = buffer + sizeof record;
    std::memcpy(record.dev_mode, devmode->data(), devmode->size());
  }
  std::memcpy(buffer, &record, sizeof record);
  return true;
}

bool CupsSpooler::set_printer(const PrinterHandle& printer, std::uint32_t level, const PrinterInfo9& info,
                              std::uint32_t command) {
  std::shared_ptr<CupsQueueSnapshot> queue = snapshot_of(printer);
  if (!queue || level != 9 || command != 0) return false;
  const std::string& name = queue->queue().name;
  if (info.dev_mode == nullptr) return set_cups_user_options(name, std::nullopt);
  const QueuePapers papers = papers_of(*queue);
  auto options = options_from_devmode(info.dev_mode, papers.papers(), papers.lookup());
  return options && set_cups_user_options(name, *options);
}

std::int32_t CupsSpooler::document_properties(const PrinterHandle& printer, const char16_t*, std::byte* out,
                                              const std::byte* in, std::uint32_t mode) {
  std::shared_ptr<CupsQueueSnapshot> queue = snapshot_of(printer);
  if (!queue) return -1;
  if (mode == 0) return static_cast<std::int32_t>(cups_devmode_size);
  if (out == nullptr) return -1;
  const QueuePapers papers = papers_of(*queue);
  std::optional<CupsOptions> options = current_options(*queue);
  if (mode == (dm_in_buffer | dm_out_buffer)) {
    if (in == nullptr) return -1;
    options = options_from_devmode(in, papers.papers(), papers.lookup(), std::move(*options));
  } else if (mode != dm_out_buffer) {
    return -1;
  }
  if (!options) return -1;
  // The merged options read back as a device mode: a paper the queue does not have is not
  // in its fields.
  auto devmode = devmode_from_options(*options, papers.lookup());
  if (!devmode) return -1;
  std::memcpy(out, devmode->data(), devmode->size());
  return 1;
}

std::int32_t CupsSpooler::device_capabilities(const char16_t* device, const char16_t*, std::uint16_t capability,
                                              std::byte* output, std::uint32_t output_entries, const std::byte*) {
  std::shared_ptr<CupsQueueSnapshot> queue = snapshot_for_device(device);
  if (!queue) return -1;
  if (output != nullptr && capability != dc_papers && capability != dc_papersize && capability != dc_papernames) {
    return -1;
  }
  std::shared_ptr<const CupsMedia> media = queue->media();
  if (!media) return -1;
  const std::vector<CupsPaper>& papers = media->papers();
  if (output == nullptr) return static_cast<std::int32_t>(papers.size());
  const std::size_t count = std::min<std::size_t>(papers.size(), output_entries);
  for (std::size_t i = 0; i < count; ++i) {
    const CupsPaper& paper = papers[i];
    switch (capability) {
      case dc_papers: std::memcpy(output + i * sizeof paper.id, &paper.id, sizeof paper.id); break;
      case dc_papersize: {
        const PaperSizePoint point{paper.width, paper.length};
        std::memcpy(output + i * sizeof point, &point, sizeof point);
        break;
      }
      case dc_papernames: {
        std::array<char16_t, paper_name_units> slot{};
        // A longer name fills the slot without its NUL.
        const std::u16string name = utf8_to_utf16(paper.name).value_or(u"");
        std::copy_n(name.begin(), std::min(name.size(), slot.size()), slot.begin());
        std::memcpy(output + i * sizeof slot, slot.data(), sizeof slot);
        break;
      }
    }
  }
  return static_cast<std::int32_t>(count);
}

}  // namespace minro::platform
