// The keyboard poll between frames: n, m and ESC act, every other key is
// taken and dropped, at most one key per poll.
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "show/show.h"

namespace tar::show {

void Show::PollKeyboard() {
  platform::Bios& bios = machine_.bios();
  if (!bios.keyAvailable()) return;
  const std::uint8_t character = platform::key::character(bios.readKey());
  switch (character) {
    case 'n':
      data_.Control.TimingToggle ^= 1;
      machine_.out(platform::port::kMiscOutputWrite,
                   data_.Control.TimingToggle ? kTimingOn : kTimingOff);
      return;
    case 'm':
      music_.ToggleByKey();
      return;
    case platform::key::character(platform::key::kEsc):
      throw FinaleRequested{};
    default:
      return;
  }
}

}  // namespace tar::show
