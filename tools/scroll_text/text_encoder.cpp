/*
 * Encodes a text of lines into one byte string of font codes and end marks, and prints such bytes
 * as C++ source. Bad lines don't stop the pass: each adds a message with its line number and
 * reading goes on with the next, so one run can report several. Bytes are handed over only when no
 * message was added, so a caller tests `errors` before passing `bytes` to the source writer.
 */
#include "tools/scroll_text/text_encoder.h"

#include <cstdio>

#include "formats/charset.h"

namespace tar::tools {
namespace {

namespace cs = formats::charset;

std::string Describe(char c) {
  char buf[48];
  // Without the cast, a signed char such as 0xE9 would be negative, fail the range test for the
  // wrong reason and print as 0xFFFFFFE9.
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u < 0x7F) {
    std::snprintf(buf, sizeof buf, "'%c'", c);
  } else {
    std::snprintf(buf, sizeof buf, "byte 0x%02X", u);
  }
  return buf;
}

}  // namespace

EncodedText EncodeScrollText(std::string_view text, std::string_view name) {
  EncodedText out;
  auto fail = [&](int line, const std::string& what) {
    out.errors.push_back(std::string(name) + ":" + std::to_string(line) + ": " + what);
  };
  if (text.empty()) {
    fail(1, "the text is empty; it needs at least one line");
    return out;
  }
  std::vector<std::uint8_t> bytes;
  int line_no = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    ++line_no;
    auto end = text.find('\n', pos);
    const bool has_end = end != std::string_view::npos;
    if (!has_end) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // A final "\n" opens no further line: for "A\nB\n" the position becomes 4, the size, and the
    // loop ends after two lines.
    pos = has_end ? end + 1 : end;
    // This comes before the empty test, so a line of just "\r\n" is reported as empty.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      fail(line_no, "empty line; write one blank for a pause");
      continue;
    }
    if (line.size() > cs::kMaxLineLength) {
      fail(line_no, "line of " + std::to_string(line.size()) + " characters; at most " +
                        std::to_string(cs::kMaxLineLength) + " fit the screen");
      continue;
    }
    bool ok = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto code = cs::TextCode(line[i]);
      if (!code) {
        fail(line_no, "column " + std::to_string(i + 1) + ": " + Describe(line[i]) +
                          " is not in the font (it has blanks and " + std::string(cs::kGlyphChars) +
                          ")");
        ok = false;
        // Only the first bad character of a line is reported. The codes already pushed for that
        // line do no harm, since an error discards all bytes.
        break;
      }
      bytes.push_back(*code);
    }
    if (ok) bytes.push_back(cs::kLineEnd);
  }
  bytes.push_back(cs::kTextEnd);
  // The count includes the end mark, so 65,535 bytes pass and 65,536 fail.
  if (bytes.size() > 0xFFFF) {
    fail(line_no, "the text is " + std::to_string(bytes.size()) +
                      " bytes; a 16-bit position reaches 65,535 at most");
  }
  if (out.errors.empty()) out.bytes = std::move(bytes);
  return out;
}

std::string ScrollTextSource(const std::vector<std::uint8_t>& bytes) {
  std::string s =
      "// Generated from effects/scroll_text.txt by tarmelin_textgen; edit the text file.\n"
      "#include \"effects/scroll_text.h\"\n\n"
      "namespace tar::effects {\n\n"
      "extern const unsigned char kScrollText[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) s += "\n   ";
    char buf[8];
    std::snprintf(buf, sizeof buf, " 0x%02X,", bytes[i]);
    s += buf;
  }
  s += "\n};\nextern const unsigned kScrollTextSize = " + std::to_string(bytes.size()) +
       ";\n\n}  // namespace tar::effects\n";
  return s;
}

}  // namespace tar::tools
