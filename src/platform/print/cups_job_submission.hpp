// A printed document handed to a CUPS queue as one job, and the job watched until the
// printer has taken it.
//
// A printer that cannot print a job with its options (a medium it does not have, say)
// refuses it as soon as the queue's backend offers it, and cupsd then cancels the job
// ("Printer cannot print with supplied options."): that happens within about a second of
// the job starting. So the job is watched for a short while: ended "completed" it was
// taken, ended "canceled" or "aborted" it was refused; still pending, held or processing
// when the watch ends, the printer is at work on it (or the queue is busy with earlier
// jobs: a refusal after the watch goes unnoticed).
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

#include "platform/core/result.hpp"
#include "platform/spooler/cups_options.hpp"

namespace minro::platform {

struct CupsJobTicket {
  std::string queue;
  std::string title;
  CupsOptions options;
};

// The new job's id. The document is read before this returns. A queue that would take no
// job at all (gone, or not accepting jobs) fails as ErrorKind::unavailable, any other refusal
// as a platform failure; both carry the CUPS status.
Result<int> submit_cups_job(const CupsJobTicket& ticket, const std::filesystem::path& document);

inline constexpr std::chrono::milliseconds cups_job_watch_bound{3000};

struct CupsJobWatch {
  bool refused = false;
  std::string state;    // the job's last state as CUPS names it ("completed", "canceled", ...)
  std::string message;  // job-printer-state-message, for the log
};
// Blocks up to `bound`. A job the server no longer answers for counts as taken.
CupsJobWatch watch_cups_job(int job_id, std::chrono::milliseconds bound = cups_job_watch_bound);

}  // namespace minro::platform
