// Letters made small, for names compared regardless of case: DOS file names,
// key names, file endings, GL renderer names.
#pragma once

#include <string>
#include <string_view>

namespace tar::platform {

// A-Z as a-z; every other byte as it is, whatever the locale.
constexpr char lowerLetter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with A-Z as a-z.
std::string lowerCase(std::string_view text);

// Whether `a` and `b` differ at most in the case of letters A-Z.
bool sameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tar::platform
