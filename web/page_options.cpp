/*
 * Turns a URL query into typed options, or into one error message, and fits such a message into a
 * fixed buffer. The parser splits at "&" and the first "=", decodes both sides, then checks the
 * value by its name; the first bad pair ends the parse. Splitting comes before decoding, so an
 * escaped "&" or "=" stays part of its name or value. The message can quote arbitrary decoded
 * bytes, which is why it goes through pageErrorText before the page reads it as UTF-8.
 */
#include "web/page_options.h"

#include <charconv>
#include <vector>

namespace tar::web {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding; nothing when an escape is cut short or not hexadecimal.
std::optional<std::string> decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Two characters must follow the "%": "%4" has size 2 and fails at i = 0, while "%41" passes
      // and gives 0x41, "A".
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexDigit(text[i + 1]);
      const int low = hexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      // Together with the loop's own step this passes the whole escape, so its result is not
      // decoded again: "%2541" gives "%41".
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The length of the UTF-8 character that `text` begins with, or 0 when it
// begins with none (a stray byte, an overlong form, a surrogate, a code
// point past U+10FFFF).
std::size_t utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The first byte is read unchecked, so `text` must not be empty; pageErrorText calls this only
  // while text is left.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t point = 0;
  // The leads 0xC0 and 0xC1 are left out because they could begin only overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    point = (point << 6) | (byte(i) & 0x3F);
  }
  // Indexed by length, so the first two entries are fillers. E0 80 80 yields 0, below the 0x800
  // that three bytes need, and is refused as overlong.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

std::optional<std::uint64_t> number(std::string_view text, std::uint64_t highest) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: "12x" stops early, and a sign or a blank fails at the start. A
  // value too large for 64 bits is reported through `ec`.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > highest) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

PageOptionsResult parsePageOptions(std::string_view query) {
  PageOptionsResult result;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  // The message goes into the shared result, so options read before the bad pair stay set; callers
  // must test `error` before using them.
  auto fail = [&](std::string_view name, std::string_view value, std::string_view want) {
    result.error = "?" + std::string(name) + "=" + std::string(value) + ": " + std::string(want);
    return result;
  };
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    // A pair without "=" gets an empty value, which the number options then refuse.
    const std::size_t eq = pair.find('=');
    const std::string_view rawName = pair.substr(0, eq);
    const std::string_view raw =
        eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    // Names are decoded as values are, as the page's script reads them.
    const auto decodedName = decode(rawName);
    if (!decodedName) return fail(rawName, raw, "a broken %-escape");
    const std::string_view name = *decodedName;
    const auto value = decode(raw);
    if (!value) return fail(name, raw, "a broken %-escape");
    // A repeated option overwrites the earlier one: "device=1&device=3" gives 3.
    if (name == "device") {
      const auto d = number(*value, 4);
      if (!d) return fail(name, *value, "the device is a number from 0 to 4");
      result.options.device = static_cast<std::uint8_t>(*d);
    } else if (name == "keys") {
      auto schedule = hostkit::parseKeySchedule(*value);
      if (!schedule.error.empty()) return fail(name, *value, schedule.error);
      result.options.keys = std::move(schedule.keys);
    } else if (name == "at") {
      auto moment = hostkit::parseMoment(*value);
      if (!moment.moment) return fail(name, *value, moment.error);
      result.options.at = moment.moment;
    } else if (name == "freeze") {
      const auto f = number(*value, UINT64_MAX);
      if (!f) return fail(name, *value, "the flip is a whole number");
      result.options.freezeFlip = *f;
    } else if (name == "fast") {
      const auto n = number(*value, 100000);
      // Zero is refused because in fastRefreshes it stands for a paced run, the same as leaving
      // the option out.
      if (!n || *n == 0) return fail(name, *value, "the refreshes a frame are from 1 to 100000");
      result.options.fastRefreshes = static_cast<std::uint32_t>(*n);
    } else if (name == "embed") {
      // The page's own (the picture and one row of controls, for an iframe).
      if (*value != "0" && *value != "1") return fail(name, *value, "0 or 1");
    } else {
      return fail(
          name, *value,
          "no such option (the page has ?device=, ?keys=, ?at=, ?freeze=, ?fast= and ?embed=)");
    }
  }
  return result;
}

std::string pageErrorText(std::string_view text, std::size_t capacity) {
  // Without this, `capacity - 1` below would wrap round to a huge room.
  if (capacity == 0) return {};
  // The text as whole pieces: a character, or the escape of one byte.
  std::vector<std::string> pieces;
  std::size_t total = 0;
  while (!text.empty()) {
    const std::size_t length = utf8Length(text);
    const auto lead = static_cast<unsigned char>(text[0]);
    if (length == 0 || lead < 0x20 || lead == 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      pieces.push_back({'\\', 'x', kHex[lead >> 4], kHex[lead & 0xF]});
      // Only one byte is dropped, so reading finds its place again: E2 41 becomes "\xE2" followed
      // by "A".
      text.remove_prefix(1);
    } else {
      pieces.emplace_back(text.substr(0, length));
      text.remove_prefix(length);
    }
    total += pieces.back().size();
  }
  const std::size_t room = capacity - 1;
  std::string out;
  if (total <= room) {
    for (const auto& piece : pieces) out += piece;
    return out;
  }
  constexpr std::string_view kCut = "...";
  // Too small even for the dots: a capacity of 3 leaves room for 2, giving "..".
  if (room < kCut.size()) return std::string(kCut.substr(0, room));
  for (const auto& piece : pieces) {
    // Room for the dots is held back at every step: with capacity 11 and twelve plain letters,
    // seven letters and "..." make 10 bytes, and the zero is the eleventh.
    if (out.size() + piece.size() + kCut.size() > room) break;
    out += piece;
  }
  return out + std::string(kCut);
}

}  // namespace tar::web
