// Owning pointers for GLib-world objects, so every reference is released on every path.
#pragma once

#include <glib-object.h>

#include "platform/core/c_ptr.hpp"

namespace minro::platform::gtk {

template <class T>
using GObjectPtr = c_ptr<T, g_object_unref>;

// Takes over a reference the caller already owns (a constructor's or a *_ref's result).
template <class T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}
// Adds a reference of our own.
template <class T>
GObjectPtr<T> retain(T* object) {
  if (object != nullptr) g_object_ref(object);
  return GObjectPtr<T>(object);
}

}  // namespace minro::platform::gtk
