/*
 * Runs HTTPS GET requests through libcurl, either into memory or streamed into a file.
 * make_request builds an easy handle with the shared settings and the desktop's proxy; https_get
 * and https_download then add a write callback whose sink counts bytes against a limit and records
 * why it stopped. A callback that returns 0 makes libcurl end with CURLE_WRITE_ERROR, and the
 * callers report the sink's own failure in place of libcurl's.
 */
#include "platform/plugins/updater/https_client.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "platform/core/c_ptr.hpp"
#include "platform/plugins/updater/desktop_proxy.hpp"

namespace minro::platform {
namespace {

using Easy = c_ptr<CURL, curl_easy_cleanup>;

// Bounds only the connection phase; the limit for the whole transfer is set per call with
// CURLOPT_TIMEOUT_MS.
constexpr long connect_timeout_seconds = 30;
// A transfer slower than 1 byte/s for a minute has stalled.
constexpr long low_speed_bytes = 1;
// When the limit is crossed, libcurl ends the transfer with CURLE_OPERATION_TIMEDOUT, the same
// code as the overall time limit.
constexpr long low_speed_seconds = 60;
constexpr long max_redirects = 10;

// Kept on the heap by make_request, so the error buffer handed to libcurl keeps its address when
// the result is moved.
struct Request {
  Easy easy;
  char error[CURL_ERROR_SIZE] = {};
};

Result<std::unique_ptr<Request>> make_request(const std::string& url, const HttpsOptions& options) {
  // curl_global_init must have run before the first easy handle is made.
  init_https_client();
  auto request = std::make_unique<Request>();
  request->easy.reset(curl_easy_init());
  CURL* easy = request->easy.get();
  if (easy == nullptr) return fail("cannot start an https request");
  // The && chain stops at the first option libcurl refuses, and any refusal fails the whole
  // request.
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->error) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, max_redirects) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connect_timeout_seconds) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, low_speed_bytes) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, low_speed_seconds) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_USERAGENT, options.user_agent.c_str()) == CURLE_OK;
  // Without a CA file libcurl uses its default certificate store.
  if (ok && options.ca_file) ok = curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file->c_str()) == CURLE_OK;
  if (!ok) return fail("cannot set up an https request");
  // The desktop's proxy, as the web view has it; the resolver also decided which hosts go
  // direct, so libcurl's own reading of no_proxy is turned off. A redirect keeps the proxy
  // of the first address.
  auto proxy = desktop_proxy_for(url);
  // A failed proxy lookup fails the request; it does not fall back to a direct connection.
  if (!proxy) return std::unexpected(proxy.error());
  if (curl_easy_setopt(easy, CURLOPT_PROXY, proxy->c_str()) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_NOPROXY, "") != CURLE_OK) {
    return fail("cannot set up an https request");
  }
  return request;
}

Error transfer_failure(const Request& request, const std::string& url, CURLcode code) {
  // libcurl fills the error buffer with the specific reason when it has one; otherwise the generic
  // text for the code is used.
  const char* detail = request.error[0] != '\0' ? request.error : curl_easy_strerror(code);
  return Error{fmt::format("cannot fetch {}: {}", url, detail), ErrorKind::platform,
               ErrorCause{ErrorCause::Source::curl, code, {}, {}}};
}

Result<> perform(Request& request, const std::string& url, const std::optional<std::string>& write_failure) {
  CURLcode code = curl_easy_perform(request.easy.get());
  if (code == CURLE_OK) return {};
  // write_failure refers to the sink's field, so it is read after the callback had its chance to
  // set it during curl_easy_perform.
  if (code == CURLE_WRITE_ERROR && write_failure) return fail(*write_failure);
  return std::unexpected(transfer_failure(request, url, code));
}

// Holds the invariant body.size() <= max_bytes, which keeps the subtraction in write_to_memory
// from wrapping.
struct MemorySink {
  std::string body;
  std::size_t max_bytes = 0;
  std::optional<std::string> failure;
};

std::size_t write_to_memory(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<MemorySink*>(user);
  std::size_t length = size * count;
  // With max_bytes 100 and 90 bytes held, a 20-byte chunk is refused, because 20 > 100 - 90.
  if (length > sink->max_bytes - sink->body.size()) {
    sink->failure = fmt::format("the response is longer than {} bytes", sink->max_bytes);
    return 0;
  }
  sink->body.append(data, length);
  return length;
}

