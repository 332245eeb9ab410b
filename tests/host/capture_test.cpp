// Recording the built program to video with the built tarmelin.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "program_dir.h"
#include "show/show.h"

namespace tar::host {
namespace {

// The stream's fields as ffprobe gives them, by name.
std::map<std::string, std::string> probe(const ProgramDir& dir, const std::string& stream,
                                         const std::string& file) {
  const auto r = runProcess({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                             "stream=codec_name,width,height,nb_frames,duration,sample_rate", "-of",
                             "default=noprint_wrappers=1", file},
                            dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> fields;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

// Root mean square of the mono sound between two times.
double loudness(const ProgramDir& dir, const std::string& file, double from, double to) {
  const auto raw = dir / "sound.raw";
  const auto r = runProcess(
      {"ffmpeg", "-v", "error", "-y", "-i", file, "-map", "0:a", "-ss", std::to_string(from), "-t",
       std::to_string(to - from), "-ac", "1", "-f", "s16le", raw.string()},
      dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string bytes = readFile(raw);
  std::vector<std::int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  double sum = 0;
  for (auto v : s) sum += double(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / s.size());
}

// The summed grey level of every frame of the video.
std::vector<double> frameBrightness(const ProgramDir& dir, const std::string& file,
                                    std::size_t frameBytes) {
  const auto raw = dir / "frames.gray";
  const auto r = runProcess({"ffmpeg", "-v", "error", "-y", "-i", file, "-map", "0:v", "-f",
                             "rawvideo", "-pix_fmt", "gray", raw.string()},
                            dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string bytes = readFile(raw);
  std::vector<double> sums;
  for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
    double sum = 0;
    for (std::size_t i = at; i < at + frameBytes; ++i) sum += static_cast<unsigned char>(bytes[i]);
    sums.push_back(sum);
  }
  return sums;
}

TEST(Capture, RecordsOpeningPassAndFinaleWithSound) {
  if (!std::filesystem::exists(builtTarmelin()) || !std::filesystem::exists(builtProgramFile())) {
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  }
  if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  ProgramDir dir(true, 3);  // the music through the Sound Blaster
  const int escAt = show::kOpeningFlips + show::kPassFlips + 2;
  const auto r = dir.run({"--record", "show.mp4", "--record-size", "320x240", "--keys",
                          std::to_string(escAt) + ":esc"},
                         600);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string file = (dir / "show.mp4").string();

  auto video = probe(dir, "v:0", file);
  ASSERT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], "320");
  EXPECT_EQ(video["height"], "240");
  const long frames = std::stol(video["nb_frames"]);
  const double duration = std::stod(video["duration"]);
  // A frame for every refresh: at least one per flip, and the clock's rate.
  EXPECT_GT(frames, escAt + show::kFinaleFlips);
  EXPECT_NEAR(duration, frames * 359200.0 / 25175000.0, 0.02);

  auto audio = probe(dir, "a:0", file);
  ASSERT_EQ(audio["codec_name"], "aac");
  EXPECT_EQ(audio["sample_rate"], "48000");
  EXPECT_NEAR(std::stod(audio["duration"]), duration, 0.1);
  // The music plays during the pass; the credits at the end are silent.
  EXPECT_GT(loudness(dir, file, duration * 0.3, duration * 0.5), 300.0);

  // The video ends on the finished credits, held for two seconds after
  // their fade-in reached full brightness (only the cursor blinks there).
  const auto brightness = frameBrightness(dir, file, 320 * 240);
  ASSERT_GT(brightness.size(), 200u);
  const double last = brightness.back();
  EXPECT_GT(last, 0);
  std::size_t held = 0;
  while (held < brightness.size() &&
         std::abs(brightness[brightness.size() - 1 - held] - last) <= last * 0.01) {
    ++held;
  }
  EXPECT_NEAR(static_cast<double>(held), 2.0 * 25175000.0 / 359200.0, 3.0);
}

// The same command gives the same bytes, on however many processors the
// encoder finds: once as the tests run, once on a single one.
TEST(Capture, SameBytesWhateverTheProcessorCount) {
  if (!std::filesystem::exists(builtTarmelin()) || !std::filesystem::exists(builtProgramFile())) {
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  }
  if (!onPath("ffmpeg") || !onPath("taskset")) GTEST_SKIP() << "ffmpeg or taskset is missing";
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed)) ++first;
  ProgramDir dir;
  for (const char* name : {"a.mp4", "a.webm"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> args = {"--record",           name, "--record-size", "640x480",
                                           "--stop-after-flips", "60"};
    const auto r = dir.run(args, 300);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string many = readFile(dir / name);
    std::vector<std::string> one = {"taskset", "-c", std::to_string(first),
                                    builtTarmelin().string()};
    one.insert(one.end(), args.begin(), args.end());
    const auto r1 = runProcess(one, dir.path(), 300);
    ASSERT_EQ(r1.status, 0) << r1.err;
    EXPECT_FALSE(many.empty());
    EXPECT_TRUE(many == readFile(dir / name)) << "the recordings differ";
  }
}

TEST(Capture, NoEncoderIsOneClearMessage) {
  if (!std::filesystem::exists(builtTarmelin()) || !std::filesystem::exists(builtProgramFile())) {
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  }
  ProgramDir dir;
  const auto r =
      dir.run({"--record", "x.mp4", "--stop-after-flips", "5"}, 60, {"PATH=/nonexistent"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.mp4"));
}

// A name is a file in the folder given, whatever ffmpeg would otherwise
// take it for: an address it sends to, an option, a protocol of its own.
TEST(Capture, NamesThatLookLikeAddressesOrOptionsAreFiles) {
  if (!std::filesystem::exists(builtTarmelin()) || !std::filesystem::exists(builtProgramFile())) {
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  }
  if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  const struct {
    const char* name;
    const char* file;  // where it lands in the folder
  } cases[] = {
      {"tcp://127.0.0.1:9788/x.mkv", "tcp:/127.0.0.1:9788/x.mkv"},
      {"-.mp4", "-.mp4"},
      {"pipe:1.mkv", "pipe:1.mkv"},
      {"concat:a.webm", "concat:a.webm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramDir dir;
    std::filesystem::create_directories((dir / c.file).parent_path());
    const auto r =
        dir.run({"--record", c.name, "--record-size", "64x48", "--stop-after-flips", "5"}, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Please"), std::string::npos);  // nothing of the video on stdout
    // ffprobe reads names as ffmpeg does.
    EXPECT_EQ(probe(dir, "v:0", "file:" + (dir / c.file).string())["width"], "64");
  }
}

}  // namespace
}  // namespace tar::host
