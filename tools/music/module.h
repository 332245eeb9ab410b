// The show's music as a four-channel Scream Tracker 2 module.
#pragma once

#include <cstdint>
#include <vector>

namespace tar::music {

// The module's bytes, the same on every call. Throws std::runtime_error or
// std::invalid_argument (with a message naming the score line or the limit
// broken) when the score or the instruments do not make a valid module.
std::vector<std::uint8_t> BuildModule();

}  // namespace tar::music
