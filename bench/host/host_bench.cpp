// The host's costs: presenting one refresh in a 960x720 window, scaling a
// frame for a recording, and recording and emulating the show itself.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/cpu_presenter.h"
#include "host/ffmpeg_pipe.h"
#include "host/frame_scaler.h"
#include "host/gpu_presenter.h"
#include "host/host_failure.h"
#include "host/recorder.h"
#include "host/scaler.h"
#include "host/yuv_frame.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "show/program.h"

namespace {

using namespace tar;

platform::Picture testPicture(int w, int h) {
  platform::Picture p;
  p.width = w;
  p.height = h;
  p.miscOutput = 0x63;
  p.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  for (std::size_t i = 0; i < p.rgb.size(); ++i)
    p.rgb[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  return p;
}

// One refresh into a 960x720 output through the GPU path, here with SDL's
// software renderer: the native-size texture, the whole-pixel enlargement
// into a render target, the smooth scale.
void BM_PresentRefresh960x720(benchmark::State& state) {
  const bool text = state.range(0) != 0;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 960, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const auto picture = text ? testPicture(720, 400) : testPicture(320, 200);
  {
    host::GpuPresenter presenter(renderer, host::ScaleMode::Crisp, false);
    for (auto _ : state) {
      if (!presenter.draw(picture)) state.SkipWithError(SDL_GetError());
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  state.SetLabel(text ? "text 720x400" : "mode 13h 320x200");
}
BENCHMARK(BM_PresentRefresh960x720)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One refresh painted by the CPU path into a 960x720 32-bit surface (what
// the window's surface gets before it goes to the display): crisp (0) or
// nearest (1), mode 13h or text; every pixel changed from one refresh to
// the next (2: 0), as at a palette change, or a block of a twentieth of the
// picture (2: 1), as in a box scene.
void BM_PaintSurface960x720(benchmark::State& state) {
  const bool nearest = state.range(0) != 0;
  const bool text = state.range(1) != 0;
  const bool block = state.range(2) != 0;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 960, 720, 32, SDL_PIXELFORMAT_RGB888);
  const auto picture = text ? testPicture(720, 400) : testPicture(320, 200);
  auto other = picture;
  const int w = picture.width, h = picture.height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (block && (x < w * 2 / 5 || x >= w * 3 / 5 || y < h * 3 / 8 || y >= h * 5 / 8)) continue;
      std::uint8_t* p = &other.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(~p[c]);
    }
  }
  host::SurfacePainter painter(nearest ? host::ScaleMode::Nearest : host::ScaleMode::Crisp, false);
  std::vector<SDL_Rect> changed;
  bool odd = false;
  for (auto _ : state) {
    if (!painter.paint(surface, (odd = !odd) ? other : picture, changed)) {
      state.SkipWithError(SDL_GetError());
    }
    benchmark::DoNotOptimize(surface->pixels);
  }
  SDL_FreeSurface(surface);
  state.SetLabel(std::string(nearest ? "nearest, " : "crisp, ") +
                 (text ? "text 720x400" : "mode 13h 320x200") +
                 (block ? ", a block changed" : ", all changed"));
}
BENCHMARK(BM_PaintSurface960x720)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMicrosecond);

// The CPU share alone: the whole-pixel enlargement the window uploads.
void BM_Prescale320x200To960x800(benchmark::State& state) {
  const auto picture = testPicture(320, 200);
  host::Image out;
  for (auto _ : state) {
    host::prescale(picture.rgb.data(), 320, 200, 3, 4, out);
    benchmark::DoNotOptimize(out.rgb.data());
  }
}
BENCHMARK(BM_Prescale320x200To960x800)->Unit(benchmark::kMicrosecond);

// A recording's frame: 320x200 (or the text screen) to 1280x960 4:2:0.
void BM_RecordingFrame1280x960(benchmark::State& state) {
  auto a = state.range(0) ? testPicture(720, 400) : testPicture(320, 200);
  auto b = a;
  b.rgb[0] ^= 1;  // two pictures in turn, as the show changes every refresh
  host::YuvFrameScaler scaler({1280, 960});
  bool odd = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scaler.scale((odd = !odd) ? a : b).data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(state.range(0) ? "text 720x400" : "mode 13h 320x200");
}
BENCHMARK(BM_RecordingFrame1280x960)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A scaled PNG's picture: 320x200 to 1280x960 RGB.
void BM_PngFrame1280x960(benchmark::State& state) {
  const auto picture = testPicture(320, 200);
  host::FrameScaler scaler({1280, 960});
  for (auto _ : state) benchmark::DoNotOptimize(scaler.scale(picture).rgb.data());
}
BENCHMARK(BM_PngFrame1280x960)->Unit(benchmark::kMillisecond);

// The show from power-on through one pass and the finale, on the built
// program file, in a scratch folder.
struct ShowRun {
  std::filesystem::path dir;
  bool ok = false;
  ShowRun() {
    const std::filesystem::path exe = std::filesystem::path(TAR_BUILD_DIR) / "tarmelin.exe";
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarmelin-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()) || !std::filesystem::exists(exe)) return;
    dir = pattern;
    std::filesystem::copy_file(exe, dir / "tarmelin.exe");
    std::ofstream(dir / "intro.cfg", std::ios::binary).put('\3');
    ok = true;
  }
  ~ShowRun() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

