// A CUPS queue's papers as a printer driver lists them: the queue's media (cupsCopyDestInfo
// + cupsGetDestMediaByIndex), each with a paper id that stays the same from run to run,
// its size in tenths of a millimetre and its media name.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler/cups_ptr.hpp"

namespace minro::platform {

struct CupsPaper {
  std::uint16_t id = 0;
  std::int32_t width = 0;      // tenths of a millimetre
  std::int32_t length = 0;     // tenths of a millimetre
  std::string name;            // the media name ("iso_a4_210x297mm", ...)
  std::int32_t width_hmm = 0;  // as CUPS gives it, hundredths of a millimetre
  std::int32_t length_hmm = 0;
};

// The first id of the user range: ids below it are the well-known paper numbers.
inline constexpr std::uint16_t first_user_paper_id = 256;

// The well-known paper number of a size (hundredths of a millimetre, portrait, within
// 1 mm): 1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5, 70 A6 and the like; none for other sizes.
std::optional<std::uint16_t> well_known_paper_id(std::int32_t width_hmm, std::int32_t length_hmm);

// Media as CUPS lists them (sizes in hundredths of a millimetre) → papers: one per media
// name, in list order. A size with a well-known number gets it (its first media only);
// every other media gets an id from the user range derived from its name.
struct CupsMediaSize {
  std::string name;
  std::int32_t width_hmm = 0;
  std::int32_t length_hmm = 0;
};
std::vector<CupsPaper> papers_from_media(const std::vector<CupsMediaSize>& media);

// The custom sizes a queue takes (hundredths of a millimetre, portrait), from the
// "custom_min_..." and "custom_max_..." names of its media-supported; none without both.
struct CupsCustomSizes {
  std::int32_t min_width_hmm = 0, min_length_hmm = 0;
  std::int32_t max_width_hmm = 0, max_length_hmm = 0;
};
std::optional<CupsCustomSizes> custom_sizes_from_media_names(const std::vector<std::string>& names);

// What CUPS says about one queue's media, read with one request (cupsCopyDestInfo) and not
// changed afterwards, so that everything asked of it agrees with one list.
class CupsMedia {
 public:
  // nullptr when the queue is unknown or its media cannot be read. The queue's
  // printer-uri-supported, when known, spares the request that would look it up.
  static std::shared_ptr<const CupsMedia> fetch(const std::string& queue, const std::string& printer_uri = {});

  const std::vector<CupsPaper>& papers() const { return papers_; }
  // The paper that a media value (a media name, or any other name CUPS knows for a size
  // such as a PPD's "A4") stands for on this queue.
  std::optional<CupsPaper> paper_for_media(std::string_view media) const;
  const std::optional<CupsCustomSizes>& custom_sizes() const { return custom_sizes_; }

 private:
  mutable std::mutex mutex_;  // libcups fills caches inside the destination info as it is used
  DestPtr dest_;
  DestInfoPtr info_;
  std::vector<CupsPaper> papers_;
  std::optional<CupsCustomSizes> custom_sizes_;
};

// The queue's media as read a moment ago (the same answer for two seconds, so that the print
// that follows a device-mode swap does not ask again), else read now; nullptr as fetch.
std::shared_ptr<const CupsMedia> recent_cups_media(const std::string& queue, const std::string& printer_uri = {});

// The queue's papers; none when the queue is unknown or its media cannot be read.
std::optional<std::vector<CupsPaper>> cups_papers(const std::string& queue);

// The media the user's jobs on `queue` get when they name none: the user's own "media"
// option for it, else the queue's default; nullopt when neither is one of its papers.
std::optional<CupsPaper> cups_default_paper(const std::string& queue);

}  // namespace minro::platform
