// The waits on the display's blanking, through input status 1.
#include "display/display.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace tar::display {

namespace port = platform::port;

// Returns once a vertical retrace is seen (at once if one is in progress),
// and then the display blanked.
void Display::WaitRetrace() {
  machine_.readUntil(port::kInputStatus1, port::kVerticalRetrace, port::kVerticalRetrace);
  machine_.readUntil(port::kInputStatus1, port::kDisplayBlanked, port::kDisplayBlanked);
}

// Once the display has been seen drawing, waits for nine consecutive blanked
// reads (only vertical blanking lasts that long) and returns after one more
// read, whatever that read shows. A drawing read starts the count again.
void Display::WaitBlank() {
  constexpr std::uint32_t kBlankedReads = 9;
  machine_.readUntil(port::kInputStatus1, port::kDisplayBlanked, 0);
  machine_.readUntilRun(port::kInputStatus1, port::kDisplayBlanked, port::kDisplayBlanked,
                        kBlankedReads);
  machine_.in(port::kInputStatus1);
}

}  // namespace tar::display
