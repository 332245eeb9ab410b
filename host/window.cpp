#include "host/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

#include "host/cpu_presenter.h"
#include "host/display_check.h"
#include "host/display_rate_presenter.h"
#include "host/gl_probe.h"
#include "host/gpu_presenter.h"
#include "host/host_failure.h"
#include "host/interrupt_signals.h"
#include "host/png_writer.h"
#include "host/sdl_keys.h"
#include "host/session.h"
#include "hostkit/moment.h"
#include "hostkit/playback.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/refresh_rate.h"
#include "platform/text_screen.h"
#include "platform/vga.h"

namespace tar::host {
namespace {

constexpr std::int64_t kRefreshNs = platform::kRefreshNs;

}  // namespace

namespace {

// Which path draws, and why, for the title and --verbose.
struct PathChoice {
  bool gpu = false;
  std::string why;
};

PathChoice choosePath(PresentPath asked, GlProbe* probe) {
  if (asked == PresentPath::Cpu) return {false, "asked for"};
  if (asked == PresentPath::Gpu) return {true, "asked for"};
  const auto renderer = probe->answer();
  if (!renderer) return {false, "no GL"};
  const bool software = isSoftwareRenderer(*renderer);
  return {!software, "GL renderer " + *renderer + (software ? ", software" : ", hardware")};
}

// A presenter failed in the middle of a run: SDL says why.
[[noreturn]] void drawingFailed() {
  throw HostFailure{std::string("drawing in the window failed (") + SDL_GetError() + ")"};
}

}  // namespace

std::unique_ptr<Window> Window::open(const Options& options, GlProbe* probe) {
  // The GL question is asked in a child process, started before SDL's
  // video starts here (the child must not share this process's connection
  // to the display): a window that then draws on the CPU keeps nothing of
  // the GL driver.
  std::optional<GlProbe> ownProbe;
  if (options.present == PresentPath::Auto && !probe) probe = &ownProbe.emplace();
  // Ctrl+C and SIGTERM arrive as a quit event.
  startVideo();
  const PathChoice path = choosePath(options.present, probe);
  ownProbe.reset();
  if (!path.gpu && options.presentRate == PresentRate::Host) {
    std::cerr << "tarmelin: --present-rate host needs the GPU path, and this machine's GL is not "
                 "hardware ("
              << path.why << "); the window draws on the CPU at the show's rate\n";
  }
  // The CPU path's window surface must not go through GL (on X11 it does
  // unless told otherwise).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, path.gpu ? "1" : "0");
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (path.gpu) flags |= SDL_WINDOW_OPENGL;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const char* title = path.gpu ? "Tarmelion (GPU)" : "Tarmelion (CPU)";
  SdlWindowPtr window(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       options.windowSize.width, options.windowSize.height, flags));
  if (!window) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    noDisplay(why);
  }
  SdlRendererPtr renderer;
  std::unique_ptr<Presenter> presenter;
  std::unique_ptr<PresentStats> stats;
  auto makeStats = [&](const std::string& name) {
    if (options.stats) stats = std::make_unique<PresentStats>(std::cerr, name);
  };
  std::string rendererName;
  if (path.gpu && options.presentRate == PresentRate::Host) {
    makeStats(DisplayRatePresenter::nameFor(options.scale));
    auto threaded = std::make_unique<DisplayRatePresenter>(window.get(), options.scale,
                                                           options.squarePixels, stats.get());
    try {
      rendererName = threaded->start();
    } catch (const HostFailure& failure) {
      noWindow(failure.what());
    }
    presenter = std::move(threaded);
  } else if (path.gpu) {
    // Paced by the emulated clock, never by the display's vsync.
    renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED));
    if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer) {
      noWindow(std::string("cannot draw in the window (") + SDL_GetError() + ")");
    }
    presenter = std::make_unique<GpuPresenter>(renderer.get(), options.scale, options.squarePixels);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer.get(), &info) == 0) rendererName = info.name;
  } else {
    presenter = std::make_unique<CpuPresenter>(window.get(), options.scale, options.squarePixels);
  }
  if (!stats) makeStats(presenter->name());
  if (options.verbose) {
    std::string how = presenter->name();
    if (!rendererName.empty()) how += ", SDL renderer " + rendererName;
    std::cerr << "tarmelin: the window draws on the " << (path.gpu ? "GPU" : "CPU") << " (" << how
              << "; " << path.why << ")\n";
  }
  SDL_StartTextInput();
  return std::unique_ptr<Window>(new Window(options, std::move(window), std::move(renderer),
                                            std::move(stats), std::move(presenter)));
}