class FrameHooks : public platform::HostHooks {
 public:
  FrameHooks(host::Recorder* recorder, std::uint64_t escAt, bool render)
      : recorder_(recorder), escAt_(escAt), render_(render) {}
  void onRefresh(platform::Machine& m) override {
    if (recorder_) {
      recorder_->addFrame(m.vga().refreshCount(), m.vga().renderNow());
    } else if (render_) {
      benchmark::DoNotOptimize(m.vga().renderNow().rgb.data());
    }
  }
  void onFlip(platform::Machine& m, std::uint32_t) override {
    if (m.flipCount() == escAt_) m.bios().pushKey(0x011B);
  }
  void onConsoleOutput(std::string_view) override {}

 private:
  host::Recorder* recorder_;
  std::uint64_t escAt_;
  bool render_;
};

double runShow(const ShowRun& run, host::Recorder* recorder, std::uint64_t escAt,
               bool render = false) {
  platform::MachineSettings settings;
  settings.currentDirectory = run.dir;
  settings.mirrorConsole = false;
  platform::Machine machine(settings);
  FrameHooks hooks(recorder, escAt, render);
  machine.setHostHooks(&hooks);
  if (recorder) machine.setAudioSink(recorder);
  try {
    show::RunProgram(machine);
  } catch (const platform::ProcessExit&) {
  }
  return static_cast<double>(machine.now()) / 1e9;
}

// Emulation alone: opening, one pass and the finale.
void BM_EmulateShow(benchmark::State& state) {
  ShowRun run;
  if (!run.ok) return state.SkipWithError("tarmelin.exe is not built");
  double emulated = 0;
  const bool render = state.range(0) != 0;
  for (auto _ : state) emulated += runShow(run, nullptr, 163 + 2355 + 2, render);
  state.counters["x_real_time"] = benchmark::Counter(emulated, benchmark::Counter::kIsRate);
  state.SetLabel(render ? "every refresh rendered" : "no pictures");
}
BENCHMARK(BM_EmulateShow)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Recording at 1280x960 with x264's fast preset: the first 20 emulated
// seconds (opening and most of a pass).
void BM_Record1280x960Fast(benchmark::State& state) {
  ShowRun run;
  if (!run.ok) return state.SkipWithError("tarmelin.exe is not built");
  double emulated = 0;
  for (auto _ : state) {
    host::EncoderSettings encoder;
    encoder.output = run.dir / "bench.mp4";
    encoder.frameSize = {1280, 960};
    encoder.preset = "fast";
    std::unique_ptr<host::FfmpegPipe> pipe;
    try {
      pipe = host::FfmpegPipe::start(encoder);
    } catch (const host::HostFailure& failure) {
      return state.SkipWithError(failure.what());
    }
    host::Recorder recorder(std::move(pipe), encoder.frameSize);
    emulated += runShow(run, &recorder, 700);
    if (!recorder.finish()) return state.SkipWithError(recorder.error().c_str());
  }
  state.counters["x_real_time"] = benchmark::Counter(emulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Record1280x960Fast)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
