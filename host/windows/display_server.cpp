/*
 * Reports unconditionally that on Windows no display server is expected.
 */
#include "host/display_check.h"

namespace tar::host {

bool displayServerExpected() { return false; }

}  // namespace tar::host
