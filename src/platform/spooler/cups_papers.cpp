/*
 * Builds a queue's paper list from libcups media data and answers which paper a media value means.
 * CupsMedia::fetch reads the destination info once, turns its media sizes into CupsPaper entries
 * with stable ids through papers_from_media, and takes custom size limits from media-supported.
 * paper_for_media then resolves names against that fixed list, asking libcups under the object's
 * mutex when a name is not listed as written. recent_cups_media keeps each queue's last CupsMedia
 * for two seconds, and cups_papers and cups_default_paper both go through it.
 */
#include "platform/spooler/cups_papers.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/spooler/cups_options.hpp"
#include "platform/spooler/cups_ptr.hpp"

#include <cups/pwg.h>  // after cups.h, which it needs

namespace minro::platform {

namespace {

// One entry of the well-known table; sizes are portrait, in the same hundredths of a millimetre
// that CUPS reports.
struct KnownPaper {
  std::uint16_t id;
  std::int32_t width_hmm, length_hmm;
};

// The well-known paper numbers, by portrait size in hundredths of a millimetre.
constexpr std::array known_papers = {
    KnownPaper{1, 21590, 27940},    // Letter
    KnownPaper{3, 27940, 43180},    // Tabloid 11 x 17 in
    KnownPaper{5, 21590, 35560},    // Legal
    KnownPaper{6, 13970, 21590},    // Statement 5.5 x 8.5 in
    KnownPaper{7, 18415, 26670},    // Executive
    KnownPaper{8, 29700, 42000},    // A3
    KnownPaper{9, 21000, 29700},    // A4
    KnownPaper{11, 14800, 21000},   // A5
    KnownPaper{12, 25700, 36400},   // B4 (JIS)
    KnownPaper{13, 18200, 25700},   // B5 (JIS)
    KnownPaper{14, 21590, 33020},   // Folio 8.5 x 13 in
    KnownPaper{16, 25400, 35560},   // 10 x 14 in
    KnownPaper{19, 9843, 22543},    // Envelope #9
    KnownPaper{20, 10478, 24130},   // Envelope #10
    KnownPaper{21, 11430, 26353},   // Envelope #11
    KnownPaper{22, 12065, 27940},   // Envelope #12
    KnownPaper{23, 12700, 29210},   // Envelope #14
    KnownPaper{24, 43180, 55880},   // C sheet
    KnownPaper{25, 55880, 86360},   // D sheet
    KnownPaper{26, 86360, 111760},  // E sheet
    KnownPaper{27, 11000, 22000},   // Envelope DL
    KnownPaper{28, 16200, 22900},   // Envelope C5
    KnownPaper{29, 32400, 45800},   // Envelope C3
    KnownPaper{30, 22900, 32400},   // Envelope C4
    KnownPaper{31, 11400, 16200},   // Envelope C6
    KnownPaper{32, 11400, 22900},   // Envelope C65
    KnownPaper{34, 17600, 25000},   // Envelope B5
    KnownPaper{36, 11000, 23000},   // Envelope Italy
    KnownPaper{37, 9843, 19050},    // Envelope Monarch
    KnownPaper{38, 9208, 16510},    // Envelope 6 3/4
    KnownPaper{40, 21590, 30480},   // German Std Fanfold 8.5 x 12 in
    KnownPaper{42, 25000, 35300},   // B4 (ISO)
    KnownPaper{43, 10000, 14800},   // Japanese postcard
    KnownPaper{66, 42000, 59400},   // A2
    KnownPaper{70, 10500, 14800},   // A6
    KnownPaper{88, 12800, 18200},   // B6 (JIS)
};

// One millimetre either way on each side, so 9840 matches the 9843 entry and 21600 matches 21590.
constexpr std::int32_t known_size_tolerance_hmm = 100;

// FNV-1a of the name, folded into the user range.
std::uint16_t user_paper_id(std::string_view name) {
  // The id depends only on the name's bytes, so it is the same on every run. range is 32767 - 256
  // + 1 = 32512, which keeps ids in 256..32767 and positive when stored as a device mode's int16
  // paper size.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  constexpr std::uint32_t range = 32767u - first_user_paper_id + 1;
  return static_cast<std::uint16_t>(first_user_paper_id + hash % range);
}

// Rounds to the nearest tenth, halves up, for non-negative input: 21590 gives 2159 and 9843 gives
// (9843 + 5) / 10 = 984.
std::int32_t tenths(std::int32_t hundredths) { return (hundredths + 5) / 10; }

}  // namespace

// Returns the first entry in table order that matches on both sides. Width and length are never
// swapped, so a landscape size such as 29700 x 21000 matches nothing.
std::optional<std::uint16_t> well_known_paper_id(std::int32_t width_hmm, std::int32_t length_hmm) {
  for (const auto& known : known_papers) {
    if (std::abs(known.width_hmm - width_hmm) <= known_size_tolerance_hmm &&
        std::abs(known.length_hmm - length_hmm) <= known_size_tolerance_hmm) {
      return known.id;
    }
  }
  return std::nullopt;
}

// `names` drops a media name listed a second time and `ids` keeps every id unique. The views in
// `names` point into `media`, which outlives the loop.
std::vector<CupsPaper> papers_from_media(const std::vector<CupsMediaSize>& media) {
  std::vector<CupsPaper> papers;
  std::set<std::string_view> names;
  std::set<std::uint16_t> ids;
  for (const auto& m : media) {
    if (m.name.empty() || !names.insert(m.name).second) continue;
    std::optional<std::uint16_t> id = well_known_paper_id(m.width_hmm, m.length_hmm);
    // A second media of an already numbered size, such as another A4 name, gives up the well-known
    // id and takes one hashed from its name.
    if (!id || ids.contains(*id)) {
      std::uint16_t candidate = user_paper_id(m.name);
      while (ids.contains(candidate)) candidate = candidate == 32767 ? first_user_paper_id : candidate + 1;
      id = candidate;
    }
    ids.insert(*id);
    // Tenths serve the device-mode fields; the original hundredths are kept beside them.
    papers.push_back({*id, tenths(m.width_hmm), tenths(m.length_hmm), m.name, m.width_hmm, m.length_hmm});
  }
  return papers;
}

// Either asks the server for the named destination, or, with a known URI, builds a one-destination
// record locally and spares that request.
std::shared_ptr<const CupsMedia> CupsMedia::fetch(const std::string& queue, const std::string& printer_uri) {
  auto fetched = std::make_shared<CupsMedia>();
  if (printer_uri.empty()) {
    fetched->dest_.reset(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr));
  } else {
    // What cupsCopyDestInfo reads of a destination: its name and the queue's address.
    cups_dest_t* made = nullptr;
    // cupsAddDest returns the new count, 1 on success here; any other result leaves dest_ empty
    // and fetch returns nullptr.
    if (cupsAddDest(queue.c_str(), nullptr, 0, &made) == 1) {
      fetched->dest_.reset(made);
      made->num_options = cupsAddOption("printer-uri-supported", printer_uri.c_str(), 0, &made->options);
    }
  }
  if (!fetched->dest_) return nullptr;
  // `fetched` is not shared with anyone until it is returned, so it is filled without taking its
  // mutex.
  fetched->info_.reset(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, fetched->dest_.get()));
  if (!fetched->info_) return nullptr;
  cups_dest_t* dest = fetched->dest_.get();
  cups_dinfo_t* info = fetched->info_.get();
  const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
  std::vector<CupsMediaSize> media;
  for (int i = 0; i < count; ++i) {
    cups_size_t size{};
    // Index entries that libcups cannot fill are skipped instead of failing the fetch.
    if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0) {
      media.push_back({size.media, size.width, size.length});
    }
  }
  fetched->papers_ = papers_from_media(media);
  std::vector<std::string> supported;
  // The media-supported names feed only the custom size limits; the papers come from the indexed
  // media above.
  if (ipp_attribute_t* names = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "media")) {
    for (int i = 0; i < ippGetCount(names); ++i) {
      if (const char* name = ippGetString(names, i, nullptr)) supported.emplace_back(name);
    }
  }
  fetched->custom_sizes_ = custom_sizes_from_media_names(supported);
  return fetched;
}

