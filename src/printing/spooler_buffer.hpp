// A zero-filled buffer of whole 8-byte words for variable-sized spooler data, so that the
// records the spooler writes into it are aligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace minro::printing {

class SpoolerBuffer {
 public:
  // Room for `bytes`, rounded up to a multiple of 8.
  explicit SpoolerBuffer(std::size_t bytes)
      : words_(std::make_unique<std::uint64_t[]>((bytes + 7) / 8)), size_((bytes + 7) / 8 * 8) {}

  std::byte* data() { return reinterpret_cast<std::byte*>(words_.get()); }
  const std::byte* data() const { return reinterpret_cast<const std::byte*>(words_.get()); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::uint64_t[]> words_;  // value-initialised: zero
  std::size_t size_;
};

}  // namespace minro::printing
