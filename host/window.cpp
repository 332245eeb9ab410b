#include "host/window.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "host/png_writer.h"
#include "host/sdl_keys.h"
#include "host/session.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/text_screen.h"
#include "platform/vga.h"

namespace tar::host {
namespace {

constexpr std::int64_t kRefreshNs = 14'268'123;  // 359,200 / 25,175,000 s

}  // namespace

std::unique_ptr<Window> Window::open(const Options& options, std::string& error) {
  // Ctrl+C and SIGTERM arrive as a quit event.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return nullptr;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow("Tarmelion", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.windowSize.width, options.windowSize.height, flags);
  if (!window) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Paced by the emulated clock, never by the display's vsync.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_StartTextInput();
  return std::unique_ptr<Window>(new Window(options, window, renderer));
}

Window::Window(const Options& options, SDL_Window* window, SDL_Renderer* renderer)
    : options_(options),
      window_(window),
      renderer_(renderer),
      presenter_(renderer, options.scale, options.squarePixels) {}

Window::~Window() {
  SDL_StopTextInput();
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  // The video subsystem stays up until the process ends: shutting it down
  // unloads the GL driver, and a leak checker can then no longer tell the
  // driver's own allocations (which it keeps for the process) from ours.
}

bool Window::pollEvents(platform::Machine* machine, bool closeReturns) {
  bool key = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          redraw_ = true;
        }
        break;
      case SDL_KEYDOWN: {
        const auto sym = e.key.keysym.sym;
        const auto mod = e.key.keysym.mod;
        if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
          const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          redraw_ = true;
          break;
        }
        if (sym == SDLK_F12) {
          if (machine) saveScreenshot(*machine);
          break;
        }
        key = true;
        if (const auto code = biosCodeForKey(sym, mod)) {
          if (machine) machine->bios().pushKey(*code);
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (const auto code = biosCodeForText(e.text.text)) {
          if (machine) machine->bios().pushKey(*code);
        }
        break;
      default:
        break;
    }
  }
  if (closed_ && !closeReturns) throw EndRun{0};
  return key;
}

void Window::show(const platform::Picture& picture, bool force) {
  const bool same = !force && !redraw_ && picture.miscOutput == shown_.miscOutput &&
                    picture.width == shown_.width && picture.rgb == shown_.rgb;
  if (same) return;
  if (!presenter_.draw(picture)) {
    throw HostFailure{std::string("drawing in the window failed (") + SDL_GetError() + ")"};
  }
  shown_ = picture;
  redraw_ = false;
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
  pollEvents(&machine, false);
  const std::int64_t wall = monotonicNs();
  if (!pacer_) pacer_ = std::make_unique<Pacer>(wall, machine.now());
  const std::int64_t emulated = machine.now();
  sleepNs(pacer_->sleepFor(emulated, wall));
  // Far behind: let refreshes go by unseen while catching up, but keep the
  // picture moving a little.
  const std::int64_t now = monotonicNs();
  if (pacer_->lag(emulated, now) > 2 * kRefreshNs && now - lastShowWall_ < 100'000'000) return;
  lastShowWall_ = now;
  // A text screen that has not changed is not drawn again: a waiting prompt
  // then costs next to nothing.
  if (machine.bios().videoMode() == 0x03) {
    auto signature = textSignature(machine);
    if (!redraw_ && signature == textSignature_) return;
    textSignature_ = std::move(signature);
  } else {
    textSignature_.clear();
  }
  show(machine.vga().renderNow(), false);
}

bool Window::waitForKey(platform::Machine&) {
  // The window's events are handled at every refresh, which keeps coming
  // while the program waits.
  return true;
}

void Window::linger(platform::Machine& machine) {
  const std::int64_t until = monotonicNs() + 10'000'000'000;
  redraw_ = true;
  while (!closed_ && monotonicNs() < until) {
    if (pollEvents(&machine, true)) return;
    if (closed_) return;
    show(machine.vga().renderNow(), false);
    SDL_WaitEventTimeout(nullptr, 50);
  }
}

void Window::saveScreenshot(platform::Machine& machine) {
  namespace fs = std::filesystem;
  // What the window shows is what is saved.
  const platform::Picture& picture = shown_.rgb.empty() ? machine.vga().renderNow() : shown_;
  for (int n = 1; n < 10000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "tarmelin-%04d.png", n);
    const fs::path file = fs::absolute(name);
    std::error_code ec;
    if (fs::exists(file, ec)) continue;
    Image image;
    image.width = picture.width;
    image.height = picture.height;
    image.rgb = picture.rgb;
    const std::string error =
        writePng(file, image, pixelsPerUnitFor4by3({picture.width, picture.height}));
    if (error.empty()) {
      std::cerr << "tarmelin: saved the picture to " << file.string() << "\n";
    } else {
      std::cerr << "tarmelin: " << error << "\n";
    }
    return;
  }
  std::cerr << "tarmelin: no free name for a screenshot in " << fs::current_path().string() << "\n";
}

}  // namespace tar::host
