// HTTPS GET requests with libcurl, for the update feed and its packages: https only, also
// across redirects, with the program's user agent, through the desktop's proxy (see
// desktop_proxy.hpp), trusting the system's certificate store.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/result.hpp"

namespace minro::platform {

struct HttpsOptions {
  std::string user_agent;
  // A CA bundle to trust instead of the system's store (tests with their own certificate).
  std::optional<std::string> ca_file;
};

// Sets libcurl up for the process; done once, the first call wins. Safe to call again.
void init_https_client();

// The body of `url`; an error for a failed transfer, an HTTP error status, a body longer
// than `max_bytes`, or one that takes longer than `time_limit` to arrive.
Result<std::string> https_get(const std::string& url, const HttpsOptions& options, std::size_t max_bytes,
                              std::chrono::milliseconds time_limit);

struct DownloadObserver {
  // Once, before the first chunk (or after an empty body): the body's length when known.
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> chunk;
  // Once the whole body has arrived.
  std::function<void()> finished;
};

struct DownloadLimits {
  std::uint64_t max_bytes = 0;
  std::chrono::milliseconds time_limit{0};
};

struct DownloadError {
  enum class Kind {
    transfer,   // the transfer failed, or the file could not be written
    too_large,  // more than `max_bytes`: announced (nothing was written) or running past
    too_slow,   // not complete within `time_limit`
  };
  Kind kind = Kind::transfer;
  Error error;                                    // for `transfer`
  std::optional<std::uint64_t> announced_length;  // for `too_large`, when the server announced it
};

// Streams the body of `url` into the open file `fd`, within `limits`. A transfer that ends
// before the announced length is an error.
std::expected<void, DownloadError> https_download(const std::string& url, const HttpsOptions& options, int fd,
                                                  const DownloadObserver& observer, const DownloadLimits& limits);

}  // namespace minro::platform
