// Code page 437 as Unicode, for the console mirror and the text screen's rows.
#pragma once

#include <cstdint>
#include <string>

namespace tar::platform {

// Appends the character as UTF-8 (0x01..0x1F and 0x7F as their graphic symbols).
void appendCp437AsUtf8(std::uint8_t c, std::string& out);

}  // namespace tar::platform
