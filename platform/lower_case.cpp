/*
 * Both functions go byte by byte through lowerLetter; the four-iterator std::equal makes texts of
 * unequal length differ without reading past the shorter one.
 */
#include "platform/lower_case.h"

#include <algorithm>

namespace tar::platform {

std::string lowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lowerLetter);
  return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lowerLetter(x) == lowerLetter(y); });
}

}  // namespace tar::platform