// A later custom_min_ or custom_max_ name overwrites an earlier one, and a name pwgMediaForPWG
// cannot size is ignored. Without both limits the result is nullopt.
std::optional<CupsCustomSizes> custom_sizes_from_media_names(const std::vector<std::string>& names) {
  std::optional<pwg_media_t> min, max;
  for (const auto& name : names) {
    const bool is_min = name.starts_with("custom_min_"), is_max = name.starts_with("custom_max_");
    if (!is_min && !is_max) continue;
    if (pwg_media_t* size = pwgMediaForPWG(name.c_str())) (is_min ? min : max) = *size;
  }
  if (!min || !max) return std::nullopt;
  return CupsCustomSizes{min->width, min->length, max->width, max->length};
}

// An exact media name is answered from papers_ alone, without libcups and without the lock.
std::optional<CupsPaper> CupsMedia::paper_for_media(std::string_view media) const {
  auto by_name = [&](std::string_view name) -> std::optional<CupsPaper> {
    auto named = std::find_if(papers_.begin(), papers_.end(), [&](const CupsPaper& p) { return p.name == name; });
    if (named == papers_.end()) return std::nullopt;
    return *named;
  };
  if (auto named = by_name(media)) return named;
  // Another name for one of the queue's media: a PWG name the queue lists in another
  // variant, or a PPD or legacy name ("A4", "letter") that CUPS knows the size of.
  std::lock_guard lock(mutex_);
  const std::string name(media);
  cups_size_t size{};
  bool found = cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest_.get(), info_.get(), name.c_str(),
                                      CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0;
  // A name the queue does not list, such as a PPD "A4", goes through the PWG tables to a size, and
  // then to the queue's media of that size.
  if (!found) {
    pwg_media_t* known = pwgMediaForPPD(name.c_str());
    if (known == nullptr) known = pwgMediaForLegacy(name.c_str());
    found = known != nullptr && cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, dest_.get(), info_.get(), known->width,
                                                       known->length, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0;
  }
  if (!found) return std::nullopt;
  // The name libcups returns must still be one of papers_, so every answer comes from the fetched
  // list.
  return by_name(size.media);
}

