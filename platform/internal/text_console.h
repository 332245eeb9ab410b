// The text screen's cells and the console cursor that writes into them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

namespace tar::platform {

class TextConsole final : public TextScreen {
 public:
  const TextCell& cell(int row, int column) const override;
  void setCell(int row, int column, TextCell cell) override;
  int cursorRow() const override { return row_; }
  int cursorColumn() const override { return column_; }
  std::string rowText(int row) const override;

  // Writes one character as the BIOS teletype does: bell ignored, backspace,
  // carriage return and line feed move the cursor, others are drawn keeping
  // the cell's attribute; the screen scrolls up at the bottom.
  void teletype(std::uint8_t c);
  // Blanks rows top..bottom, columns left..right (clamped to the screen).
  void clear(int top, int left, int bottom, int right, std::uint8_t attribute);
  void setCursor(int row, int column);

 private:
  void lineFeed();
  std::array<TextCell, kTextRows * kTextColumns> cells_{};
  int row_ = 0;
  int column_ = 0;
};

}  // namespace tar::platform
