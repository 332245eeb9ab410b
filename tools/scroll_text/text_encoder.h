// Turns the show's plain-text lines into the scroller's byte string: each
// line's codes, "/" behind each line and "$" at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tar::tools {

struct EncodedText {
  std::vector<std::uint8_t> bytes;  // empty when there are errors
  std::vector<std::string> errors;  // "NAME:LINE: what is wrong"
};

// Encodes text read from the file called `name` (used in the messages).
// Every line holds 1 to 32 characters the Font has, or blanks; a line of one
// blank is a pause. A line end may be "\n" or "\r\n".
EncodedText EncodeScrollText(std::string_view text, std::string_view name);

// A C++ source defining the scroller's text from the encoded bytes.
std::string ScrollTextSource(const std::vector<std::uint8_t>& bytes);

}  // namespace tar::tools
