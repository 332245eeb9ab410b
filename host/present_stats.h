// What the window's presents cost and how evenly they come: counted by the
// program itself and told once a second (--stats). Presents may be counted
// on another thread than the one that ticks.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>

namespace tar::host {

class PresentStats {
 public:
  // `out` gets one line a second; `path` names how the window draws.
  PresentStats(std::ostream& out, std::string path);

  // A picture was presented at `wallNs` (monotonic nanoseconds).
  void presented(std::int64_t wallNs);
  // Tells the second that has passed by `wallNs`, if one has.
  void tick(std::int64_t wallNs);

 private:
  struct Second {
    int presents = 0;
    double meanMs = 0, sdMs = 0, maxMs = 0;  // the intervals between presents
    double cpuPercent = 0;                   // of one core, the whole process
  };
  // The figures of the second so far.
  Second current(std::int64_t wallNs, std::int64_t cpuNs) const;
  void tickLocked(std::int64_t wallNs);

  std::mutex mutex_;
  std::ostream& out_;
  std::string path_;
  std::int64_t secondStartNs_ = -1;
  std::int64_t cpuStartNs_ = 0;
  std::int64_t lastPresentNs_ = -1;
  int presents_ = 0;
  int intervals_ = 0;
  double sumMs_ = 0, sumSquaresMs_ = 0, maxMs_ = 0;
};

// CPU time the process has used, all threads, in nanoseconds.
std::int64_t processCpuNs();

}  // namespace tar::host
