// The encoder's command line and the checks of what it takes, for every
// system (the child process itself is in posix/ and windows/).
#include <algorithm>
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
  if (ext == ".apng") return Container::Apng;
  if (ext == ".gif") return Container::Gif;
  return std::nullopt;
}

bool losslessVideo(Container container, bool lossless) {
  return container == Container::Apng || container == Container::Gif ||
         (container == Container::Matroska && lossless);
}

bool holdsSound(Container container) {
  return container != Container::Apng && container != Container::Gif;
}

int vp9TileColumnsLog2(int width) {
  // Tiles are at least 256 pixels wide, and at most 64 across.
  int log2 = 0;
  while (log2 < 6 && (256 << (log2 + 1)) <= width) ++log2;
  return log2;
}

bool encoderTakesFrame(hostkit::Size frame) {
  constexpr std::uint64_t kLimit = 0x7FFF'FFFF / 8;
  return static_cast<std::uint64_t>(frame.width + 128) *
             static_cast<std::uint64_t>(frame.height + 128) <
         kLimit;
}

std::vector<std::string> ffmpegArguments(const EncoderSettings& s, Container container,
                                         const EncoderInputs& inputs) {
  const std::string size =
      std::to_string(s.frameSize.width) + "x" + std::to_string(s.frameSize.height);
  const bool exact = losslessVideo(container, s.lossless);
  const char* pixels = !exact ? "yuv420p" : container == Container::Gif ? "pal8" : "rgb24";
  // clang-format off
  std::vector<std::string> a = {
      s.program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
      // Inputs: the frames, then the sound. Both formats are given in full,
      // so nothing is probed: a probe that read ahead in one pipe while this
      // side waits to write the other would never end.
      "-probesize", "32", "-analyzeduration", "0",
      "-f", "rawvideo", "-pix_fmt", pixels, "-video_size", size,
      "-framerate", platform::refreshRateFraction(), "-i", inputs.video,
      "-thread_queue_size", "256", "-probesize", "32", "-analyzeduration", "0",
      "-f", "s16le", "-ar", std::to_string(s.audioRateHz), "-ac", "1",
      "-i", inputs.audio,
      "-map", "0:v",
  };
  // clang-format on
  if (exact) {
    // Frames ahead of the sound wait in ffmpeg's queue of the video input;
    // at its default of 8 the encoder can wait for sound that is not
    // made until it takes more frames.
    const auto input = std::find(a.begin(), a.end(), "-f");
    a.insert(input, {"-thread_queue_size", "64"});
  }
  if (holdsSound(container)) a.insert(a.end(), {"-map", "1:a"});
  if (!exact) {
    // clang-format off
    a.insert(a.end(), {
      // The frames come converted (see yuv_frame.h); this only labels them.
      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
      "-chroma_sample_location", "center",
    });
    // clang-format on
  }
  // Left to choose, the encoders take their thread count from the
  // processors they see, and their bytes then differ from machine to
  // machine (x264 at any other count, VP9 on one processor): a fixed
  // count, enough for a machine of 16 processors, keeps them the same.
  a.insert(a.end(), {"-threads", "16"});
  auto add = [&a](std::initializer_list<const char*> more) {
    a.insert(a.end(), more.begin(), more.end());
  };
  switch (container) {
    case Container::Matroska:
      if (s.lossless) {
        // FFV1 version 3 in a fixed number of slices, each with its check sum.
        add({"-c:v", "ffv1", "-level", "3", "-slices", "4", "-slicecrc", "1", "-g", "1", "-pix_fmt",
             "bgr0", "-c:a", "flac", "-f", "matroska"});
        break;
      }
      [[fallthrough]];
    case Container::Mp4:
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
    case Container::Apng:
      add({"-c:v", "apng", "-plays", "0", "-f", "apng"});
      break;
    case Container::Gif:
      add({"-c:v", "gif", "-loop", "0", "-f", "gif"});
      break;
  }
  add({"-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a",
       "+bitexact"});
  // A name such as tcp://host/x.mkv or -.mp4 is a file here too.
  a.push_back("file:" + std::filesystem::absolute(s.output).lexically_normal().string());
  // Sound read and dropped, so that its pipe never fills.
  if (!holdsSound(container)) add({"-map", "1:a", "-c:a", "pcm_s16le", "-f", "null", "-"});
  return a;
}

}  // namespace tar::host
