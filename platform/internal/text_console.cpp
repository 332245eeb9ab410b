/*
 * Stores the text screen as one array of cells, row after row, with a cursor beside it. teletype
 * draws at the cursor and leaves line ends to lineFeed, which moves down or scrolls, so the cursor
 * stays on the screen.
 */
#include "platform/internal/text_console.h"

#include <algorithm>

#include "platform/internal/cp437.h"

namespace tar::platform {

namespace {
// Positions outside the screen give the nearest edge cell. setCell checks the range first, since a
// clamped write would change a cell nobody named.
std::size_t indexOf(int row, int column) {
  return static_cast<std::size_t>(std::clamp(row, 0, kTextRows - 1) * kTextColumns +
                                  std::clamp(column, 0, kTextColumns - 1));
}
}  // namespace

const TextCell& TextConsole::cell(int row, int column) const {
  return cells_[indexOf(row, column)];
}

void TextConsole::setCell(int row, int column, TextCell cell) {
  if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) return;
  cells_[indexOf(row, column)] = cell;
}

std::string TextConsole::rowText(int row) const {
  int end = kTextColumns;
  while (end > 0 && cell(row, end - 1).character == ' ') --end;
  std::string text;
  for (int column = 0; column < end; ++column) appendCp437AsUtf8(cell(row, column).character, text);
  return text;
}

void TextConsole::setCursor(int row, int column) {
  row_ = std::clamp(row, 0, kTextRows - 1);
  column_ = std::clamp(column, 0, kTextColumns - 1);
}

void TextConsole::clear(int top, int left, int bottom, int right, std::uint8_t attribute) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kTextRows - 1);
  right = std::min(right, kTextColumns - 1);
  // std::fill must not get a reversed range; top > bottom needs no check, as the loop then does
  // not run.
  if (left > right) return;
  for (int r = top; r <= bottom; ++r) {
    const auto row = cells_.begin() + static_cast<std::ptrdiff_t>(r) * kTextColumns;
    std::fill(row + left, row + right + 1, TextCell{' ', attribute});
  }
}

void TextConsole::lineFeed() {
  if (row_ < kTextRows - 1) {
    ++row_;
    return;
  }
  std::copy(cells_.begin() + kTextColumns, cells_.end(), cells_.begin());
  // The copy leaves the bottom row as it was, so this is still the cursor cell's old attribute.
  const std::uint8_t attribute = cells_[indexOf(row_, column_)].attribute;
  std::fill(cells_.end() - kTextColumns, cells_.end(), TextCell{' ', attribute});
}

void TextConsole::teletype(std::uint8_t c) {
  switch (c) {
    case 0x07:
      return;
    case 0x08:
      if (column_ > 0) --column_;
      return;
    case 0x0A:
      lineFeed();
      return;
    case 0x0D:
      column_ = 0;
      return;
    default:
      break;
  }
  cells_[indexOf(row_, column_)].character = c;
  // The wrap comes with the last column, so a character in the bottom right corner scrolls at
  // once.
  if (++column_ == kTextColumns) {
    column_ = 0;
    lineFeed();
  }
}

}  // namespace tar::platform
