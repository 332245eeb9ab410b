// Stopping the program on a bad program file.
#pragma once

#include <string>

namespace tar::platform {
class Machine;
}

namespace tar::resources {

// Returns the screen to text mode if needed, prints "tarmelin: <file>: <what>"
// and a line end on the DOS console, and ends the process with status 1.
[[noreturn]] void Fail(platform::Machine& machine, const std::string& file,
                       const std::string& what);

}  // namespace tar::resources
