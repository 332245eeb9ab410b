// Appends little- and big-endian fields to a byte vector.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tar::tools {

// Grows one vector field by field; the wider writers are built on U8, so their byte order does not
// depend on the host.
class ByteWriter {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v & 0xFF));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  // Stored as two's complement, low byte first: -2 becomes FE FF.
  void S16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void U16BE(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v >> 8));
    U8(static_cast<std::uint8_t>(v & 0xFF));
  }
  // High half first: 0x01020304 becomes 01 02 03 04.
  void U32BE(std::uint32_t v) {
    U16BE(static_cast<std::uint16_t>(v >> 16));
    U16BE(static_cast<std::uint16_t>(v & 0xFFFF));
  }
  void Text(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void Bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  // Moves the bytes out, so take size() beforehand and write nothing more afterwards.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tar::tools
