// The encoder's command line and the checks of what it takes, for every
// system (the child process itself is in posix/ and windows/).
#include <filesystem>

#include "host/ffmpeg_pipe.h"
#include "platform/lower_case.h"
#include "platform/refresh_rate.h"

namespace tar::host {

std::optional<Container> containerFor(const std::filesystem::path& output) {
  const std::string ext = platform::lowerCase(output.extension().string());
  if (ext == ".mp4") return Container::Mp4;
  if (ext == ".webm") return Container::WebM;
  if (ext == ".mkv") return Container::Matroska;
  return std::nullopt;
}

int vp9TileColumnsLog2(int width) {
  // Tiles are at least 256 pixels wide, and at most 64 across.
  int log2 = 0;
  while (log2 < 6 && (256 << (log2 + 1)) <= width) ++log2;
  return log2;
}

bool encoderTakesFrame(Size frame) {
  constexpr std::uint64_t kLimit = 0x7FFF'FFFF / 8;
  return static_cast<std::uint64_t>(frame.width + 128) *
             static_cast<std::uint64_t>(frame.height + 128) <
         kLimit;
}

std::vector<std::string> ffmpegArguments(const EncoderSettings& s, Container container) {
  const std::string size =
      std::to_string(s.frameSize.width) + "x" + std::to_string(s.frameSize.height);
  // clang-format off
  std::vector<std::string> a = {
      s.program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
      // Inputs: the frames, then the sound. Both formats are given in full,
      // so nothing is probed: a probe that read ahead in one pipe while this
      // side waits to write the other would never end.
      "-probesize", "32", "-analyzeduration", "0",
      "-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size", size,
      "-framerate", platform::refreshRateFraction(), "-i", "pipe:" + std::to_string(kVideoFd),
      "-thread_queue_size", "256", "-probesize", "32", "-analyzeduration", "0",
      "-f", "s16le", "-ar", std::to_string(s.audioRateHz), "-ac", "1",
      "-i", "pipe:" + std::to_string(kAudioFd),
      "-map", "0:v", "-map", "1:a",
      // The frames come converted (see yuv_frame.h); this only labels them.
      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
      "-chroma_sample_location", "center",
      // Left to choose, the encoders take their thread count from the
      // processors they see, and their bytes then differ from machine to
      // machine (x264 at any other count, VP9 on one processor): a fixed
      // count, enough for a machine of 16 processors, keeps them the same.
      "-threads", "16",
  };
  // clang-format on
  auto add = [&a](std::initializer_list<const char*> more) {
    a.insert(a.end(), more.begin(), more.end());
  };
  switch (container) {
    case Container::Mp4:
    case Container::Matroska:
      add({"-c:v", "libx264", "-preset"});
      a.push_back(s.preset);
      add({"-crf"});
      a.push_back(std::to_string(s.crf));
      if (container == Container::Mp4) {
        add({"-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k", "-f", "mp4"});
      } else {
        add({"-c:a", "flac", "-f", "matroska"});
      }
      break;
    case Container::WebM:
      // Rows and tile columns in parallel, at a speed setting that keeps up
      // with the show at the default size.
      add({"-c:v", "libvpx-vp9", "-row-mt", "1", "-tile-columns"});
      a.push_back(std::to_string(vp9TileColumnsLog2(s.frameSize.width)));
      add({"-deadline", "realtime", "-cpu-used", "6", "-b:v", "0", "-crf"});
      a.push_back(std::to_string(s.crf + 13));
      add({"-c:a", "libopus", "-b:a", "128k", "-f", "webm"});
      break;
  }
  add({"-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a",
       "+bitexact"});
  // A name such as tcp://host/x.mkv or -.mp4 is a file here too.
  a.push_back("file:" + std::filesystem::absolute(s.output).lexically_normal().string());
  return a;
}

}  // namespace tar::host
