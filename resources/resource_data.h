// What the resource stream fills: the box model, the sine table, the working
// bitmap set, the font, and the memory blocks the sets and the music go to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/layout.h"
#include "resources/types.h"

namespace tar::resources {

namespace layout = formats::layout;

// Sizes of the memory blocks the stream writes into (allocated at start-up).
inline constexpr std::size_t kBitmapStashASize = layout::kStashASize;
inline constexpr std::size_t kBitmapStashBSize = layout::kStashBSize;
inline constexpr std::size_t kPlayerBlockSize = 224000;
// Within the PlayerBlock: the driver image at 0, the music module from here.
inline constexpr std::size_t kPlayerImageSize = layout::kPlayerImageSize;
inline constexpr std::size_t kModuleOffset = 24000;
inline constexpr std::size_t kModuleAreaSize = kPlayerBlockSize - kModuleOffset;

struct ResourceData {
  resources::PointSet ModelPoints;
  std::uint16_t FaceCount = 0;
  resources::SineTable SineTable{};
  // The working set the textured faces read; holds the second set after reading.
  resources::BitmapSet WorkingSet;
  resources::Font Font;
  // Blocks in conventional memory (null until start-up sets them).
  std::uint8_t* BitmapStashA = nullptr;  // kBitmapStashASize bytes
  std::uint8_t* BitmapStashB = nullptr;  // kBitmapStashBSize bytes
  std::uint8_t* PlayerBlock = nullptr;   // kPlayerBlockSize bytes
};

}  // namespace tar::resources
