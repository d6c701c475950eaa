// Owning pointers for the handles of C libraries: a unique_ptr whose deleter is the library's
// own release function, so that every handle is released exactly once, on every path.
#pragma once

#include <memory>

namespace minro::platform {

// Releases a handle that is not null with Free, a function that takes the handle (or a void
// pointer). A release that needs more arguments, or that is a macro, is wrapped in a small
// function of its own.
template <auto Free>
struct free_fn {
  template <class T>
  void operator()(T* handle) const noexcept {
    if (handle != nullptr) Free(handle);
  }
};

template <class T, auto Free>
using c_ptr = std::unique_ptr<T, free_fn<Free>>;

// A C function's out parameter (T**) whose result the owner takes over at the end of the full
// expression, as std::out_ptr does (libstdc++ 12 has none): `f(..., out_ptr(error))`.
template <class Owner>
class out_ptr_t {
 public:
  using pointer = typename Owner::pointer;

  explicit out_ptr_t(Owner& owner) noexcept : owner_(owner) {}
  ~out_ptr_t() {
    if (raw_ != nullptr) owner_.reset(raw_);
  }
  out_ptr_t(const out_ptr_t&) = delete;
  out_ptr_t& operator=(const out_ptr_t&) = delete;

  operator pointer*() noexcept { return &raw_; }

 private:
  Owner& owner_;
  pointer raw_ = nullptr;
};

template <class Owner>
out_ptr_t<Owner> out_ptr(Owner& owner) noexcept {
  return out_ptr_t<Owner>(owner);
}

}  // namespace minro::platform
