#include "host/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

#include "host/host_failure.h"
#include "process.h"
#include "temp_dir.h"

namespace tar::host {
namespace {

TEST(Recorder, RefreshesMapToSamples) {
  // 48,000 samples a second at 70.086 refreshes a second: 684.87 a refresh.
  const struct {
    std::uint64_t refresh;
    std::int64_t sample;
  } cases[] = {{0, 0}, {1, 685}, {2, 1370}, {70, 47941}, {25175000, 359200ll * 48000}};
  for (const auto& c : cases) EXPECT_EQ(firstSampleOfRefresh(c.refresh), c.sample) << c.refresh;
}

TEST(Recorder, ArgumentsCarryTheExactRateAndNoShell) {
  EncoderSettings s;
  s.output = "out dir/a b.mp4";
  const auto args = ffmpegArguments(s, Container::Mp4);
  auto after = [&](const std::string& flag) {
    const auto it = std::find(args.begin(), args.end(), flag);
    return it == args.end() || it + 1 == args.end() ? std::string() : *(it + 1);
  };
  EXPECT_EQ(args.front(), "ffmpeg");
  // One argument, spaces and all, and a file whatever it looks like.
  EXPECT_EQ(args.back(), "file:" + (std::filesystem::current_path() / "out dir/a b.mp4").string());
  for (const auto& [name, file] :
       {std::pair{"tcp://127.0.0.1:9788/x.mkv", "tcp:/127.0.0.1:9788/x.mkv"},
        std::pair{"-.mp4", "-.mp4"}, std::pair{"/a/./b/../c.webm", ""}}) {
    s.output = name;
    const std::string want =
        *file ? (std::filesystem::current_path() / file).string() : "/a/c.webm";
    EXPECT_EQ(ffmpegArguments(s, Container::Mp4).back(), "file:" + want) << name;
  }
  s.output = "out dir/a b.mp4";
  EXPECT_EQ(after("-framerate"), "25175000/359200");
  EXPECT_EQ(after("-video_size"), "1280x960");
  EXPECT_EQ(after("-pix_fmt"), "yuv420p");
  EXPECT_EQ(after("-preset"), "fast");
  EXPECT_EQ(after("-c:a"), "aac");
  EXPECT_EQ(ffmpegArguments(
                s, Container::WebM)[std::find(args.begin(), args.end(), "-c:v") - args.begin() + 1],
            "libvpx-vp9");
  // The encoders' bytes follow their thread count: fixed. VP9 runs rows
  // and tile columns in parallel.
  EXPECT_EQ(after("-threads"), "16");
  const auto webm = ffmpegArguments(s, Container::WebM);
  EXPECT_EQ(*(std::find(webm.begin(), webm.end(), "-threads") + 1), "16");
  EXPECT_EQ(*(std::find(webm.begin(), webm.end(), "-row-mt") + 1), "1");
  EXPECT_EQ(*(std::find(webm.begin(), webm.end(), "-tile-columns") + 1), "2");
  for (const auto& [width, log2] : {std::pair{64, 0}, std::pair{511, 0}, std::pair{512, 1},
                                    std::pair{1280, 2}, std::pair{2048, 3}, std::pair{16384, 6}}) {
    EXPECT_EQ(vp9TileColumnsLog2(width), log2) << width;
  }
  EXPECT_EQ(containerFor("x.MKV"), Container::Matroska);
  EXPECT_EQ(containerFor("x.webm"), Container::WebM);
  EXPECT_FALSE(containerFor("x.avi"));
}

TEST(Recorder, LosslessArgumentsKeepEveryColour) {
  EncoderSettings s;
  s.output = "a.mkv";
  s.frameSize = {320, 200};
  struct Case {
    Container container;
    bool lossless;
    const char* pixels;  // of the input
    const char* codec;
    bool sound;  // mapped into the file
  };
  for (const Case c : {Case{Container::Matroska, true, "rgb24", "ffv1", true},
                       Case{Container::Apng, false, "rgb24", "apng", false},
                       Case{Container::Gif, false, "pal8", "gif", false},
                       Case{Container::Matroska, false, "yuv420p", "libx264", true}}) {
    s.lossless = c.lossless;
    const auto a = ffmpegArguments(s, c.container);
    SCOPED_TRACE(c.codec);
    auto after = [&](const std::string& flag) {
      const auto it = std::find(a.begin(), a.end(), flag);
      return it == a.end() || it + 1 == a.end() ? std::string() : *(it + 1);
    };
    EXPECT_EQ(after("-pix_fmt"), c.pixels);
    EXPECT_EQ(after("-c:v"), c.codec);
    const bool exact = losslessVideo(c.container, c.lossless);
    EXPECT_EQ(exact, c.codec != std::string("libx264"));
    // Only the 4:2:0 frames are labelled with a colour matrix.
    EXPECT_EQ(std::find(a.begin(), a.end(), "-colorspace") == a.end(), exact);
    // Sound is always read; a file that holds none sends it nowhere.
    const auto soundMap = std::find(a.begin(), a.end(), "1:a");
    ASSERT_NE(soundMap, a.end());
    const auto file = std::find_if(a.begin(), a.end(),
                                   [](const std::string& x) { return x.rfind("file:", 0) == 0; });
    EXPECT_EQ(soundMap < file, c.sound);
    EXPECT_EQ(a.back(), c.sound ? *file : "-");
  }
  EXPECT_EQ(containerFor("x.APNG"), Container::Apng);
  EXPECT_EQ(containerFor("x.gif"), Container::Gif);
}

TEST(Recorder, MissingEncoderSaysSo) {
  EncoderSettings s;
  s.output = "/tmp/never.mp4";
  s.program = "no-such-ffmpeg-here";
  try {
    FfmpegPipe::start(s);
    FAIL() << "an encoder that is not there started";
  } catch (const HostFailure& failure) {
    const std::string error = failure.what();
    EXPECT_NE(error.find("ffmpeg"), std::string::npos) << error;
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
  }
}

// Whether process `pid` is gone (or only a zombie waiting for its reaper).
bool gone(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// An encoder that takes nothing, or takes everything and then never ends,
// has failed once its stall limit has passed without a byte taken or a
// moment of processor time; it and what it started are stopped.
TEST(Recorder, AnEncoderThatDoesNothingHasFailed) {
  const struct {
    const char* name;
    const char* script;
    // The message names the idle time measured: 0.3 s or, on a loaded
    // machine, a little more.
    const char* says;
    const char* then;
  } cases[] = {
      {"takes nothing", "sleep 1000 & echo $! > pid; wait",
       "ffmpeg took nothing and did nothing for 0.", " s"},
      {"takes all, then idles",
       "cat <&3 >/dev/null & cat <&4 >/dev/null; wait; sleep 1000 & echo $! > pid; wait",
       "ffmpeg did nothing for 0.", " s after its input ended"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto stub = dir.path() / "ffmpeg";
    std::ofstream(stub) << "#!/bin/sh\ncd " << dir.path().string() << "\n" << c.script << "\n";
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    EncoderSettings s;
    s.output = dir.path() / "never.mkv";
    s.frameSize = {64, 48};
    s.program = stub.string();
    s.stallLimit = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    auto pipe = FfmpegPipe::start(s);
    const std::vector<std::uint8_t> frame(64 * 48 * 3 / 2, 16);
    const std::vector<std::int16_t> sound(685, 0);
    bool taken = true;
    // 400 frames are more than the pipes hold.
    for (int i = 0; i < 400 && taken; ++i)
      taken = pipe->writeAudio(sound) && pipe->writeVideo(frame);
    if (taken) {
      EXPECT_FALSE(pipe->finish());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    const std::size_t said = pipe->error().find(c.says);
    ASSERT_NE(said, std::string::npos) << pipe->error();
    EXPECT_EQ(pipe->error().find(c.then, said), said + std::strlen(c.says) + 1) << pipe->error();
    const std::string pid = readFile(dir.path() / "pid");
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(gone(pid.substr(0, pid.find('\n')))) << "what the encoder started is left running";
  }
}

// A lossless recording read back: the frame count, and sound that starts
// with the first recorded refresh and ends with the last.
TEST(Recorder, SoundAndFramesLineUp) {
  if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  EncoderSettings s;
  s.output = dir.path() / "r.mkv";
  s.frameSize = {64, 48};
  Recorder recorder(FfmpegPipe::start(s), s.frameSize);

  platform::Picture picture;
  picture.width = 320;
  picture.height = 200;
  picture.rgb.assign(320 * 200 * 3, 90);
  // Sound as a ramp: sample n holds n % 20000, delivered in uneven pieces.
  std::int64_t delivered = 0;
  auto deliver = [&](std::int64_t upTo) {
    std::vector<std::int16_t> piece;
    for (; delivered < upTo; ++delivered)
      piece.push_back(static_cast<std::int16_t>(delivered % 20000));
    recorder.onAudio(piece);
  };
  constexpr std::uint64_t kFirst = 3, kFrames = 150;
  deliver(1000);  // before the first recorded refresh (which starts at 2055)
  for (std::uint64_t r = kFirst; r < kFirst + kFrames; ++r) {
    deliver(firstSampleOfRefresh(r) + 17);
    ASSERT_TRUE(recorder.addFrame(r, picture)) << recorder.error();
  }
  ASSERT_TRUE(recorder.finish()) << recorder.error();

  const auto frames =
      runProcess({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                  "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", s.output.string()},
                 dir.path());
  EXPECT_EQ(frames.status, 0) << frames.err;
  EXPECT_EQ(std::stoi(frames.out), static_cast<int>(kFrames));

  const auto raw = dir.path() / "a.raw";
  const auto decode = runProcess({"ffmpeg", "-v", "error", "-i", s.output.string(), "-map", "0:a",
                                  "-f", "s16le", "-acodec", "pcm_s16le", raw.string()},
                                 dir.path());
  ASSERT_EQ(decode.status, 0) << decode.err;
  const std::string bytes = readFile(raw);
  const std::int64_t start = firstSampleOfRefresh(kFirst),
                     end = firstSampleOfRefresh(kFirst + kFrames);
  ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), (end - start) * 2);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), bytes.size());
  // Delivered up to the last frame's start + 17; the rest is silence.
  const std::int64_t last = firstSampleOfRefresh(kFirst + kFrames - 1) + 17;
  for (std::int64_t n = start; n < end; ++n) {
    const std::int16_t want = n < last ? static_cast<std::int16_t>(n % 20000) : 0;
    ASSERT_EQ(samples[n - start], want) << "sample " << n;
  }
}

}  // namespace
}  // namespace tar::host
