// A recording: one video frame per refresh of the emulated display and the
// emulated sound devices' samples, piped to the encoder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/ffmpeg_pipe.h"
#include "host/rgb_frame.h"
#include "host/yuv_frame.h"
#include "platform/audio_sink.h"
#include "platform/vga.h"

namespace tar::host {

// First audio sample of refresh number `refresh` (refreshes are 359,200 dot
// clocks of 1/25,175,000 s; samples 1/48,000 s).
std::int64_t firstSampleOfRefresh(std::uint64_t refresh);

class Recorder : public platform::AudioSink {
 public:
  // Frames of `frame`'s size: 4:2:0 (yuv_frame.h), or with `lossless`
  // every pixel the picture's colour (rgb_frame.h).
  Recorder(std::unique_ptr<FfmpegPipe> encoder, hostkit::Size frame,
           std::optional<LosslessPixels> lossless = std::nullopt);

  // The picture of refresh number `refresh` (0 at power-on). The sound up to
  // its start goes first; sound from before the first recorded refresh is
  // left out, so that sound and pictures start together. False when the
  // encoder has failed.
  bool addFrame(std::uint64_t refresh, const platform::Picture& picture);
  void onAudio(std::span<const std::int16_t> samples) override;
  // The first sample onAudio gives is number `sample` from power-on rather
  // than 0 (a run that starts later); told before any sound comes.
  void soundBeginsAt(std::int64_t sample) { pendingStart_ = sample; }
  // Ends the sound with the last frame (padding with silence if the devices
  // have not got that far) and waits for the encoder.
  bool finish();
  const std::string& error() const;
  // True once addFrame() has failed (its error already told).
  bool failed() const { return failed_; }
  std::uint64_t frames() const { return frames_; }

 private:
  bool flushAudio(std::int64_t upToSample);

  std::unique_ptr<FfmpegPipe> encoder_;
  std::optional<YuvFrameScaler> scaler_;
  std::optional<RgbFrameMaker> exact_;
  std::vector<std::int16_t> pending_;
  std::int64_t pendingStart_ = 0;  // sample number of pending_[0]
  std::int64_t audioStart_ = -1;   // first sample recorded (-1: no frame yet)
  std::int64_t written_ = 0;       // next sample number to go to the encoder
  std::uint64_t firstRefresh_ = 0;
  std::uint64_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace tar::host
