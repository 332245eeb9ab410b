// The 80x25 colour text screen of mode 3, its console cursor, and its font.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tar::platform {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
};

class TextScreen {
 public:
  virtual ~TextScreen() = default;
  virtual const TextCell& cell(int row, int column) const = 0;
  virtual void setCell(int row, int column, TextCell cell) = 0;
  virtual int cursorRow() const = 0;
  virtual int cursorColumn() const = 0;
  // The characters of one row, trailing blanks removed, as UTF-8.
  virtual std::string rowText(int row) const = 0;
};

}  // namespace tar::platform
