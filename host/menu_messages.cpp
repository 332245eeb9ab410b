/*
 * Swaps the buffer behind std::cerr for one that passes text on and also cuts it into lines held
 * in memory. keep() installs that buffer, and from then on latest(), all() and tellFailure() read
 * what it has gathered; before that they find no buffer and give empty results or do nothing. The
 * destructor puts the first buffer back.
 */
#include "host/menu_messages.h"

#include <SDL.h>

#include <iostream>
#include <string_view>
#include <vector>

namespace tar::host {

// Writes through to the original buffer and keeps each finished line.
class MenuMessages::Tee : public std::streambuf {
 public:
  explicit Tee(std::streambuf* to) : to_(to) {}

  std::uint64_t count() const { return lines_.size(); }
  const std::vector<std::string>& lines() const { return lines_; }

 protected:
  // No put area is set up, so single characters arrive here and longer text in xsputn; with a put
  // area, characters could pass by without being kept.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    add(std::string_view(&ch, 1));
    return to_->sputc(ch);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    add(std::string_view(s, static_cast<std::size_t>(n)));
    return to_->sputn(s, n);
  }
  int sync() override { return to_->pubsync(); }

 private:
  void add(std::string_view text) {
    for (const char c : text) {
      if (c != '\n') {
        partial_ += c;
        continue;
      }
      // The last lines are enough for a message box.
      constexpr std::size_t kKept = 20;
      if (lines_.size() == kKept) lines_.erase(lines_.begin());
      lines_.push_back(std::move(partial_));
      // A moved-from string has an unspecified value, so it is cleared before the next line
      // starts.
      partial_.clear();
    }
  }

  std::streambuf* to_;
  // Text since the last newline; it joins lines_ only once its newline comes, so the readers don't
  // see it yet.
  std::string partial_;
  std::vector<std::string> lines_;
};

namespace {

// A long line broken at blanks into lines of at most `width` characters
// (a message box does not wrap by itself).
std::string wrapped(const std::string& line, std::size_t width) {
  std::string out, row;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    const std::string word = line.substr(start, end - start);
    // The 1 is the blank between words: with width 72, a row of 70 takes a one-letter word (72)
    // but not a two-letter one (73).
    if (!row.empty() && row.size() + 1 + word.size() > width) {
      out += row + "\n";
      row.clear();
    }
    row += (row.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + row + "\n";
}

}  // namespace

MenuMessages::MenuMessages() = default;

MenuMessages::~MenuMessages() {
  // This runs before tee_ is destroyed, so std::cerr isn't left pointing at a freed buffer.
  if (original_) std::cerr.rdbuf(original_);
}

void MenuMessages::keep() {
  // A second call would otherwise take the Tee itself for the original buffer, then free it while
  // replacing tee_.
  if (keeping_) return;
  original_ = std::cerr.rdbuf();
  tee_ = std::make_unique<Tee>(original_);
  std::cerr.rdbuf(tee_.get());
  keeping_ = true;
}

std::uint64_t MenuMessages::count() const { return tee_ ? tee_->count() : 0; }

std::string MenuMessages::latest() const {
  if (!tee_ || tee_->lines().empty()) return {};
  std::string line = tee_->lines().back();
  constexpr std::string_view kPrefix = "tarmelin: ";
  if (line.rfind(kPrefix, 0) == 0) line.erase(0, kPrefix.size());
  return line;
}

std::string MenuMessages::all() const {
  std::string text;
  if (!tee_) return text;
  for (const auto& line : tee_->lines()) text += line + "\n";
  return text;
}

void MenuMessages::tellFailure(int status) const {
  if (!keeping_ || status == 0) return;
  std::string text;
  for (const auto& line : tee_->lines()) text += wrapped(line, 72);
  // Reached when no finished line was kept, so that the box still says something.
  if (text.empty()) text = "tarmelin ended with status " + std::to_string(status) + "\n";
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tarmelion", text.c_str(), nullptr);
}

}  // namespace tar::host
