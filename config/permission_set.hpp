// The built-in permission set: the permission manifests of the program, the framework's
// modules and the plugins (what could be granted), and the fifteen commands the page may
// invoke from window "main" on the local page, the maker's site and the web application.
// Built once on the context thread; the framework owns it from then on.
#pragma once

#include "platform/core/permissions.hpp"
#include "platform/core/result.hpp"

namespace minro::config {

platform::Result<platform::PermissionSet> build_permission_set();

}  // namespace minro::config
