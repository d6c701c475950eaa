// Owning pointers for GLib's plain (not reference-counted object) values.
#pragma once

#include <glib.h>

#include "platform/core/c_ptr.hpp"

namespace minro::platform {

using GCharPtr = c_ptr<char, g_free>;
using GStrvPtr = c_ptr<char*, g_strfreev>;
using GErrorPtr = c_ptr<GError, g_error_free>;
using GBytesPtr = c_ptr<GBytes, g_bytes_unref>;

}  // namespace minro::platform
