// Owning pointers for libcups objects, so that every one is released on every path.
#pragma once

#include <cups/cups.h>

#include <memory>

namespace minro::platform {

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

// One destination, as cupsGetNamedDest gives it.
struct DestDeleter {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

struct DestInfoDeleter {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using DestInfoPtr = std::unique_ptr<cups_dinfo_t, DestInfoDeleter>;

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using HttpPtr = std::unique_ptr<http_t, HttpCloser>;

struct CupsFileCloser {
  void operator()(cups_file_t* file) const { cupsFileClose(file); }
};
using CupsFilePtr = std::unique_ptr<cups_file_t, CupsFileCloser>;

// A destination list (cupsGetDests2, cupsAddDest).
class CupsDestList {
 public:
  CupsDestList() = default;
  CupsDestList(const CupsDestList&) = delete;
  CupsDestList& operator=(const CupsDestList&) = delete;
  ~CupsDestList() { cupsFreeDests(count, dests); }
  int count = 0;
  cups_dest_t* dests = nullptr;
};

// An option list (cupsParseOptions, cupsAddOption).
class CupsOptionArray {
 public:
  CupsOptionArray() = default;
  CupsOptionArray(const CupsOptionArray&) = delete;
  CupsOptionArray& operator=(const CupsOptionArray&) = delete;
  ~CupsOptionArray() { cupsFreeOptions(count, options); }
  int count = 0;
  cups_option_t* options = nullptr;
};

}  // namespace minro::platform
