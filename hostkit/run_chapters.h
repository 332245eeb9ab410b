// The chapters ahead of a run, for a host's timeline and for the step to
// the next chapter: asked of the playback (a headless pre-run, which takes
// a while) only when those known no longer hold: the input history has
// changed since, or the run is half way to where they were looked for.
#pragma once

#include <cstdint>
#include <vector>

#include "hostkit/key_names.h"
#include "hostkit/playback.h"

namespace tar::hostkit {

class RunChapters {
 public:
  // Looks this many refreshes ahead of the run.
  explicit RunChapters(std::uint64_t lookAhead) : lookAhead_(lookAhead) {}

  // Whether the chapters known are those of the run as it stands.
  bool current(const Playback& playback) const;
  // Looks for them again unless they are current; true when it did.
  bool update(const Playback& playback);
  // The first chapter that begins after `refresh` (looking further when
  // none is known within the look-ahead from there); null when none does.
  const Chapter* after(const Playback& playback, std::uint64_t refresh);

  const std::vector<Chapter>& chapters() const { return chapters_; }
  // The refresh they were looked for up to (0 before the first look).
  std::uint64_t until() const { return until_; }
  // How many times they have been looked for (a host tells them again when
  // this changes).
  std::uint64_t looks() const { return looks_; }
  // A timeline's right end: the last chapter's start known, or `refresh`
  // when it is past that.
  std::uint64_t endRefresh(std::uint64_t refresh) const;

 private:
  void look(const Playback& playback, std::uint64_t until);

  std::uint64_t lookAhead_;
  std::vector<Chapter> chapters_;
  std::vector<ScheduledKey> history_;  // the history they were looked for with
  std::uint64_t until_ = 0;
  std::uint64_t looks_ = 0;
};

}  // namespace tar::hostkit
