/*
 * Lists the configured CUPS server's queues with one CUPS-Get-Printers request and turns each
 * printer attribute group of the response into a CupsQueue. Each successful listing is also kept
 * as the most recent one, shared under a mutex. Lookups by presented name reuse that listing while
 * it is at most two seconds old, and otherwise list the queues again, which refreshes it. The
 * default queue comes from cupsGetNamedDest and carries only its name and device URI.
 */
#include "platform/spooler/cups_queues.hpp"

#include <cups/cups.h>
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/spooler/cups_cause.hpp"
#include "platform/spooler/cups_ptr.hpp"

namespace minro::platform {

namespace {

// These are exactly the attributes take_attribute reads; a field added to CupsQueue needs its
// attribute name here as well, or the server will not send it.
constexpr const char* queue_attributes[] = {
    "printer-name", "printer-state",         "printer-state-reasons", "printer-is-accepting-jobs",
    "device-uri",   "printer-uri-supported",
};

// Attributes with other names are ignored, and a missing string value becomes "", so a queue
// lacking device-uri keeps an empty device_uri.
void take_attribute(ipp_attribute_t* attribute, CupsQueue& queue) {
  std::string_view name = ippGetName(attribute);
  auto text = [&](int index = 0) {
    const char* value = ippGetString(attribute, index, nullptr);
    return std::string(value == nullptr ? "" : value);
  };
  if (name == "printer-name") queue.name = text();
  else if (name == "device-uri") queue.device_uri = text();
  else if (name == "printer-uri-supported") queue.printer_uri = text();
  else if (name == "printer-state") queue.state = ippGetInteger(attribute, 0);
  else if (name == "printer-is-accepting-jobs") queue.accepting_jobs = ippGetBoolean(attribute, 0) != 0;
  else if (name == "printer-state-reasons") {
    // CUPS reports the keyword "none" when there is no reason; dropping it leaves an idle queue
    // with an empty list, e.g. ["none"] gives [] and ["media-empty-warning"] stays as it is.
    queue.reasons.clear();
    for (int i = 0; i < ippGetCount(attribute); ++i) {
      if (std::string reason = text(i); reason != "none") queue.reasons.push_back(std::move(reason));
    }
  }
}

std::string option(const cups_dest_t& dest, const char* name) {
  const char* value = cupsGetOption(name, dest.num_options, dest.options);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

namespace {

// The last listing, for the lookups of one print job that follow it within moments.
struct RecentListing {
  std::mutex mutex;
  std::shared_ptr<const std::vector<CupsQueue>> queues;
  std::chrono::steady_clock::time_point fetched;
};
constexpr auto recent_listing_lifetime = std::chrono::seconds(2);

// The object is never deleted, so no destruction at exit can leave a late caller with a destroyed
// mutex.
RecentListing& recent_listing() {
  static auto* recent = new RecentListing;  // lives as long as the process
  return *recent;
}

Result<std::vector<CupsQueue>> fetch_cups_queues();

}  // namespace

// A successful listing replaces the kept one and restarts its two-second clock. The cache gets its
// own copy, so the caller still owns the returned vector. A failed listing leaves the previous
// cache as it was.
Result<std::vector<CupsQueue>> cups_queues() {
  auto queues = fetch_cups_queues();
  if (queues) {
    auto shared = std::make_shared<const std::vector<CupsQueue>>(*queues);
    RecentListing& recent = recent_listing();
    std::lock_guard lock(recent.mutex);
    recent.queues = std::move(shared);
    recent.fetched = std::chrono::steady_clock::now();
  }
  return queues;
}

namespace {

Result<std::vector<CupsQueue>> fetch_cups_queues() {
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(queue_attributes)), nullptr, queue_attributes);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));  // takes the request
  // libcups' own reason alone ("Bad file descriptor" for a socket that is not there) does
  // not tell an administrator which server was asked.
  if (!response) {
    return fail_platform(fmt::format("the CUPS server {} did not answer: {}", cupsServer(), cupsLastErrorString()),
                         cups_last_cause());
  }
  ipp_status_t status = ippGetStatusCode(response.get());
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return std::vector<CupsQueue>{};  // the server has no queues
  // Status codes up to OK_EVENTS_COMPLETE are the successful-ok family, including ignored or
  // conflicting attributes, so only codes above that range fail.
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    return fail_platform(
        fmt::format("the CUPS server {} refused the request: {}", cupsServer(), ippErrorString(status)),
        cups_cause(status));
  }

  // The response holds one group of attributes per queue, separated by group changes.
  std::vector<CupsQueue> queues;
  CupsQueue current;
  // Resetting current after the move gives the next queue the struct's defaults (state 3,
  // accepting jobs). A group without printer-name is dropped.
  auto finish = [&] {
    if (!current.name.empty()) queues.push_back(std::move(current));
    current = CupsQueue{};
  };
  for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute != nullptr;
       attribute = ippNextAttribute(response.get())) {
    // A separator has no name, and the leading operation group is not a printer group. Either one
    // ends the current queue; with nothing collected yet, finish adds nothing.
    if (ippGetGroupTag(attribute) != IPP_TAG_PRINTER || ippGetName(attribute) == nullptr) {
      finish();
      continue;
    }
    take_attribute(attribute, current);
  }
  // The last printer group has no separator after it.
  finish();
  return queues;
}

}  // namespace

std::optional<CupsQueue> cups_default_queue() {
  // A null name asks for the user's default destination. Only name and device-uri are filled, so
  // state, reasons and printer_uri keep their defaults.
  DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
  if (!dest || dest->name == nullptr) return std::nullopt;
  CupsQueue queue;
  queue.name = dest->name;
  queue.device_uri = option(*dest, "device-uri");
  return queue;
}

std::optional<CupsQueue> cups_queue_presented_as(std::string_view name) {
  std::shared_ptr<const std::vector<CupsQueue>> queues;
  {
    RecentListing& recent = recent_listing();
    std::lock_guard lock(recent.mutex);
    // A listing exactly two seconds old still counts: one fetched at t answers a lookup at t+1.5 s
    // without a request.
    if (recent.queues && std::chrono::steady_clock::now() - recent.fetched <= recent_listing_lifetime) {
      queues = recent.queues;
    }
  }
  if (!queues) {
    // Going through cups_queues makes this new listing the cache for the lookups that follow.
    auto fetched = cups_queues();
    if (!fetched) return std::nullopt;
    queues = std::make_shared<const std::vector<CupsQueue>>(std::move(*fetched));
  }
  for (const auto& queue : *queues) {
    // When two queues present the same name, the first one in server order wins.
    if (presented_printer_name(queue) == name) return queue;
  }
  return std::nullopt;
}

}  // namespace minro::platform
