// The pictures of the last few seconds shown, by refresh, so that a step
// back among them needs no replay. A picture of the emulated VGA has at
// most 256 colours: each is kept as its own palette and a byte per pixel
// (a fifth of its RGB), and given back exactly as it was rendered; one
// with more colours is kept as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/vga.h"

namespace tar::hostkit {

class PictureRing {
 public:
  // Keeps the pictures of the latest `capacity` refreshes put.
  explicit PictureRing(std::size_t capacity) : capacity_(capacity) {}

  // The picture of `refresh`, with the flips returned before it began. A
  // refresh not after the latest one kept drops those from it on first: the
  // run has gone back, and what followed is another run's.
  void put(std::uint64_t refresh, std::uint64_t flips, const platform::Picture& picture);
  // The same for a refresh whose picture is the latest one put (a still
  // screen), which is then shared; false when there is none.
  bool putSameAsLatest(std::uint64_t refresh, std::uint64_t flips);
  // Forgets the pictures of `refresh` and after it.
  void dropFrom(std::uint64_t refresh);
  void clear() { entries_.clear(); }

  bool has(std::uint64_t refresh) const { return find(refresh) != nullptr; }
  // The flips returned before `refresh`, when it is kept.
  std::optional<std::uint64_t> flipsBefore(std::uint64_t refresh) const;
  // The picture of `refresh` as it was put, or null when it is not kept
  // (valid until the next call).
  const platform::Picture* picture(std::uint64_t refresh);

  std::size_t size() const { return entries_.size(); }
  // The bytes the kept pictures take.
  std::size_t bytes() const;

 private:
  struct Packed {
    int width = 0, height = 0;
    std::uint8_t miscOutput = 0;
    bool textMode = false;
    std::vector<std::uint8_t> palette;  // RGB triples; empty: `pixels` is RGB itself
    // Shared with the refresh before when it is the same (a palette step
    // changes the colours, not which pixel has which).
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  };
  struct Entry {
    std::uint64_t refresh;
    std::uint64_t flips;
    std::shared_ptr<const Packed> packed;  // shared by refreshes of the same picture
  };

  const Entry* find(std::uint64_t refresh) const;
  static std::shared_ptr<Packed> pack(const platform::Picture& picture);
  void add(std::uint64_t refresh, std::uint64_t flips, std::shared_ptr<const Packed> packed);

  std::size_t capacity_;
  std::deque<Entry> entries_;  // by refresh, rising
  platform::Picture unpacked_;
  std::optional<std::uint64_t> unpackedRefresh_;
};

}  // namespace tar::hostkit