Window::Window(const Options& options, SdlWindowPtr window, SdlRendererPtr renderer,
               std::unique_ptr<PresentStats> stats, std::unique_ptr<Presenter> presenter)
    : options_(options),
      window_(std::move(window)),
      renderer_(std::move(renderer)),
      stats_(std::move(stats)),
      presenter_(std::move(presenter)) {
  // A presenter on a thread of its own meets the broken connection where
  // this thread cannot see it, and the display would then go unnoticed:
  // there Xlib's own answer stays.
  if (!presenter_->presentsByItself()) displayLoss_ = std::make_unique<DisplayLoss>(window_.get());
}

Window::~Window() {
  if (displayLoss_ && displayLoss_->lost()) {
    // Taking a window down waits for the display's answer, which cannot
    // come: what SDL holds of it is left to the end of the process.
    presenter_.reset();
    if (panels_) panels_->abandon();
    static_cast<void>(renderer_.release());
    static_cast<void>(window_.release());
    return;
  }
  SDL_StopTextInput();
  // The video subsystem stays up until the process ends: shutting it down
  // unloads the GL driver, and a leak checker can then no longer tell the
  // driver's own allocations (which it keeps for the process) from ours.
}

void Window::showLatestMessage() {
  if (!messages_ || messages_->count() == messagesShown_) return;
  messagesShown_ = messages_->count();
  if (title_.empty()) title_ = SDL_GetWindowTitle(window_.get());
  SDL_SetWindowTitle(window_.get(), (title_ + " - " + messages_->latest()).c_str());
}

void Window::giveKey(platform::Machine& machine, std::uint16_t code) {
  if (steering_) {
    steering_->beforeKey();
    if (steering_->seekAsked() && soundBreak_) soundBreak_();
  }
  if (press_) {
    press_(code);
  } else {
    machine.bios().pushKey(code);
  }
}

bool Window::pollEvents(platform::Machine* machine, bool closeReturns) {
  showLatestMessage();
  bool key = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_MOUSEMOTION:
        if (panels_ && e.motion.windowID == panels_->id()) panels_->handle(e);
        break;
      case SDL_WINDOWEVENT:
        if (panels_ && e.window.windowID == panels_->id()) {
          if (panels_->handle(e)) panels_.reset();
          break;
        }
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          redraw_ = true;
          presenter_->invalidate();
        }
        break;
      case SDL_KEYDOWN: {
        const auto sym = e.key.keysym.sym;
        const auto mod = e.key.keysym.mod;
        if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
          const bool full = SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          if (!full) SDL_GetWindowSize(window_.get(), &windowedWidth_, &windowedHeight_);
          SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          // Without a window manager nothing answers the request to leave
          // fullscreen, and SDL keeps the fullscreen size as the window's:
          // the size it had before is set again, which also tells SDL.
          if (full && windowedWidth_ > 0) {
            SDL_SetWindowSize(window_.get(), windowedWidth_, windowedHeight_);
          }
          redraw_ = true;
          presenter_->invalidate();
          break;
        }
        if (sym == SDLK_F12) {
          if (machine) saveScreenshot(*machine);
          break;
        }
        if (!lingering_ && (hostDrawKey(sym, mod, machine) || playbackKey(sym, mod))) break;
        key = true;
        if (const auto code = biosCodeForKey(sym, mod)) {
          if (machine) giveKey(*machine, *code);
        }
        break;
      }
      case SDL_TEXTINPUT:
        // The playback keys' own characters are the host's.
        if (!lingering_ && std::string_view(e.text.text).size() == 1 &&
            ((steering_ &&
              std::string_view(" .,<>[]").find(e.text.text) != std::string_view::npos) ||
             std::string_view(e.text.text) == "i")) {
          break;
        }
        if (const auto code = biosCodeForText(e.text.text)) {
          if (machine) giveKey(*machine, *code);
        }
        break;
      default:
        break;
    }
  }
  endIfDisplayLost();
  if (closed_ && !closeReturns) throw EndRun{0};
  return key;
}

