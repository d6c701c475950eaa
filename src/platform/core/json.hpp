#pragma once

#include <nlohmann/json.hpp>

namespace minro::platform {

using Json = nlohmann::json;
// Objects that keep their members in insertion order (configuration records).
using OrderedJson = nlohmann::ordered_json;

}  // namespace minro::platform
