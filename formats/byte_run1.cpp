/*
 * Converts between plain bytes and ByteRun1 packets. The decoder treats its source as one stream
 * and knows nothing of rows, while the encoder takes a single row and closes its last packet at
 * the row's end, so encoded rows can be joined and decoded together.
 */
#include "formats/byte_run1.h"

#include <algorithm>

namespace tar::formats {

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
      // Stops with the position still on the control byte, so consumed leaves out the incomplete
      // packet.
      if (source.size() - in - 1 < length) break;
      // Only the output is cut; the packet still counts whole in consumed.
      const std::size_t kept = std::min(length, destination.size() - out);
      std::copy_n(source.begin() + in + 1, kept, destination.begin() + out);
      in += 1 + length;
      out += kept;
    } else {
      if (source.size() - in < 2) break;
      const std::size_t length = std::size_t(1 - control);
      const std::size_t kept = std::min(length, destination.size() - out);
      std::fill_n(destination.begin() + out, kept, source[in + 1]);
      in += 2;
      out += kept;
    }
  }
  return {out, in};
}

std::vector<std::uint8_t> EncodeByteRun1Row(const std::uint8_t* row, int width,
                                            const std::vector<int>& breaks,
                                            std::vector<int>* owner) {
  std::vector<std::uint8_t> out;
  std::vector<int> own;
  std::vector<bool> brk(static_cast<std::size_t>(width) + 1, false);
  for (int b : breaks)
    if (b > 0 && b < width) brk[b] = true;
  int lit_start = -1;
  int lit_len = 0;
  auto flush = [&] {
    if (lit_len == 0) return;
    out.push_back(static_cast<std::uint8_t>(lit_len - 1));
    // The control byte is owned by the packet's first pixel, which keeps own parallel to out.
    own.push_back(lit_start);
    for (int i = 0; i < lit_len; ++i) {
      out.push_back(row[lit_start + i]);
      own.push_back(lit_start + i);
    }
    lit_len = 0;
  };
  int x = 0;
  // The row 5 5 5 7 8 8 becomes FE 05 02 07 08 08: three 5s repeat, then the pair of 8s joins the
  // literal opened by 7.
  while (x < width) {
    if (brk[x]) flush();
    int run = 1;
    while (x + run < width && row[x + run] == row[x] && run < 128 && !brk[x + run]) ++run;
    // A run of two inside a literal costs as much as its literal bytes, so
    // only runs of three or more (or two where no literal is open) repeat.
    if (run >= 3 || (run == 2 && lit_len == 0)) {
      flush();
      // Runs stop at 128, so the lowest control is -127 and the skipped code -128 is never
      // written.
      out.push_back(static_cast<std::uint8_t>(-(run - 1)));
      own.push_back(x);
      out.push_back(row[x]);
      own.push_back(x);
      x += run;
    } else {
      if (lit_len == 0) lit_start = x;
      ++lit_len;
      ++x;
      // A literal of 128 bytes has control 127, the largest there is.
      if (lit_len == 128) flush();
    }
  }
  flush();
  if (owner) *owner = std::move(own);
  return out;
}

}  // namespace tar::formats