void Window::endIfDisplayLost() const {
  if (displayLoss_ && displayLoss_->lost()) {
    throw HostFailure{"the display was lost (its X server ended, or the connection to it broke)"};
  }
}

void Window::whileReplaying() {
  const std::int64_t now = monotonicNs();
  if (now < nextReplayAnswerNs_) return;
  nextReplayAnswerNs_ = now + 100'000'000;
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) closed_ = true;
  SDL_Event events[16];
  const int n = SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; ++i) {
    if (events[i].window.event == SDL_WINDOWEVENT_CLOSE &&
        events[i].window.windowID == SDL_GetWindowID(window_.get())) {
      closed_ = true;
    }
  }
  endIfDisplayLost();
  if (closed_) throw EndRun{0};
}

void Window::setPlayback(hostkit::Playback* playback) {
  steering_ = playback ? std::make_unique<hostkit::Steering>(*playback) : nullptr;
}

PlaybackState Window::playbackState() const {
  PlaybackState state;
  state.refresh = shownRefresh_;
  state.timeNs = platform::refreshStartNs(shownRefresh_);
  if (!steering_) return state;
  state.flip = steering_->shownFlip();
  state.speedShift = steering_->speedShift();
  state.paused = steering_->paused();
  state.chapters = steering_->playback().chapters();
  state.chapter = steering_->chapterShown();
  return state;
}

bool Window::playbackKey(SDL_Keycode sym, Uint16 mod) {
  if (!steering_) return false;
  using hostkit::Control;
  // Shift goes with `.` and `,` alone (steps by flip).
  const bool shift = mod & KMOD_SHIFT;
  if (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return false;
  std::optional<Control> control;
  switch (sym) {
    case SDLK_PERIOD:
      control = shift ? Control::NextFlip : Control::Step;
      break;
    case SDLK_COMMA:
      control = shift ? Control::PreviousFlip : Control::StepBack;
      break;
    default:
      if (shift) return false;
      break;
  }
  switch (sym) {
    case SDLK_SPACE:
      control = Control::PlayPause;
      break;
    case SDLK_LEFT:
      control = Control::Back;
      break;
    case SDLK_RIGHT:
      control = Control::Ahead;
      break;
    case SDLK_PAGEUP:
      control = Control::ChapterStart;
      break;
    case SDLK_PAGEDOWN:
      control = Control::NextChapter;
      break;
    case SDLK_HOME:
      control = Control::PowerOn;
      break;
    case SDLK_LEFTBRACKET:
      control = Control::Slower;
      break;
    case SDLK_RIGHTBRACKET:
      control = Control::Faster;
      break;
    default:
      break;
  }
  if (!control) return false;
  const int speedBefore = steering_->speedShift();
  steering_->apply(*control);
  if (steering_->speedShift() != speedBefore) {
    // The pacing starts again at the new speed; the sound is heard at 1x.
    pacer_.reset();
    if (options_.verbose) {
      const int now = steering_->speedShift();
      std::cerr << "tarmelin: speed " << (now < 0 ? "1/" : "") << (1 << std::abs(now)) << "x\n";
    }
    if (soundMute_ && (speedBefore == 0 || steering_->speedShift() == 0)) {
      soundMute_(steering_->speedShift() != 0);
    }
  }
  if (steering_->seekAsked()) {
    overlayShowing_.seeked(monotonicNs());
    if (soundBreak_) soundBreak_();
  }
  return true;
}

void Window::showHeld() {
  const std::uint64_t refresh = steering_->shownRefresh();
  if (refresh != shownRefresh_ && options_.verbose) {
    std::cerr << "tarmelin: paused at refresh " << refresh << "\n";
  }
  shownRefresh_ = refresh;
  if (const platform::Picture* picture = steering_->shownPicture()) {
    if (prepare(*picture)) present();
  }
}

void Window::holdPaused(platform::Machine& machine) {
  if (soundBreak_) soundBreak_();
  if (options_.verbose) {
    std::cerr << "tarmelin: paused at refresh " << steering_->shownRefresh() << "\n";
  }
  if (!holding_) overlayShowing_.pauseBegan();
  holding_ = true;
  shownRefresh_ = steering_->shownRefresh();
  redraw_ = true;
  updateOverlay(machine);
  showHeld();
  if (panels_) showPanels(machine);
  while (!steering_->goesOn() && !(signals_ && signals_->received())) {
    // Nothing to do until an event: the window sleeps in the wait.
    SDL_WaitEventTimeout(nullptr, 100);
    pollEvents(&machine, false);
    if (steering_->goesOn()) break;
    // A step within the ring: its picture, then the overlay that tells it.
    const bool stepped = steering_->shownRefresh() != shownRefresh_;
    if (stepped) showHeld();
    updateOverlay(machine);
    if (redraw_) showHeld();
    if (panels_ && (panels_->stale() || stepped)) showPanels(machine);
  }
  // The wall clock has gone on alone: the pacing starts again from here.
  pacer_.reset();
}

bool Window::prepare(const platform::Picture& picture) {
  const bool same = !redraw_ && picture.miscOutput == shown_.miscOutput &&
                    picture.width == shown_.width && picture.rgb == shown_.rgb;
  if (same) return false;
  if (!presenter_->prepare(picture)) drawingFailed();
  shown_ = picture;
  redraw_ = false;
  return true;
}

void Window::present() {
  // The window's surface may have gone with a resize since its events were
  // seen: fetched again, drawn again, once.
  if (!presenter_->present()) {
    presenter_->invalidate();
    if (!presenter_->prepare(shown_) || !presenter_->present()) drawingFailed();
  }
  if (stats_ && !presenter_->presentsByItself()) stats_->presented(monotonicNs());
}

// What a text-mode picture is made of: the cells, the cursor, the colours,
// the timing register, and the blink phase (the cursor and blinking
// characters change every 8 refreshes at the fastest).
static std::vector<std::uint8_t> textSignature(platform::Machine& machine) {
  std::vector<std::uint8_t> s;
  auto& text = machine.textScreen();
  s.reserve(platform::kTextRows * platform::kTextColumns * 2 + 768 + 16);
  for (int r = 0; r < platform::kTextRows; ++r) {
    for (int c = 0; c < platform::kTextColumns; ++c) {
      const auto& cell = text.cell(r, c);
      s.push_back(cell.character);
      s.push_back(cell.attribute);
    }
  }
  const auto& dac = machine.vga().dac();
  s.insert(s.end(), dac.begin(), dac.end());
  s.push_back(static_cast<std::uint8_t>(text.cursorRow()));
  s.push_back(static_cast<std::uint8_t>(text.cursorColumn()));
  s.push_back(machine.vga().miscOutput());
  const std::uint64_t phase = machine.vga().refreshCount() / 8;
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<std::uint8_t>(phase >> (8 * i)));
  return s;
}

