/*
 * Lowers a copy of the text byte by byte.
 */
#include "hostkit/lower_case.h"

#include <algorithm>
#include <cctype>

namespace tar::host {

std::string lowerCase(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for the negative values a
  // plain char may hold.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace tar::host
