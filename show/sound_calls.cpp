// Stand-ins until sound/ offers the device choice and the player: no music.
#include "show/sound_calls.h"

namespace tar::show {

namespace {
class SilentPlayer final : public sound::PlayerDriver {
 public:
  void SetOutput(std::uint16_t) override {}
  void LoadModule(const std::uint8_t*, std::size_t, std::uint16_t) override {}
  void SetRate(std::uint16_t) override {}
  void Start() override {}
  void Stop() override {}
  void SetVolume(std::uint8_t) override {}
};
}  // namespace

void SelectOutputDevice(platform::Machine&, sound::MusicState& music) {
  music.OutputPort = 0x00FF;
  music.MusicAvailable = 0;
  music.MusicPlaying = 0;
}

std::unique_ptr<sound::PlayerDriver> MakeModulePlayer(platform::Machine&, std::uint8_t*) {
  return std::make_unique<SilentPlayer>();
}

}  // namespace tar::show
