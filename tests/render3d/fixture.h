// A small world for the box renderer: the six box faces, a sine table, a
// few synthetic bitmaps and background, and a screen stand-in with a guarded
// video window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render3d/renderer.h"

namespace tar::render3d::testing {

resources::PointSet BoxModel();
resources::SineTable RoundedSineTable();
resources::BitmapSet SmallBitmaps();

inline constexpr std::size_t kGuardBytes = 4096;
inline constexpr std::uint8_t kGuardValue = 0xA5;

class FakeScreen final : public SceneOutput {
 public:
  FakeScreen();

  PageTarget DrawTarget() override;
  void RestoreSceneRect() override;
  void FlipPages() override;
  display::Palette& CurrentPalette() override { return palette; }
  void PortOut(std::uint16_t port, std::uint8_t value) override { ports.emplace_back(port, value); }

  const std::uint8_t* Page(int index) const;
  std::uint8_t Pixel(int page, int x, int y) const { return Page(page)[y * 320 + x]; }
  // Fill both pages with the background.
  void CopyBackgroundToBothPages();
  bool GuardIntact() const;

  std::vector<std::uint8_t> window;  // 128 KB window followed by guard bytes
  std::vector<std::uint8_t> background;
  display::Palette palette{};
  int drawPageIndex = 0;
  int flips = 0;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> ports;
};

struct World {
  RenderState state;
  resources::PointSet model = BoxModel();
  resources::SineTable sine = RoundedSineTable();
  resources::BitmapSet bitmaps = SmallBitmaps();
  FakeScreen screen;
  Renderer renderer{state, model, sine, bitmaps, screen};
};

// Indexed 320x200 pictures on disk.
bool WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height);
bool ReadPng(const std::string& path, std::vector<std::uint8_t>& pixels, int& width, int& height);

}  // namespace tar::render3d::testing