void Window::onRefresh(platform::Machine& machine) {
  const std::uint64_t refresh = machine.vga().refreshCount();
  const hostkit::Steering::AtRefresh at =
      steering_ ? steering_->onRefresh(refresh) : hostkit::Steering::AtRefresh{};
  pollEvents(&machine, false);
  const bool holding = steering_ && !steering_->goesOn();
  const bool seeking = steering_ && steering_->seekAsked();
  const int speedShift = steering_ ? steering_->speedShift() : 0;
  const std::int64_t wall = monotonicNs();
  if (!pacer_) pacer_ = std::make_unique<Pacer>(wall, machine.now(), speedShift);
  if (stats_) stats_->tick(wall);
  // This refresh's picture is drawn first, then shown at the refresh's
  // absolute deadline: the presents come evenly, whatever the drawing took.
  const std::int64_t deadline = pacer_->deadlineFor(machine.now(), wall);
  // Far behind: let refreshes go by unseen while catching up, but keep the
  // picture moving a little. Above 1x, a picture at most every refresh of
  // the wall clock; none on the way to a seek or a flip.
  const bool behind = wall - deadline > 2 * kRefreshNs && wall - lastShowWall_ < 100'000'000;
  const bool crowded = speedShift > 0 && wall - lastShowWall_ < kRefreshNs;
  const bool skip = !holding && (behind || crowded || seeking || at.rush);
  // A text screen that has not changed is not drawn again: a waiting
  // prompt then costs next to nothing.
  bool unchanged = false;
  if (machine.bios().videoMode() == platform::Bios::kTextMode) {
    auto signature = textSignature(machine);
    unchanged = !redraw_ && signature == textSignature_;
    if (!unchanged) textSignature_ = std::move(signature);
  } else {
    textSignature_.clear();
  }
  // Every refresh goes into the ring (a still text screen shares the
  // picture before); only what is shown is drawn.
  const platform::Picture* picture = unchanged ? nullptr : &machine.vga().renderNow();
  if (steering_ && !seeking) steering_->shown(refresh, picture);
  bool fresh = false;
  if (!holding) holding_ = false;
  if (!skip && !holding) {
    shownRefresh_ = refresh;
    updateOverlay(machine);
    if (picture) {
      fresh = prepare(*picture);
    } else if (redraw_) {
      const platform::Picture same = shown_;  // the overlay changed over it
      fresh = prepare(same);
    }
  }
  if (!holding && !seeking && !at.rush) sleepUntilNs(deadline);
  if (fresh) {
    present();
    lastShowWall_ = monotonicNs();
  }
  if (!skip && !holding && panels_) showPanels(machine);
  if (holding) holdPaused(machine);
  // The next refresh is a seek's target, at another emulated time, or the
  // end of a step.
  if (steering_ && (steering_->seekAsked() || at.rush)) pacer_.reset();
  // What lands after a seek is drawn afresh.
  if (steering_ && steering_->seekAsked()) textSignature_.clear();
}

