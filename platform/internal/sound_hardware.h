// Inside the machine: the interface between the port bus and the emulated
// sound devices (parallel-port DACs, the Sound Blaster, the PC speaker).
// The machine forwards port accesses and timer channel 2 events to it, and
// asks it for audio as emulated time passes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/audio_sink.h"
#include "platform/settings.h"
#include "platform/sound_devices.h"

namespace tar::platform {

class PortMap;

class SoundHardware : public SoundDevices {
 public:
  // Each device claims the ports it answers: the speaker gate, the Sound
  // Blaster's (while one is in), then the DACs' (a base another device has
  // claimed stays with it).
  virtual void claimPorts(PortMap& ports) const = 0;
  // Port writes and reads the sound devices claim. `timeNs` is the emulated
  // time of the access. write returns false and read returns nothing for a
  // port no device decodes.
  virtual bool write(std::int64_t timeNs, std::uint16_t port, std::uint8_t value) = 0;
  virtual std::optional<std::uint8_t> read(std::int64_t timeNs, std::uint16_t port) = 0;
  // Timer channel 2 was loaded with `count` in `mode` (the speaker's one-shot).
  virtual void channel2Loaded(std::int64_t timeNs, std::uint16_t count, std::uint8_t mode) = 0;
  // Gives the sink the audio up to `timeNs` from where the last call ended
  // (nullptr: nobody listens, and nothing is synthesised). A sink given after
  // calls without one gets exactly the samples it would have got had it been
  // given all along.
  virtual void renderUntil(std::int64_t timeNs, AudioSink* sink) = 0;
};

std::unique_ptr<SoundHardware> makeSoundHardware(const MachineSettings& settings);

}  // namespace tar::platform
