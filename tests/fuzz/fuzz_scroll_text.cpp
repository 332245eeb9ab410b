// Fuzz target: the scroller's text file, as the build tool encodes it. Text
// is encoded or told about line by line, never both; what is encoded decodes
// back to the lines given (a "/" behind each, one "$" at the end), and the
// C++ source written from it holds every byte.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/charset.h"
#include "tools/scroll_text/text_encoder.h"

namespace {

using namespace tar;
namespace cs = formats::charset;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The lines of `text` as the encoder reads them: split at "\n", one "\r"
// before it dropped.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

char Decode(std::uint8_t code) {
  if (code == cs::kBlankCode) return ' ';
  Check(code >= cs::kFirstGlyphCode && code < cs::kFirstGlyphCode + cs::kGlyphChars.size());
  return cs::kGlyphChars[code - cs::kFirstGlyphCode];
}

void Encode(std::string_view text) {
  const tools::EncodedText encoded = tools::EncodeScrollText(text, "scroll.txt");
  Check(encoded.bytes.empty() != encoded.errors.empty());
  for (const std::string& error : encoded.errors) Check(error.rfind("scroll.txt:", 0) == 0);
  if (encoded.bytes.empty()) return;
  Check(encoded.bytes.back() == cs::kTextEnd && encoded.bytes.size() <= 0xFFFF);
  std::vector<std::string> decoded(1);
  for (std::size_t i = 0; i + 1 < encoded.bytes.size(); ++i) {
    const std::uint8_t code = encoded.bytes[i];
    if (code == cs::kLineEnd) {
      decoded.emplace_back();
    } else {
      decoded.back() += Decode(code);
    }
  }
  Check(decoded.back().empty());  // the last line's "/" came before "$"
  decoded.pop_back();
  const auto lines = Lines(text);
  Check(decoded.size() == lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Check(decoded[i] == lines[i] && !lines[i].empty() && lines[i].size() <= cs::kMaxLineLength);
  }
  const std::string source = tools::ScrollTextSource(encoded.bytes);
  Check(source.find("kScrollTextSize = " + std::to_string(encoded.bytes.size()) + ";") !=
        std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Encode({reinterpret_cast<const char*>(data), size});
  return 0;
}
