/*
 * Unpacks run-length data: a control byte of 0 to 127 copies that many bytes plus one, a negative
 * one repeats the next byte, and -128 is skipped. It ends at a full destination or at used-up or
 * cut-off input, and the caller judges a short result from the counts returned.
 */
#include "resources/byte_run1.h"

#include <algorithm>

namespace tar::resources {

ByteRun1Result DecodeByteRun1(std::span<const std::uint8_t> source,
                              std::span<std::uint8_t> destination) {
  std::size_t in = 0, out = 0;
  while (out < destination.size() && in < source.size()) {
    const auto control = static_cast<std::int8_t>(source[in]);
    if (control == -128) {
      ++in;
      continue;
    }
    if (control >= 0) {
      const std::size_t length = std::size_t(control) + 1;
      // A run cut off by the end of the source is dropped whole.
      if (source.size() - in - 1 < length) break;
      const std::size_t kept = std::min(length, destination.size() - out);
      std::copy_n(source.begin() + in + 1, kept, destination.begin() + out);
      in += 1 + length;
      out += kept;
    } else {
      if (source.size() - in < 2) break;
      // Control -2 gives three copies.
      const std::size_t length = std::size_t(1 - control);
      const std::size_t kept = std::min(length, destination.size() - out);
      std::fill_n(destination.begin() + out, kept, source[in + 1]);
      in += 2;
      out += kept;
    }
  }
  return {out, in};
}

}  // namespace tar::resources
