#include "resources/fail.h"

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace tar::resources {

namespace {
constexpr std::uint8_t kTextMode = 0x03;
constexpr std::uint8_t kFailureStatus = 1;
}  // namespace

void Fail(platform::Machine& machine, const std::string& file, const std::string& what) {
  if (machine.bios().videoMode() != kTextMode) machine.bios().setVideoMode(kTextMode);
  platform::Dos& dos = machine.dos();
  // Start on a line of its own (a prompt may have left the cursor mid-line).
  if (machine.textScreen().cursorColumn() != 0) {
    dos.printChar('\x0A');
    dos.printChar('\x0D');
  }
  // Character by character: a host path may hold the '$' that ends a DOS string.
  for (char c : "tarmelin: " + file + ": " + what) dos.printChar(c);
  dos.printChar('\x0A');
  dos.printChar('\x0D');
  dos.exit(kFailureStatus);
  // Dos::exit never returns; this keeps the promise if a stand-in does.
  throw platform::ProcessExit{kFailureStatus};
}

}  // namespace tar::resources
