/*
 * Turns a page number into an address in the machine's video window.
 */
#include "display/display.h"

#include "platform/machine.h"

namespace tar::display {

Display::Display(platform::Machine& machine, DisplayState& state)
    : machine_(machine), state_(state) {}

std::uint8_t* Display::Page(int index) {
  // Only bit 0 counts, so index 3 gives page 1.
  return machine_.videoWindow().data() + kPageOffset[index & 1];
}

std::uint8_t* Display::DrawPage() { return Page(state_.DrawPageIndex); }

}  // namespace tar::display
