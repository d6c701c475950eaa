// Owning pointers for libcups objects, so that every one is released on every path.
#pragma once

#include <cups/cups.h>

#include "platform/core/c_ptr.hpp"

namespace minro::platform {

using IppPtr = c_ptr<ipp_t, ippDelete>;

// One destination, as cupsGetNamedDest gives it.
inline void free_one_dest(cups_dest_t* dest) { cupsFreeDests(1, dest); }
using DestPtr = c_ptr<cups_dest_t, free_one_dest>;

using DestInfoPtr = c_ptr<cups_dinfo_t, cupsFreeDestInfo>;
using HttpPtr = c_ptr<http_t, httpClose>;
using CupsFilePtr = c_ptr<cups_file_t, cupsFileClose>;

// A destination list and an option list are an array and its count, which the calls that fill
// them (cupsGetDests2, cupsAddDest; cupsParseOptions, cupsAddOption) update together and which
// are freed together: a unique_ptr has no room for the count.
class CupsDestList {
 public:
  CupsDestList() = default;
  CupsDestList(const CupsDestList&) = delete;
  CupsDestList& operator=(const CupsDestList&) = delete;
  ~CupsDestList() { cupsFreeDests(count, dests); }
  int count = 0;
  cups_dest_t* dests = nullptr;
};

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
