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
  // On standard error, on a line of its own (a prompt may have left the
  // cursor mid-line). Written, not printed: a host path may hold the '$'
  // that ends a DOS string.
  std::string text = machine.textScreen().cursorColumn() != 0 ? "\x0A\x0D" : "";
  text += "tarmelin: " + file + ": " + what + "\x0A\x0D";
  dos.write(platform::Dos::kStandardError, text.data(), static_cast<std::uint16_t>(text.size()));
  dos.exit(kFailureStatus);
  // Dos::exit never returns; this keeps the promise if a stand-in does.
  throw platform::ProcessExit{kFailureStatus};
}

}  // namespace tar::resources
