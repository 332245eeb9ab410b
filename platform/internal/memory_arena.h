// DOS conventional memory: blocks of paragraphs between the program's prefix
// and the end of free memory, each a real range of the machine's memory.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tar::platform {

class MemoryArena {
 public:
  // The arena spans `paragraphs` from `first`; the program's own block
  // (starting at `first`, its prefix) initially holds all of it.
  MemoryArena(std::uint16_t first, std::uint32_t paragraphs);

  std::uint16_t programSegment() const { return first_; }
  // Resizes the block at `segment`; false (and nothing changed) when it is no
  // block or cannot grow that far.
  bool resize(std::uint16_t segment, std::uint16_t paragraphs);
  // The lowest free range that holds `paragraphs` (first fit).
  std::optional<std::uint16_t> allocate(std::uint16_t paragraphs);
  bool isBlock(std::uint16_t segment) const;

 private:
  struct Block {
    std::uint32_t segment;
    std::uint32_t paragraphs;
  };
  std::vector<Block> blocks_;  // in address order
  std::uint16_t first_;
  std::uint32_t end_;  // one past the last paragraph
};

}  // namespace tar::platform
