// The standard streams on Windows: one the program was started without is
// opened on NUL, at its own number.
#include "host/standard_streams.h"

#include <fcntl.h>
#include <io.h>

namespace tar::host {

bool holdStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    const int opened = _open("NUL", (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
    if (opened < 0) return false;
    const bool held = opened == fd || _dup2(opened, fd) == 0;
    if (opened != fd) _close(opened);
    if (!held) return false;
  }
  return true;
}

}  // namespace tar::host
