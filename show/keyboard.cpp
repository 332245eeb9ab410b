// The keyboard poll between frames: n, m and ESC act, every other key is
// taken and dropped, at most one key per poll.
#include "platform/bios.h"
#include "platform/machine.h"
#include "show/show.h"

namespace tar::show {

void Show::PollKeyboard() {
  platform::Bios& bios = machine_.bios();
  if (!bios.keyAvailable()) return;
  const auto character = static_cast<std::uint8_t>(bios.readKey() & 0xFF);
  switch (character) {
    case 'n':
      data_.Control.TimingToggle ^= 1;
      machine_.out(kMiscOutputPort, data_.Control.TimingToggle ? kTimingOn : kTimingOff);
      return;
    case 'm':
      music_.ToggleByKey();
      return;
    case 0x1B:
      throw FinaleRequested{};
    default:
      return;
  }
}

}  // namespace tar::show
