// Recording on Windows: not yet. The encoder takes its frames and sound
// through two inherited pipes, and a Windows child has no descriptors 3 and
// 4 to find them at (named pipes would stand in for them); until then a
// recording is refused, before the run starts, with one message.
#include "host/ffmpeg_pipe.h"

#include "host/host_failure.h"

namespace tar::host {

std::unique_ptr<FfmpegPipe> FfmpegPipe::start(const EncoderSettings& settings) {
  if (!containerFor(settings.output)) {
    throw HostFailure(settings.output.string() +
                      ": unknown recording format (use .mp4, .webm or .mkv)");
  }
  throw HostFailure(settings.output.string() +
                    ": recording is not available in the Windows program (--png-dir and "
                    "--wav give the pictures and the sound, for ffmpeg to join)");
}

// Never made: start() refuses every recording.
FfmpegPipe::~FfmpegPipe() = default;
bool FfmpegPipe::writeVideo(std::span<const std::uint8_t>) { return false; }
bool FfmpegPipe::writeAudio(std::span<const std::int16_t>) { return false; }
bool FfmpegPipe::finish() { return false; }

}  // namespace tar::host
