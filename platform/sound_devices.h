// The emulated sound hardware: an 8-bit DAC on a parallel port's data lines,
// a Sound Blaster DSP at 220h, and the PC speaker on timer channel 2.
// Each turns the port writes it receives into a level over emulated time;
// the machine renders their sum at kAudioRateHz into the AudioSink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tar::platform {

enum class SoundDevice { ParallelDac, SoundBlaster, Speaker };

// The device as the panels, the page and the guide name it.
constexpr std::string_view soundDeviceName(SoundDevice device) {
  switch (device) {
    case SoundDevice::ParallelDac:
      return "D/A converter on a parallel port";
    case SoundDevice::SoundBlaster:
      return "Sound Blaster";
    case SoundDevice::Speaker:
      return "PC speaker";
  }
  return "?";
}

class SoundDevices {
 public:
  virtual ~SoundDevices() = default;
  // The period output stage (a DAC's hold and low-pass, the speaker's cone),
  // on by default; off gives the bare levels.
  virtual void setOutputFilter(bool on) = 0;
  virtual bool outputFilter() const = 0;
  // Number of samples each device has received since power-on.
  virtual std::uint64_t samplesReceived(SoundDevice device) const = 0;
};

}  // namespace tar::platform
