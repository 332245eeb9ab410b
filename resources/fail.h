// Stopping the program on a bad program file.
#pragma once

#include <string>

namespace tar::platform {
class Machine;
}

namespace tar::resources {

// Returns the screen to text mode if needed, writes "tarmelin: <file>: <what>"
// and a line end to the DOS standard error (the console), and ends the
// process with status 1.
[[noreturn]] void Fail(platform::Machine& machine, const std::string& file,
                       const std::string& what);

}  // namespace tar::resources
