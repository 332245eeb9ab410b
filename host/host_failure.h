// The one way the host reports what went wrong: a HostFailure thrown, whose
// what() names the file (as the user gave it) and what went wrong. main()
// prints it as "tarmelin: <what>" on standard error and ends with status 1;
// once the program has run, every output is still finished first.
#pragma once

#include <stdexcept>

namespace tar::host {

struct HostFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tar::host
