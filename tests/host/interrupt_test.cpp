// A signal that asks for an end during a capture of the built tarmelin (Ctrl+C,
// SIGTERM, the terminal closed, SIGUSR1), or an encoder that fails: the run
// ends cleanly and soon, every file it wrote is complete, nothing it started
// is left running, and the status says how it ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "png_read.h"
#include "program_dir.h"

namespace tar::host {
namespace {

namespace fs = std::filesystem;

std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

std::uintmax_t sizeOf(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// The size of `name` in `folder`, or while it is being written, of its
// temporary beside it (".<stem>.part-XXXXXX<extension>"), or 0.
std::uintmax_t sizeBeingWritten(const fs::path& folder, const std::string& name) {
  const fs::path file(name);
  const std::string prefix = "." + file.stem().string() + ".part-";
  std::uintmax_t size = sizeOf(folder / name);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (entry.starts_with(prefix) && it->path().extension() == file.extension()) {
      size = std::max(size, sizeOf(it->path()));
    }
  }
  return size;
}

std::size_t filesIn(const fs::path& folder) {
  std::error_code ec;
  std::size_t n = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

const char* nameOf(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "SIGUSR1";
  }
}

// The live processes whose working folder is `folder` (what a run there
// started and left behind).
std::vector<std::string> processesIn(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code cwdError;
    if (fs::read_symlink(it->path() / "cwd", cwdError) != folder) continue;
    std::ifstream stat(it->path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') continue;
    found.push_back(line);
  }
  return found;
}

void expectNothingLeftIn(const ProgramDir& d) {
  // What was killed may take a moment to go.
  auto left = processesIn(fs::canonical(d.path()));
  for (int i = 0; i < 100 && !left.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = processesIn(fs::canonical(d.path()));
  }
  EXPECT_TRUE(left.empty()) << left.front();
}

void expectCompleteWav(const ProgramDir& d, const std::string& name) {
  const std::string wav = readFile(d / name);
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(le32(wav, 40), wav.size() - 44);
  EXPECT_EQ(wav.size() % 2, 0u);
}

// The status and the message of a run that `signal` ended.
void expectEndedBy(const ProcessResult& r, int signal) {
  EXPECT_EQ(r.status, 128 + signal) << r.err;
  EXPECT_NE(r.err.find(std::string("ended by ") + nameOf(signal)), std::string::npos) << r.err;
}

// Finished by the encoder: the whole file decodes.
void expectDecodes(const ProgramDir& d, const std::string& file) {
  const auto decode =
      runProcess({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"}, d.path(), 120);
  EXPECT_EQ(decode.status, 0) << decode.err;
  EXPECT_EQ(decode.err, "");
}

// Waits until `done` holds, the run ends or two minutes pass; true while the
// run is still going.
bool runningWhen(Process& run, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done() && run.running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return run.running();
}

TEST(Interrupt, ACaptureEndedByASignalLeavesCompleteFiles) {
  if (!fs::exists(builtTarmelin()) || !fs::exists(builtProgramFile()))
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<bool(const ProgramDir&)> underWay;  // enough written to interrupt
    std::function<void(const ProgramDir&)> check;
    bool needsFfmpeg = false;
  };
  const Case cases[] = {
      {"--wav",
       {"--headless", "--wav", "a.wav", "--duration", "100000"},
       [](const ProgramDir& d) { return sizeBeingWritten(d.path(), "a.wav") > 200'000; },
       [](const ProgramDir& d) { expectCompleteWav(d, "a.wav"); }},
      {"--dump-flips",
       {"--headless", "--dump-flips", "d.flips", "--duration", "100000"},
       [](const ProgramDir& d) { return sizeBeingWritten(d.path(), "d.flips") > 10 * 64768; },
       [](const ProgramDir& d) { EXPECT_EQ(sizeOf(d / "d.flips") % 64768, 0u); }},
      {"--png-dir",
       {"--headless", "--png-dir", "p", "--png-every", "20", "--duration", "100000"},
       [](const ProgramDir& d) { return filesIn(d / "p") >= 3; },
       [](const ProgramDir& d) {
         for (const auto& entry : fs::directory_iterator(d / "p")) {
           EXPECT_TRUE(readPng(entry.path()).ok) << entry.path();
         }
       }},
      {"--record",
       {"--record", "v.mp4", "--record-size", "320x240", "--duration", "100000"},
       [](const ProgramDir& d) { return sizeBeingWritten(d.path(), "v.mp4") > 50'000; },
       [](const ProgramDir& d) {
         expectDecodes(d, "v.mp4");
         // And it has a length.
         const auto length = runProcess({"ffprobe", "-v", "error", "-show_entries",
                                         "format=duration", "-of", "csv=p=0", "v.mp4"},
                                        d.path(), 60);
         EXPECT_GT(std::atof(length.out.c_str()), 1.0) << length.out << length.err;
       },
       true},
  };
  for (const Case& c : cases) {
    if (c.needsFfmpeg && (!onPath("ffmpeg") || !onPath("ffprobe"))) continue;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) {
      SCOPED_TRACE(std::string(c.name) + " " + nameOf(signal));
      ProgramDir dir(true, 1);  // the music on the DAC: there is sound to write
      std::vector<std::string> args = c.args;
      args.insert(args.begin(), builtTarmelin().string());
      Process run(args, dir.path());
      ASSERT_TRUE(run.started());
      ASSERT_TRUE(runningWhen(run, [&] { return c.underWay(dir); }))
          << "the run ended before the signal";
      // To the process group, as the terminal sends Ctrl+C.
      ::kill(-run.pid(), signal);
      const ProcessResult r = run.wait(120);
      ASSERT_FALSE(r.timedOut);
      expectEndedBy(r, signal);
      c.check(dir);
      expectNothingLeftIn(dir);
    }
  }
}

// A start far into the run is replayed for a long while before anything is
// written: a signal there ends the run at once, and the file that was there
// stays as it was.
TEST(Interrupt, ASignalWhileTheRunReplaysToItsStartEndsItLeavingTheEarlierFile) {
  if (!fs::exists(builtTarmelin()) || !fs::exists(builtProgramFile()))
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(nameOf(signal));
    ProgramDir dir;
    std::ofstream(dir / "a.wav") << "earlier";
    Process run({builtTarmelin().string(), "--headless", "--start-at", "200:00", "--duration", "1",
                 "--wav", "a.wav"},
                dir.path());
    ASSERT_TRUE(run.started());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(run.running()) << run.errorsSoFar();
    ::kill(-run.pid(), signal);
    const ProcessResult r = run.wait(10);
    ASSERT_FALSE(r.timedOut) << "the replay did not hear the signal";
    expectEndedBy(r, signal);
    EXPECT_EQ(readFile(dir / "a.wav"), "earlier");
    expectNothingLeftIn(dir);
  }
}

// An encoder that never reads, or ends before the recording does: the run
// ends within seconds (on the first Ctrl+C when it would wait), the WAV
// beside it is finished, the encoder and what it started are gone, the
// status is not 0 and the failure is told once.
TEST(Interrupt, AStalledOrVanishedEncoderEndsTheRecording) {
  if (!fs::exists(builtTarmelin()) || !fs::exists(builtProgramFile()))
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  struct Case {
    const char* name;
    const char* script;  // the "ffmpeg" found first on the PATH
    int signals;         // Ctrl+C given this often once the run is under way
    int status;          // 1 for each: the recording is incomplete
    const char* says;
  };
  const Case cases[] = {
      // sleep, a child of the script, holds the pipes too.
      {"never reads", "sleep 1000", 1, 1,
       "ffmpeg had not finished when the run was ended by SIGINT"},
      {"never reads, Ctrl+C twice", "sleep 1000", 2, 1, "ffmpeg had not finished"},
      {"fails at once", "exit 1", 0, 1, "v.mp4: ffmpeg failed with status 1"},
      {"reads a little and ends well", "head -c 50000 <&3 >/dev/null; exit 0", 0, 1,
       "v.mp4: ffmpeg ended before the recording was complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramDir dir(true, 1);
    fs::create_directory(dir / "bin");
    std::ofstream(dir / "bin" / "ffmpeg") << "#!/bin/sh\n" << c.script << "\n";
    fs::permissions(dir / "bin" / "ffmpeg", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    Process run({builtTarmelin().string(), "--record", "v.mp4", "--record-size", "64x48", "--wav",
                 "a.wav", "--duration", "100000"},
                dir.path(), {"PATH=" + (dir / "bin").string() + ":" + (path ? path : "")});
    ASSERT_TRUE(run.started());
    if (c.signals > 0) {
      ASSERT_TRUE(runningWhen(run, [&] { return sizeBeingWritten(dir.path(), "a.wav") > 50'000; }))
          << "the run ended before the signal";
    }
    const auto from = std::chrono::steady_clock::now();
    for (int i = 0; i < c.signals; ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ::kill(-run.pid(), SIGINT);
    }
    const ProcessResult r = run.wait(30);
    ASSERT_FALSE(r.timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(c.signals > 1 ? 3 : 8));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Resource temporarily"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("v.mp4:"), r.err.rfind("v.mp4:")) << "told more than once: " << r.err;
    expectCompleteWav(dir, "a.wav");
    expectNothingLeftIn(dir);
  }
}

// The highest refresh number of the PNG series in `folder` (pictures put in
// place), or 0.
unsigned lastRefreshIn(const fs::path& folder) {
  unsigned last = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A picture still being written is under a hidden temporary name.
    if (it->path().filename().string().starts_with(".")) continue;
    last = std::max(last, static_cast<unsigned>(std::atoi(it->path().stem().c_str() + 8)));
  }
  return last;
}

// After the program has ended, a recording holds the finished credits for two
// seconds more: a signal there ends the run as at any other time.
TEST(Interrupt, ASignalWhileTheRecordingHoldsTheCreditsEndsTheRun) {
  if (!fs::exists(builtTarmelin()) || !fs::exists(builtProgramFile()))
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  if (!onPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(nameOf(signal));
    ProgramDir dir;
    // The PNG series tells which refresh the run has reached.
    Process run({builtTarmelin().string(), "--record", "v.mp4", "--record-size", "320x240",
                 "--keys", "0:esc", "--png-dir", "p", "--png-every", "1"},
                dir.path());
    ASSERT_TRUE(run.started());
    // The credits are printed, then faded in over 64 refreshes; the program
    // ends there, and the hold lasts 140 more.
    ASSERT_TRUE(
        runningWhen(run, [&] { return run.outputSoFar().find("Code:") != std::string::npos; }));
    const unsigned printedBy = lastRefreshIn(dir / "p");
    ASSERT_TRUE(runningWhen(run, [&] { return lastRefreshIn(dir / "p") >= printedBy + 100; }))
        << "the run ended before the signal";
    ::kill(-run.pid(), signal);
    const ProcessResult r = run.wait(120);
    ASSERT_FALSE(r.timedOut);
    expectEndedBy(r, signal);
    expectDecodes(dir, "v.mp4");
  }
}

}  // namespace
}  // namespace tar::host
