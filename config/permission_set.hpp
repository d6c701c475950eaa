// The built-in permission set: the manifests, and the fifteen commands the page may
// invoke from window "main" on the local page, the maker's site and the web application.
#pragma once

#include "platform/core/permissions.hpp"
#include "platform/core/result.hpp"

namespace minro::config {

platform::Result<platform::PermissionSet> build_permission_set();

}  // namespace minro::config
