/*
 * Keeps the most recent pictures of a run by refresh number, packed to save memory. put packs a
 * picture and shares its pixels with the latest entry if they match; add drops entries the new one
 * replaces and then the oldest beyond the capacity. picture finds an entry and unpacks it into one
 * buffer that is reused. Entries stay in rising refresh order, which the binary search in find
 * relies on.
 */
#include "hostkit/picture_ring.h"

#include <algorithm>
#include <array>

namespace tar::hostkit {

// Numbers the colours in order of first appearance and stores one byte a pixel, with the palette
// beside it. An empty palette marks pixels kept as plain RGB, and readers tell the two forms apart
// by that.
std::shared_ptr<PictureRing::Packed> PictureRing::pack(const platform::Picture& picture) {
  auto packed = std::make_shared<Packed>();
  packed->width = picture.width;
  packed->height = picture.height;
  packed->miscOutput = picture.miscOutput;
  packed->textMode = picture.textMode;
  const std::size_t pixels = picture.rgb.size() / 3;
  std::vector<std::uint8_t> indices(pixels);
  // Colours as 24-bit numbers, looked up in a small open-addressed table.
  constexpr std::size_t kSlots = 1024;
  std::array<std::uint32_t, kSlots> colour{};
  std::array<std::int16_t, kSlots> index;
  // -1 marks a free slot. The colour cannot do so, since 0 is black.
  index.fill(-1);
  std::vector<std::uint8_t>& palette = packed->palette;
  const std::uint8_t* rgb = picture.rgb.data();
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint32_t c =
        std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    // The product wraps at 32 bits and its top 10 bits pick a slot from 0 to 1023. At most 256
    // slots are ever filled, so the probing below always meets the colour or a free slot.
    std::size_t slot = (c * 2654435761u) >> 22;
    while (index[slot] >= 0 && colour[slot] != c) slot = (slot + 1) % kSlots;
    if (index[slot] < 0) {
      if (palette.size() == 256 * 3) {
        // More colours than a byte tells apart: kept as RGB.
        palette.clear();
        packed->pixels = std::make_shared<const std::vector<std::uint8_t>>(picture.rgb);
        return packed;
      }
      colour[slot] = c;
      index[slot] = static_cast<std::int16_t>(palette.size() / 3);
      palette.insert(palette.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    }
    indices[i] = static_cast<std::uint8_t>(index[slot]);
  }
  packed->pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(indices));
  return packed;
}

void PictureRing::put(std::uint64_t refresh, std::uint64_t flips,
                      const platform::Picture& picture) {
  std::shared_ptr<Packed> packed = pack(picture);
  if (!entries_.empty()) {
    const Packed& latest = *entries_.back().packed;
    // Palettes may differ here: when colours fade but stay distinct, the indices remain the same
    // and only the palette is stored again. Both must be of the same form, though, as indices and
    // RGB bytes are not comparable.
    if (latest.width == packed->width && latest.height == packed->height &&
        latest.palette.empty() == packed->palette.empty() && *latest.pixels == *packed->pixels) {
      packed->pixels = latest.pixels;
    }
  }
  add(refresh, flips, std::move(packed));
}

bool PictureRing::putSameAsLatest(std::uint64_t refresh, std::uint64_t flips) {
  if (entries_.empty()) return false;
  // The packed picture is passed by value, so it survives even if add drops the entry it came
  // from.
  add(refresh, flips, entries_.back().packed);
  return true;
}

void PictureRing::add(std::uint64_t refresh, std::uint64_t flips,
                      std::shared_ptr<const Packed> packed) {
  // Going back to an earlier refresh discards it and everything after it, so numbers stay unique
  // and rising.
  dropFrom(refresh);
  entries_.push_back({refresh, flips, std::move(packed)});
  while (entries_.size() > capacity_) entries_.pop_front();
}

void PictureRing::dropFrom(std::uint64_t refresh) {
  while (!entries_.empty() && entries_.back().refresh >= refresh) entries_.pop_back();
  // The unpacked copy must go too, or a new picture put under the same number would be answered
  // with the old one.
  if (unpackedRefresh_ && *unpackedRefresh_ >= refresh) unpackedRefresh_.reset();
}

const PictureRing::Entry* PictureRing::find(std::uint64_t refresh) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), refresh,
                                   [](const Entry& e, std::uint64_t r) { return e.refresh < r; });
  return it != entries_.end() && it->refresh == refresh ? &*it : nullptr;
}

std::optional<std::uint64_t> PictureRing::flipsBefore(std::uint64_t refresh) const {
  const Entry* e = find(refresh);
  if (!e) return std::nullopt;
  return e->flips;
}

const platform::Picture* PictureRing::picture(std::uint64_t refresh) {
  const Entry* e = find(refresh);
  if (!e) return nullptr;
  // The lookup above comes first, so a refresh that has left the ring gives null even if its
  // unpacked copy is still here. The returned pointer is to the shared buffer, which a call for
  // another refresh overwrites.
  if (unpackedRefresh_ == refresh) return &unpacked_;
  const Packed& p = *e->packed;
  unpacked_.width = p.width;
  unpacked_.height = p.height;
  unpacked_.miscOutput = p.miscOutput;
  unpacked_.textMode = p.textMode;
  const std::vector<std::uint8_t>& pixels = *p.pixels;
  if (p.palette.empty()) {
    unpacked_.rgb = pixels;
  } else {
    unpacked_.rgb.resize(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Three bytes a colour: index 2 reads palette bytes 6 to 8.
      const std::uint8_t* c = &p.palette[std::size_t{pixels[i]} * 3];
      unpacked_.rgb[3 * i] = c[0];
      unpacked_.rgb[3 * i + 1] = c[1];
      unpacked_.rgb[3 * i + 2] = c[2];
    }
  }
  unpackedRefresh_ = refresh;
  return &unpacked_;
}

std::size_t PictureRing::bytes() const {
  std::size_t total = 0;
  const Packed* last = nullptr;
  const std::vector<std::uint8_t>* lastPixels = nullptr;
  for (const Entry& e : entries_) {
    // Sharing arises only with the latest entry, so shared data lies in neighbouring entries, and
    // comparing with the previous one is enough to count it once.
    if (e.packed.get() == last) continue;
    last = e.packed.get();
    total += last->palette.size();
    if (last->pixels.get() != lastPixels) total += last->pixels->size();
    lastPixels = last->pixels.get();
  }
  return total;
}

}  // namespace tar::hostkit