// One entry per queue name, never erased. printer_uri matters only when a fetch happens, because
// the cache is keyed by queue name alone.
std::shared_ptr<const CupsMedia> recent_cups_media(const std::string& queue, const std::string& printer_uri) {
  struct Recent {
    std::shared_ptr<const CupsMedia> media;
    std::chrono::steady_clock::time_point fetched;
  };
  constexpr auto lifetime = std::chrono::seconds(2);
  static std::mutex mutex;
  static auto* recent = new std::map<std::string, Recent>;  // lives as long as the process
  std::lock_guard lock(mutex);
  auto& entry = (*recent)[queue];
  const auto now = std::chrono::steady_clock::now();
  // A failed fetch stores nullptr, and an entry with no media is fetched again on the next call.
  // The mutex is held during the fetch, so fetches for different queues also wait on each other.
  if (!entry.media || now - entry.fetched > lifetime) entry = {CupsMedia::fetch(queue, printer_uri), now};
  return entry.media;
}

std::optional<std::vector<CupsPaper>> cups_papers(const std::string& queue) {
  auto media = recent_cups_media(queue);
  if (!media) return std::nullopt;
  return media->papers();
}

// The user's own "media" comes first, and the server's media default is asked for only when it is
// absent. The value found must resolve to one of the queue's papers, otherwise the result is
// nullopt.
std::optional<CupsPaper> cups_default_paper(const std::string& queue) {
  std::optional<CupsOptions> options = cups_user_options(queue);
  const std::string* media = options ? find_cups_option(*options, "media") : nullptr;
  if (media == nullptr) {
    options = cups_server_defaults(queue);
    media = options ? find_cups_option(*options, "media") : nullptr;
  }
  if (media == nullptr) return std::nullopt;
  auto known = recent_cups_media(queue);
  if (!known) return std::nullopt;
  return known->paper_for_media(*media);
}

}  // namespace minro::platform