// libcurl reports -1 when the server sent no Content-Length.
std::optional<std::uint64_t> announced_length(CURL* easy) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
    return static_cast<std::uint64_t>(length);
  }
  return std::nullopt;
}

struct FileSink {
  CURL* easy = nullptr;
  int fd = -1;
  const DownloadObserver* observer = nullptr;
  std::uint64_t max_bytes = 0;
  std::uint64_t received = 0;
  bool started = false;
  std::optional<DownloadError> failure;

  // False when the announced length is already too much: then nothing is written at all.
  bool start() {
    // The first chunk arrives after the headers, so the announced length is known here; later
    // chunks skip the check.
    if (started) return true;
    auto known = announced_length(easy);
    if (known && *known > max_bytes) {
      failure = DownloadError{DownloadError::Kind::too_large, {}, known};
      return false;
    }
    started = true;
    if (observer->started) observer->started(known);
    return true;
  }
};

std::size_t write_to_file(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  std::size_t length = size * count;
  if (!sink->start()) return 0;
  // A body without a length (or longer than it said) is cut where it passes the limit.
  if (length > sink->max_bytes - sink->received) {
    sink->failure = DownloadError{DownloadError::Kind::too_large, {}, std::nullopt};
    return 0;
  }
  // Counted before the write; after a failed write the count is no longer used, since the transfer
  // ends.
  sink->received += length;
  std::size_t written = 0;
  // write may take only part of the chunk or be interrupted, so it is retried until every byte is
  // on disk.
  while (written < length) {
    ssize_t n = ::write(sink->fd, data + written, length - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      sink->failure =
          DownloadError{DownloadError::Kind::transfer, errno_error("cannot write the download", errno), std::nullopt};
      return 0;
    }
    written += static_cast<std::size_t>(n);
  }
  // The observer is told only of chunks written in full.
  if (sink->observer->chunk) sink->observer->chunk(length);
  return length;
}

}  // namespace

void init_https_client() {
  static std::once_flag once;
  // call_once makes concurrent first calls wait until the one initialisation is done.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<std::string> https_get(const std::string& url, const HttpsOptions& options, std::size_t max_bytes,
                              std::chrono::milliseconds time_limit) {
  auto request = make_request(url, options);
  if (!request) return std::unexpected(request.error());
  MemorySink sink;
  sink.max_bytes = max_bytes;
  CURL* easy = (*request)->easy.get();
  if (curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_to_memory) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit.count())) != CURLE_OK) {
    return fail("cannot set up an https request");
  }
  // For a body over the limit, the error is the sink's message, not libcurl's write error.
  if (auto done = perform(**request, url, sink.failure); !done) return std::unexpected(done.error());
  return std::move(sink.body);
}

std::expected<void, DownloadError> https_download(const std::string& url, const HttpsOptions& options, int fd,
                                                  const DownloadObserver& observer, const DownloadLimits& limits) {
  auto transfer_error = [](Error error) {
    return std::unexpected(DownloadError{DownloadError::Kind::transfer, std::move(error), std::nullopt});
  };
  auto request = make_request(url, options);
  if (!request) return transfer_error(request.error());
  CURL* easy = (*request)->easy.get();
  FileSink sink;
  sink.easy = easy;
  sink.fd = fd;
  sink.observer = &observer;
  sink.max_bytes = limits.max_bytes;
  if (curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_to_file) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.time_limit.count())) != CURLE_OK) {
    return transfer_error(Error{"cannot set up an https request"});
  }
  // Measured on a steady clock, so changes to the wall clock do not affect the check below.
  auto begun = std::chrono::steady_clock::now();
  CURLcode code = curl_easy_perform(easy);
  if (code == CURLE_WRITE_ERROR && sink.failure) return std::unexpected(std::move(*sink.failure));
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // The same code stands for a stalled transfer and a slow connect; only the overall
    // limit is reported as such. libcurl's clock and ours differ by a little: a transfer
    // that ends this near the limit has reached it.
    if (std::chrono::steady_clock::now() - begun >= limits.time_limit * 9 / 10) {
      return std::unexpected(DownloadError{DownloadError::Kind::too_slow, {}, std::nullopt});
    }
  }
  if (code != CURLE_OK) return transfer_error(transfer_failure(**request, url, code));
  // An empty body never calls write_to_file, so the announced-length check and the started notice
  // happen here; after a non-empty body start() just returns true.
  if (!sink.start()) return std::unexpected(std::move(*sink.failure));
  if (observer.finished) observer.finished();
  return {};
}

}  // namespace minro::platform
