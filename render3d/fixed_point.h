// 16-bit integer helpers: the box's arithmetic keeps the low 16 bits of
// products and sums, shifts signed values arithmetically and divides with
// truncation toward zero.
#pragma once

#include <cstdint>

namespace tar::render3d {

// The low 16 bits of v as a signed value.
constexpr std::int16_t Wrap16(std::int32_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}
// The low 16 bits of v as an unsigned value.
constexpr std::uint16_t Low16(std::int64_t v) { return static_cast<std::uint16_t>(v); }

// (a * b taken to 16 bits) >> shift, the shift arithmetic.
constexpr std::int16_t MulShift(std::int16_t a, std::int16_t b, int shift) {
  return static_cast<std::int16_t>(Wrap16(std::int32_t{a} * b) >> shift);
}

// |v| of a 16-bit value as an unsigned 16-bit number (|-32768| is 32768).
constexpr std::uint16_t Abs16(std::int16_t v) {
  return static_cast<std::uint16_t>(v < 0 ? -std::int32_t{v} : std::int32_t{v});
}

// A quotient truncated toward zero and taken to 16 bits; divisor non-zero
// (every dividend here is a 16-bit value times at most 256, so the 32-bit
// division cannot overflow).
constexpr std::int16_t Quotient16(std::int32_t dividend, std::int32_t divisor) {
  return Wrap16(dividend / divisor);
}

}  // namespace tar::render3d
