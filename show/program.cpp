#include "show/program.h"

#include <memory>
#include <optional>

#include "effects/scroll_text.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "resources/logo_picture.h"
#include "resources/read_resources.h"
#include "show/data_area.h"
#include "show/show.h"
#include "show/show_probe.h"
#include "sound/module_player.h"
#include "sound/output_device.h"

namespace tar::show {

namespace {

// Trims the program's block and requests the four others. False when they
// are not all there.
bool RequestMemory(platform::Machine& machine, DataArea& data) {
  platform::Dos& dos = machine.dos();
  dos.resizeBlock(dos.programSegment(), kProgramParagraphs);
  const std::optional<std::uint16_t> background = dos.allocate(kBackgroundParagraphs);
  const std::optional<std::uint16_t> stashA = dos.allocate(kStashAParagraphs);
  const std::optional<std::uint16_t> stashB = dos.allocate(kStashBParagraphs);
  const std::optional<std::uint16_t> playerBlock = dos.allocate(kPlayerBlockParagraphs);
  // The last request is the largest: it fails whenever an earlier one did.
  if (!playerBlock || !background || !stashA || !stashB) return false;
  data.Display.BackgroundBuffer = machine.at(*background);
  data.Resources.BitmapStashA = machine.at(*stashA);
  data.Resources.BitmapStashB = machine.at(*stashB);
  data.Resources.PlayerBlock = machine.at(*playerBlock);
  return true;
}

// The logo picture into the target palette and the BackgroundBuffer, then,
// when music is available, the module into the PlayerBlock's module area
// (and the music is marked playing); the stream is closed. Returns the
// module's length as read.
std::size_t ReadLogoAndModule(resources::ResourceStream& stream, DataArea& data) {
  const resources::PictureTargets targets{
      data.Display.TargetPalette, std::span<std::uint8_t, resources::kPicturePixels>(
                                      data.Display.BackgroundBuffer, resources::kPicturePixels)};
  std::span<std::uint8_t> moduleArea;
  if (data.Music.MusicAvailable) {
    moduleArea = {data.Resources.PlayerBlock + resources::kModuleOffset,
                  resources::kModuleAreaSize};
  }
  const std::size_t moduleBytes = resources::ReadLogoPicture(stream, targets, moduleArea);
  if (data.Music.MusicAvailable) data.Music.MusicPlaying = 1;
  return moduleBytes;
}

}  // namespace

namespace {
// Keeps a probe attached while the program's state lives.
class ProbeAttachment {
 public:
  explicit ProbeAttachment(ShowProbe* probe) : probe_(probe) {}
  ~ProbeAttachment() {
    if (probe_ != nullptr) probe_->Detach();
  }
  ProbeAttachment(const ProbeAttachment&) = delete;
  ProbeAttachment& operator=(const ProbeAttachment&) = delete;

 private:
  ShowProbe* probe_;
};
}  // namespace

void RunProgram(platform::Machine& machine, sound::PlayerDriver* player, ShowProbe* probe) {
  auto data = std::make_unique<DataArea>();
  if (!RequestMemory(machine, *data)) {
    machine.dos().printString(kMemoryMessage);
    machine.dos().exit(kMemoryFailureStatus);
  }

  sound::SelectOutputDevice(machine, data->Music);
  std::unique_ptr<sound::PlayerDriver> ownPlayer;
  if (player == nullptr) {
    ownPlayer = std::make_unique<sound::ModulePlayer>(machine);
    player = ownPlayer.get();
  }
  // Declared after what it reads, so that it lets go of them first.
  const ProbeAttachment attachment(probe);
  if (probe != nullptr) {
    probe->Attach(machine, *data, dynamic_cast<const sound::ModulePlayer*>(player));
  }
  resources::ResourceStream stream = resources::ReadResources(machine, data->Resources);
  data->Render.Object.FaceCount = static_cast<std::int16_t>(data->Resources.FaceCount);

  Show show(machine, *data, *player, {effects::kScrollText, effects::kScrollTextSize});
  display::Display& display = show.display();
  display.ReadTextColours();
  display.CopyTargetRange(0, 256);
  display.FadeToBlack();
  display.EnterGraphicsMode();
  display.BlackPalette();
  // The player is told the module's length as read, so that a module cut
  // short is seen as such rather than padded with the area's zeros.
  const std::size_t moduleBytes = ReadLogoAndModule(stream, *data);
  show.music().Initialise(data->Resources.PlayerBlock + resources::kModuleOffset, moduleBytes);
  show.music().StartAfterInitialise();
  show.RunShow();
}

}  // namespace tar::show
