/*
 * Keeps a list of chapters reaching some way ahead of the playback, and makes it anew by a
 * headless pre-run when the playback nears its end or the input history changes.
 */
#include "hostkit/run_chapters.h"

#include <algorithm>

namespace tar::hostkit {

bool RunChapters::current(const Playback& playback) const {
  // Renewed at half the distance: with lookAhead_ 1000 and a look at refresh 0, the list serves up
  // to refresh 499 and is remade at 500.
  return looks_ > 0 && playback.refresh() + lookAhead_ / 2 < until_ &&
         playback.history() == history_;
}

bool RunChapters::update(const Playback& playback) {
  if (current(playback)) return false;
  look(playback, playback.refresh() + lookAhead_);
  return true;
}

const Chapter* RunChapters::after(const Playback& playback, std::uint64_t refresh) {
  update(playback);
  const auto next = [&]() -> const Chapter* {
    const auto it = std::find_if(chapters_.begin(), chapters_.end(),
                                 [refresh](const Chapter& c) { return c.refresh > refresh; });
    return it != chapters_.end() ? &*it : nullptr;
  };
  if (const Chapter* c = next()) return c;
  // `refresh` may lie well ahead of the playback, so one further look is made from there. The
  // pointer returned is into chapters_ and lasts until the next look.
  if (until_ < refresh + lookAhead_) {
    look(playback, refresh + lookAhead_);
    return next();
  }
  return nullptr;
}

std::uint64_t RunChapters::endRefresh(std::uint64_t refresh) const {
  const std::uint64_t last = chapters_.empty() ? 0 : chapters_.back().refresh;
  return std::max({last, refresh, std::uint64_t{1}});
}

void RunChapters::look(const Playback& playback, std::uint64_t until) {
  until_ = until;
  chapters_ = playback.chaptersUntil(until_);
  history_ = playback.history();
  ++looks_;
}

}  // namespace tar::hostkit
