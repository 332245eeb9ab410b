// A module loaded into libxmp for the tests: its parsed contents and its
// rendering as mono samples.
#pragma once

#include <xmp.h>

#include <cstdint>
#include <vector>

namespace tar::music::test {

// Owns the libxmp context, hence no copies: two owners would free it twice. Check loaded() before
// using the module or playing it.
class XmpSession {
 public:
  explicit XmpSession(const std::vector<std::uint8_t>& bytes) : context_(xmp_create_context()) {
    loaded_ =
        xmp_load_module_from_memory(context_, bytes.data(), static_cast<long>(bytes.size())) == 0;
    // info_.mod stays null when loading fails, and module() dereferences it without a check.
    if (loaded_) xmp_get_module_info(context_, &info_);
  }
  ~XmpSession() {
    if (loaded_) xmp_release_module(context_);
    xmp_free_context(context_);
  }
  XmpSession(const XmpSession&) = delete;
  XmpSession& operator=(const XmpSession&) = delete;

  bool loaded() const { return loaded_; }
  const xmp_module& module() const { return *info_.mod; }
  const xmp_event& Event(int pattern, int channel, int row) const {
    const xmp_module& m = module();
    // A pattern does not hold events itself: it names a track for each channel, and the track
    // holds the rows. All three indices must lie within the module.
    return m.xxt[m.xxp[pattern]->index[channel]]->event[row];
  }

  struct Rendering {
    bool ok = false;
    int totalTimeMs = 0;       // libxmp's estimate of the song's length
    std::vector<int> samples;  // mono, -128..127 or -32768..32767
  };

  // Plays from the start until the song loops (or `maxSeconds` have gone).
  Rendering Play(int rateHz, bool eightBit, double maxSeconds = 1e9) {
    Rendering r;
    int format = XMP_FORMAT_MONO | (eightBit ? XMP_FORMAT_8BIT : 0);
    if (xmp_start_player(context_, rateHz, format) != 0) return r;
    xmp_frame_info fi;
    // Tested only before a frame, so the result can run past the limit by part of a frame.
    const auto limit = static_cast<std::size_t>(maxSeconds * rateHz);
    while (r.samples.size() < limit && xmp_play_frame(context_) == 0) {
      xmp_get_frame_info(context_, &fi);
      // Leaves before the copy, so the first frame after the loop point is not in the samples.
      if (fi.loop_count > 0) break;
      r.totalTimeMs = fi.total_time;
      if (eightBit) {
        const auto* p = static_cast<const std::int8_t*>(fi.buffer);
        r.samples.insert(r.samples.end(), p, p + fi.buffer_size);
      } else {
        const auto* p = static_cast<const std::int16_t*>(fi.buffer);
        // buffer_size counts bytes, and a 16-bit sample takes two.
        r.samples.insert(r.samples.end(), p, p + fi.buffer_size / 2);
      }
    }
    xmp_end_player(context_);
    r.ok = true;
    return r;
  }

 private:
  xmp_context context_;
  xmp_module_info info_{};
  bool loaded_ = false;
};

}  // namespace tar::music::test
