// The machine's event delivery: refresh starts and the timer's IRQ0, in time
// order, after the platform call during which their time passed.
#include <algorithm>

#include "platform/internal/display_timing.h"
#include "platform/internal/machine_impl.h"
#include "platform/refresh_rate.h"

namespace tar::platform {

bool Machine::Impl::irqMayRun() const {
  return irqRequested && interrupts.enabled() && !interrupts.inHandler() && (picMask & 0x01) == 0;
}

void Machine::Impl::updateNextEvent() { nextEvent = std::min(nextRefresh, pit.nextIrqTime()); }

void Machine::Impl::refresh(Nanos at) {
  vga.countRefresh();
  for (int d = 0; d < 3; ++d) {
    const auto i = static_cast<std::size_t>(d);
    const std::uint64_t received = sound->samplesReceived(static_cast<SoundDevice>(d));
    samplesLastRefresh[i] = received - samplesAtRefresh[i];
    samplesAtRefresh[i] = received;
  }
  nextRefresh = refreshStartNs(vga.refreshCount() + 1);
  updateNextEvent();
  sound->renderUntil(at, sink);
  if (hooks != nullptr) hooks->onRefresh(owner);
}

void Machine::Impl::handleDue(bool stopForIrq) {
  for (;;) {
    if (stopForIrq && irqMayRun()) return;
    const Nanos irqAt = pit.nextIrqTime();
    if (irqAt <= nextRefresh) {
      if (irqAt > now) return;
      // A second request before the first is taken is lost, as in the PIC.
      irqRequested = true;
      pit.irqRaised();
      updateNextEvent();
    } else {
      if (nextRefresh > now) return;
      refresh(nextRefresh);
    }
  }
}

void Machine::Impl::deliverEvents() {
  if (delivering) {
    // Inside a handler or a host hook: note what came due; the outer
    // delivery runs any interrupt once the handler has returned.
    handleDue(false);
    updateNextEvent();
    return;
  }
  delivering = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{delivering};
  handleDue(true);
  while (irqMayRun()) {
    irqRequested = false;
    interrupts.takeIrq0();
    // What came due in the handler is noted already (nextEvent is never
    // late); what comes due while it ran is handled now.
    if (now >= nextEvent) handleDue(true);
  }
  updateNextEvent();
}

void Machine::Impl::interruptsMayRun() {
  if (irqRequested && !delivering) deliverEvents();
}

}  // namespace tar::platform
