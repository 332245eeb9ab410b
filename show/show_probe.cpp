/*
 * Copies the running show's state into a ShowView by value. Attach keeps borrowed pointers, so the
 * machine, data and player must outlive the attachment. Until then read returns a default view,
 * and the module's position is filled in only when a module player was attached.
 */
#include "show/show_probe.h"

#include "display/display.h"
#include "platform/machine.h"
#include "show/data_area.h"

namespace tar::show {

void ShowProbe::Attach(const platform::Machine& machine, const DataArea& data,
                       const sound::ModulePlayer* player) {
  machine_ = &machine;
  data_ = &data;
  player_ = player;
}

ShowView ShowProbe::read() const {
  ShowView v;
  if (!attached()) return v;
  const display::DisplayState& d = data_->Display;
  v.flips = machine_->flipCount();
  // The mask keeps the index at 0 or 1, within the two page offsets.
  v.drawPageIndex = d.DrawPageIndex & 1;
  v.drawnOffset = display::kPageOffset[v.drawPageIndex];
  v.pageOffsets = {display::kPageOffset[0], display::kPageOffset[1]};
  v.textCycle = d.TextCycleEnable != 0;
  v.timingToggle = data_->Control.TimingToggle;
  const sound::MusicState& m = data_->Music;
  v.outputPort = m.OutputPort;
  v.mixingRateHz = m.MixingRate;
  v.musicAvailable = m.MusicAvailable != 0;
  v.musicPlaying = m.MusicPlaying != 0;
  v.musicVolume = m.MusicVolume;
  if (player_ != nullptr) v.module = player_->view();
  return v;
}

std::optional<std::array<PatternCell, sound::kModuleChannels>> ShowProbe::PatternRow(
    int pattern, int row) const {
  if (player_ == nullptr) return std::nullopt;
  return player_->PatternRow(pattern, row);
}

}  // namespace tar::show
