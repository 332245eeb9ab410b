#include "web/page_options.h"

#include <charconv>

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
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexDigit(text[i + 1]);
      const int low = hexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::uint64_t> number(std::string_view text, std::uint64_t highest) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > highest) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

PageOptionsResult parsePageOptions(std::string_view query) {
  PageOptionsResult result;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  auto fail = [&](std::string_view name, std::string_view value, std::string_view want) {
    result.error = "?" + std::string(name) + "=" + std::string(value) + ": " + std::string(want);
    return result;
  };
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string_view raw =
        eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    const auto value = decode(raw);
    if (!value) return fail(name, raw, "a broken %-escape");
    if (name == "device") {
      const auto d = number(*value, 4);
      if (!d) return fail(name, *value, "the device is a number from 0 to 4");
      result.options.device = static_cast<std::uint8_t>(*d);
    } else if (name == "keys") {
      auto schedule = host::parseKeySchedule(*value);
      if (!schedule.error.empty()) return fail(name, *value, schedule.error);
      result.options.keys = std::move(schedule.keys);
    } else if (name == "freeze") {
      const auto f = number(*value, UINT64_MAX);
      if (!f) return fail(name, *value, "the flip is a whole number");
      result.options.freezeFlip = *f;
    } else if (name == "fast") {
      const auto n = number(*value, 100000);
      if (!n || *n == 0) return fail(name, *value, "the refreshes a frame are from 1 to 100000");
      result.options.fastRefreshes = static_cast<std::uint32_t>(*n);
    } else if (name == "embed") {
      // The page's own (the picture and one row of controls, for an iframe).
      if (*value != "0" && *value != "1") return fail(name, *value, "0 or 1");
    }
  }
  return result;
}

}  // namespace tar::web
