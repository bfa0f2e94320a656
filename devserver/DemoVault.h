#pragma once

#include <string_view>

namespace vmrdev {

// The vault the executable serves when no vault file is given: two users and a
// few safeboxes, some of them inside containers.
std::string_view demoVaultJson();

} // namespace vmrdev
