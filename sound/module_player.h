// The module player: mixes the module with libxmp to unsigned 8-bit mono
// samples and sends one to the chosen device on every timer interrupt, the
// timer running at the mixing rate while it plays.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/interrupts.h"
#include "sound/player_driver.h"

namespace tar::platform {
class Machine;
}

namespace tar::sound {

enum class OutputKind { None, ParallelDac, SoundBlaster, Speaker };

// One cell of a pattern as the module holds it: note 1.. (0 none), the
// instrument 1.. (0 none), the volume column, the effect and its parameter.
struct ModuleEvent {
  int note = 0;
  int instrument = 0;
  int volume = 0;
  int effect = 0;
  int parameter = 0;
};

// What a channel plays now: its note (0-based semitone, -1 none), its
// instrument (0-based, -1 none), its volume (0..64) and the cell of the row.
struct ModuleChannel {
  int note = -1;
  int instrument = -1;
  int volume = 0;
  ModuleEvent event;
};

inline constexpr int kModuleChannels = 4;

// Where the module stands, as of the tick being played: its position in the
// order list, the pattern and row, the speed (ticks a row) and tempo (BPM),
// and the four channels. `started` is false before the first tick.
struct ModuleView {
  bool started = false;
  bool playing = false;
  int order = 0;
  int pattern = 0;
  int row = 0;
  int rows = 0;  // of the pattern
  int tick = 0;  // within the row
  int speed = 0;
  int tempoBpm = 0;
  int loops = 0;  // times the order list has been played through
  std::array<ModuleChannel, kModuleChannels> channels{};
};

// Frees a libxmp context, whose type only the source knows.
struct FreeXmpContext {
  void operator()(void* context) const;
};

class ModulePlayer final : public PlayerDriver {
 public:
  using Warn = std::function<void(std::string_view)>;

  // `warn` hears the one message about a module that cannot be played
  // (default: the machine's host hooks, when it has them).
  explicit ModulePlayer(platform::Machine& machine, Warn warn = {});
  ~ModulePlayer() override;
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  void SetOutput(std::uint16_t port) override;
  void LoadModule(const std::uint8_t* module, std::size_t areaBytes,
                  std::uint16_t playCount) override;
  void SetRate(std::uint16_t hz) override;
  void Start() override;
  void Stop() override;
  void SetVolume(std::uint8_t volume) override;

  bool playing() const { return playing_; }
  // Where the module stands (read from the mixer, whose state is left as it
  // is: nothing of the playback changes).
  ModuleView view() const;
  // A row of a pattern, the four channels' cells; empty when there is no
  // such row (no module, or out of range).
  std::optional<std::array<ModuleEvent, kModuleChannels>> PatternRow(int pattern, int row) const;
  bool moduleLoaded() const { return loaded_; }
  OutputKind output() const { return output_; }

  // The speaker's one-shot count for a sample: 2 (loudest) .. 120.
  static std::uint8_t SpeakerCount(std::uint8_t sample);

 private:
  void onTimerInterrupt();
  std::uint8_t nextSample();
  void renderFrame();
  void sendSample(std::uint8_t sample);
  void setDivisor(std::uint32_t divisor);
  void applyVolume();

  platform::Machine& machine_;
  Warn warn_;
  std::unique_ptr<void, FreeXmpContext> xmp_;  // never null
  bool loaded_ = false;
  bool warned_ = false;
  bool playerStarted_ = false;
  bool playing_ = false;
  std::uint16_t playCount_ = 0;
  std::uint16_t rateHz_ = 0;
  std::uint16_t startedRateHz_ = 0;
  std::uint8_t volume_ = 64;
  OutputKind output_ = OutputKind::None;
  std::uint16_t port_ = 0;
  platform::FarPtr handler_{};
  bool handlerInstalled_ = false;
  platform::FarPtr previous_{};
  std::uint32_t passEvery_ = 1;
  std::uint32_t sincePass_ = 0;
  int mixRateHz_ = 0;
  double samplesPerTick_ = 0.0;  // interrupts per tracker tick at 125 BPM
  double tickPhase_ = 0.0;
  int bpm_ = 125;
  std::vector<std::uint8_t> block_;
  std::size_t blockPos_ = 0;
};

}  // namespace tar::sound
