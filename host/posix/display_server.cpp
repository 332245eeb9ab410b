/*
 * Answers yes unconditionally on POSIX, without looking at the environment.
 */
#include "host/display_check.h"

namespace tar::host {

bool displayServerExpected() { return true; }

}  // namespace tar::host
