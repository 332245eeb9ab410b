/*
 * Manages memory as a list of used blocks; free space is not stored but found as the gaps between
 * them. Both resize and allocate rely on the list staying in address order.
 */
#include "platform/internal/memory_arena.h"

#include <algorithm>

namespace tar::platform {

MemoryArena::MemoryArena(std::uint16_t first, std::uint32_t paragraphs)
    : blocks_{{first, paragraphs}}, first_(first), end_(first + paragraphs) {}

bool MemoryArena::isBlock(std::uint16_t segment) const {
  return std::any_of(blocks_.begin(), blocks_.end(),
                     [&](const Block& b) { return b.segment == segment; });
}

bool MemoryArena::resize(std::uint16_t segment, std::uint16_t paragraphs) {
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].segment != segment) continue;
    const std::uint32_t limit = i + 1 < blocks_.size() ? blocks_[i + 1].segment : end_;
    // The next block's start is the limit: with blocks at 1000h and 1800h, the first can hold up
    // to 800h paragraphs. The sum is 32 bits wide so that it cannot wrap.
    if (segment + std::uint32_t{paragraphs} > limit) return false;
    blocks_[i].paragraphs = paragraphs;
    return true;
  }
  return false;
}

std::optional<std::uint16_t> MemoryArena::allocate(std::uint16_t paragraphs) {
  std::uint32_t freeStart = first_;
  for (std::size_t i = 0; i <= blocks_.size(); ++i) {
    const std::uint32_t freeEnd = i < blocks_.size() ? blocks_[i].segment : end_;
    if (freeEnd >= freeStart && freeEnd - freeStart >= paragraphs) {
      // Inserting at the gap's own index keeps the list sorted.
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i),
                     Block{freeStart, paragraphs});
      return static_cast<std::uint16_t>(freeStart);
    }
    if (i < blocks_.size()) freeStart = blocks_[i].segment + blocks_[i].paragraphs;
  }
  return std::nullopt;
}

}  // namespace tar::platform
