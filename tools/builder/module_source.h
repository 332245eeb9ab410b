// The music module stored last in the program file.
#pragma once

#include <cstdint>
#include <vector>

namespace tar::tools {

std::vector<std::uint8_t> BuildModule();

}  // namespace tar::tools