bool Window::waitForKey(platform::Machine&) {
  // The window's events are handled at every refresh, which keeps coming
  // while the program waits.
  return true;
}

void Window::linger(platform::Machine& machine) {
  if (options_.verbose) {
    std::cerr << "tarmelin: the program has ended; its last screen stays up until a key\n";
  }
  const std::int64_t until = monotonicNs() + 10'000'000'000;
  lingering_ = true;
  redraw_ = true;
  while (!closed_ && monotonicNs() < until) {
    if (pollEvents(&machine, true)) return;
    if (closed_) return;
    if (prepare(machine.vga().renderNow())) present();
    shownRefresh_ = machine.vga().refreshCount();
    SDL_WaitEventTimeout(nullptr, 50);
  }
}

void Window::saveScreenshot(platform::Machine& machine) {
  namespace fs = std::filesystem;
  // What the window shows is what is saved.
  if (shown_.rgb.empty()) shownRefresh_ = machine.vga().refreshCount();
  const platform::Picture& picture = shown_.rgb.empty() ? machine.vga().renderNow() : shown_;
  std::error_code ec;
  fs::create_directories(picturesFolder_, ec);
  const fs::path folder = fs::absolute(picturesFolder_, ec).lexically_normal();
  // The name carries the refresh shown: tarmelin-r012345.png, then
  // tarmelin-r012345-2.png and on for more pictures of the same refresh.
  const auto refresh = static_cast<unsigned long long>(shownRefresh_);
  auto nameOf = [&folder, refresh](int n) {
    char name[48];
    if (n == 1) {
      std::snprintf(name, sizeof name, "tarmelin-r%06llu.png", refresh);
    } else {
      std::snprintf(name, sizeof name, "tarmelin-r%06llu-%d.png", refresh, n);
    }
    return folder / name;
  };
  // The first number free; a name taken meanwhile (or any entry of that
  // name, a link even when dangling) passes to the next, and nothing is
  // ever made through a link. A picture that cannot be saved is told; the
  // show goes on.
  int n = 1;
  while (n < 10000 && fs::symlink_status(nameOf(n), ec).type() != fs::file_type::not_found) ++n;
  try {
    if (n < 10000) {
      Image image;
      image.width = picture.width;
      image.height = picture.height;
      image.rgb = picture.rgb;
      OutputFile file(nameOf(n));
      encodePng(file, image, hostkit::pixelsPerUnitFor4by3({picture.width, picture.height}));
      for (; n < 10000; ++n) {
        if (file.commitAs(nameOf(n))) {
          std::cerr << "tarmelin: saved the picture to " << nameOf(n).string() << "\n";
          return;
        }
      }
    }
  } catch (const HostFailure& failure) {
    std::cerr << "tarmelin: " << failure.what() << "\n";
    return;
  }
  std::cerr << "tarmelin: no free name for a screenshot in " << folder.string() << "\n";
}

}  // namespace tar::host
