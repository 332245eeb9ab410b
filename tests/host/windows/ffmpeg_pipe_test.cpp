// The encoder's child process on Windows (built for Windows only, run under
// Wine), with encoder_stub.exe beside the tests standing in for ffmpeg.exe:
// every byte of the frames and the sound reaches it through the named
// pipes, its command line arrives as the arguments were, and an encoder
// that stalls, idles or ends at once fails the recording in good time, with
// it and what it started stopped; no other program can take its pipes.
#include <windows.h>
// (after windows.h)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/ffmpeg_pipe.h"

namespace tar::host {
namespace {

namespace fs = std::filesystem;

class WindowsEncoder : public ::testing::Test {
 protected:
  WindowsEncoder()
      : dir(fs::temp_directory_path() /
            ("encoder-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
    fs::create_directories(dir / "out dir");
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    stub = fs::path(self).parent_path() / "encoder_stub.exe";
    previous = fs::current_path();
    fs::current_path(dir);
  }
  ~WindowsEncoder() override {
    fs::current_path(previous);
    SetEnvironmentVariableW(L"TARMELIN_STUB", nullptr);
    SetEnvironmentVariableW(L"TARMELIN_STUB_ARGUMENTS", nullptr);
    SetEnvironmentVariableW(L"TARMELIN_STUB_AUDIO", nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  EncoderSettings settings() const {
    EncoderSettings s;
    s.output = dir / "out dir" / "a b.mkv";
    s.frameSize = {64, 48};
    s.program = stub.string();
    // Long enough for a process to start under Wine on a loaded machine.
    s.stallLimit = std::chrono::milliseconds(1000);
    return s;
  }

  fs::path dir, stub, previous;
};

TEST_F(WindowsEncoder, FramesAndSoundArriveWhole) {
  SetEnvironmentVariableW(L"TARMELIN_STUB_ARGUMENTS", (dir / "arguments.txt").wstring().c_str());
  SetEnvironmentVariableW(L"TARMELIN_STUB_AUDIO", (dir / "audio.raw").wstring().c_str());
  const EncoderSettings s = settings();
  auto pipe = FfmpegPipe::start(s);
  std::string video, audio;
  // More than the pipes hold, and sound ahead of the frames.
  for (int i = 0; i < 300; ++i) {
    const std::vector<std::uint8_t> frame(64 * 48 * 3 / 2, static_cast<std::uint8_t>(i * 7));
    std::vector<std::int16_t> sound(685);
    for (std::size_t k = 0; k < sound.size(); ++k)
      sound[k] = static_cast<std::int16_t>(i * 1000 + k);
    ASSERT_TRUE(pipe->writeAudio(sound)) << pipe->error();
    ASSERT_TRUE(pipe->writeVideo(frame)) << pipe->error();
    video.append(frame.begin(), frame.end());
    audio.append(reinterpret_cast<const char*>(sound.data()), sound.size() * 2);
  }
  ASSERT_TRUE(pipe->finish()) << pipe->error();
  EXPECT_TRUE(contents(s.output) == video) << "the frames differ";
  EXPECT_TRUE(contents(dir / "audio.raw") == audio) << "the sound differs";

  // The command line split again into the same arguments, spaces and
  // all; only the inputs' names are the pipes'.
  std::vector<std::string> got;
  std::ifstream list(dir / "arguments.txt");
  for (std::string line; std::getline(list, line);) got.push_back(line);
  auto want = ffmpegArguments(s, Container::Matroska, {"video", "audio"});
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 1; i < want.size(); ++i) {
    if (want[i] == "video" || want[i] == "audio") {
      EXPECT_EQ(got[i].rfind("\\\\.\\pipe\\tarmelin-", 0), 0u) << got[i];
    } else {
      EXPECT_EQ(got[i], want[i]) << "argument " << i;
    }
  }
}

TEST_F(WindowsEncoder, AMissingEncoderIsNamed) {
  EncoderSettings s = settings();
  s.program = "no-such-encoder";
  try {
    FfmpegPipe::start(s);
    FAIL() << "started";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("\"no-such-encoder\" was found neither beside the program "
                                         "nor on the PATH"),
              std::string::npos)
        << e.what();
  }
}

// The pipes' names are no secret: a program outside the encoder's job that
// opens one first is found out before it is sent a byte.
TEST_F(WindowsEncoder, AStrangerAtThePipeIsRefused) {
  SetEnvironmentVariableW(L"TARMELIN_STUB", L"names");
  auto pipe = FfmpegPipe::start(settings());
  std::string video;
  for (int i = 0; i < 100 && (video = contents(dir / "names")).find('\n') == std::string::npos;
       ++i) {
    Sleep(50);
  }
  video = video.substr(0, video.find('\n'));
  ASSERT_FALSE(video.empty());
  const HANDLE stranger = CreateFileW(fs::path(video).wstring().c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(stranger, INVALID_HANDLE_VALUE) << video << ": " << GetLastError();
  const std::vector<std::uint8_t> frame(64 * 48 * 3 / 2, 16);
  bool taken = true;
  for (int i = 0; i < 100 && taken; ++i) taken = pipe->writeVideo(frame);
  EXPECT_FALSE(taken);
  EXPECT_NE(pipe->error().find("a program other than ffmpeg opened its pipe"), std::string::npos)
      << pipe->error();
  DWORD n = 0;
  char byte = 0;
  EXPECT_FALSE(ReadFile(stranger, &byte, 1, &n, nullptr) && n > 0) << "the stranger was sent bytes";
  CloseHandle(stranger);
}

// Whether process `pid` has ended.
bool gone(const std::string& pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, std::stoul(pid));
  if (!process) return true;
  const bool ended = WaitForSingleObject(process, 2000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

TEST_F(WindowsEncoder, AnEncoderThatFailsEndsTheRecording) {
  const struct {
    const wchar_t* mode;
    const char* says;
    bool leavesPid;
  } cases[] = {
      {L"stall", "ffmpeg took nothing and did nothing for 1 s", true},
      {L"idle", "ffmpeg did nothing for 1 s after its input ended", true},
      {L"exit", "ffmpeg failed with status 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fs::path(c.mode).string());
    SetEnvironmentVariableW(L"TARMELIN_STUB", c.mode);
    fs::remove(dir / "pid");
    const auto start = std::chrono::steady_clock::now();
    auto pipe = FfmpegPipe::start(settings());
    const std::vector<std::uint8_t> frame(64 * 48 * 3 / 2, 16);
    const std::vector<std::int16_t> sound(685, 0);
    bool taken = true;
    for (int i = 0; i < 400 && taken; ++i) {
      taken = pipe->writeAudio(sound) && pipe->writeVideo(frame);
    }
    if (taken) {
      EXPECT_FALSE(pipe->finish());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(pipe->error().find(c.says), std::string::npos) << pipe->error();
    if (c.leavesPid) {
      const std::string pid = contents(dir / "pid");
      ASSERT_FALSE(pid.empty());
      EXPECT_TRUE(gone(pid)) << "what the encoder started is left running";
    }
  }
}

}  // namespace
}  // namespace tar::host
