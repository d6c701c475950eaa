/*
 * Hands a file to a CUPS queue as one job and then polls that job's state. submit_cups_job builds
 * the ticket's options into a libcups option array, prints the file, and on failure sorts the
 * error into unavailable or platform. watch_cups_job is given the job id that submit_cups_job
 * returns. It repeatedly calls job_state, which sends one IPP Get-Job-Attributes request per poll,
 * and stops at a terminal state or once the time bound has passed.
 */
#include "platform/print/cups_job_submission.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "platform/spooler/cups_cause.hpp"
#include "platform/spooler/cups_ptr.hpp"

namespace minro::platform {

Result<int> submit_cups_job(const CupsJobTicket& ticket, const std::filesystem::path& document) {
  CupsOptionArray options;
  for (const auto& option : ticket.options) {
    // cupsAddOption returns the new count and may reallocate the array, so both fields are written
    // back on each pass; an option whose name repeats replaces the earlier value.
    options.count = cupsAddOption(option.name.c_str(), option.value.c_str(), options.count, &options.options);
  }
  const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, ticket.queue.c_str(), document.c_str(), ticket.title.c_str(),
                                options.count, options.options);
  // cupsPrintFile2 answers 0 when no job was created, so any positive value is a job id.
  if (id > 0) return id;
  const ipp_status_t status = cupsLastError();
  const char* reason = cupsLastErrorString();
  // A null error string from libcups becomes an empty reason after the status name.
  std::string message = fmt::format("{}: {}", ippErrorString(status), reason != nullptr ? reason : "");
  // libcups answers an internal error for a queue it cannot find: ask whether it is there.
  const bool queue_unavailable = status == IPP_STATUS_ERROR_NOT_FOUND ||
                                 status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ||
                                 !DestPtr(cupsGetNamedDest(CUPS_HTTP_DEFAULT, ticket.queue.c_str(), nullptr));
  // The queue lookup runs only when the status names neither case, because the || short-circuits.
  return fail(queue_unavailable ? ErrorKind::unavailable : ErrorKind::platform, std::move(message), cups_cause(status));
}

namespace {

struct JobState {
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  std::string message;
};

// Yields nullopt when the request gets no answer, the answer is an IPP error, or the answer has no
// job-state; a missing state message leaves the message empty.
std::optional<JobState> job_state(int job_id) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  // For job 42 the URI points at /jobs/42 on localhost.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const wanted[] = {"job-state", "job-printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(wanted), nullptr,
                wanted);
  // cupsDoRequest frees the request, so it is not deleted here; IppPtr owns the response.
  IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
  // Status codes up to successful-ok-conflicting-attributes are success variants; anything above
  // that is an error.
  if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) return std::nullopt;
  ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
  if (state == nullptr) return std::nullopt;
  JobState answer{static_cast<ipp_jstate_t>(ippGetInteger(state, 0)), {}};
  if (ipp_attribute_t* message = ippFindAttribute(response.get(), "job-printer-state-message", IPP_TAG_TEXT)) {
    if (const char* text = ippGetString(message, 0, nullptr)) answer.message = text;
  }
  return answer;
}

}  // namespace

// The pause doubles from 20 ms to a cap of 200 ms: sleeps of 20, 40, 80, 160, then 200 ms each.
// The bound is checked only after a poll, so one call can run past it by one pause plus the time
// of a request.
CupsJobWatch watch_cups_job(int job_id, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  std::chrono::milliseconds pause{20};
  for (;;) {
    std::optional<JobState> now = job_state(job_id);
    // A job the server cannot report on is not marked refused.
    if (!now) return {false, "unknown", {}};
    CupsJobWatch watch{false, ippEnumString("job-state", now->state), now->message};
    if (now->state == IPP_JSTATE_CANCELED || now->state == IPP_JSTATE_ABORTED) {
      watch.refused = true;
      return watch;
    }
    // Pending, held, processing and stopped jobs keep being polled until the bound passes.
    if (now->state == IPP_JSTATE_COMPLETED || std::chrono::steady_clock::now() >= end) return watch;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds{200});
  }
}

}  // namespace minro::platform
