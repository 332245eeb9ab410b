// The program file of this build, read once for the tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tar::tools::testing {

// A path that cannot be opened gives an empty vector rather than an error, so check the size
// before indexing.
inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline const std::vector<std::uint8_t>& BuiltProgramFile() {
  static const std::vector<std::uint8_t> bytes =
      ReadFileBytes(std::string(TAR_BUILD_DIR) + "/tarmelin.exe");
  return bytes;
}

// Low byte first: bytes F7 00 read as 247. Both at and at + 1 must lie inside b, since operator[]
// does not check.
inline std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace tar::tools::testing
